// The flame and matrix code layers' pictures: the fire's flame and the
// noise that bends it, the heat shimmer's bump picture, and the strip of
// glyphs that the falling code is drawn with.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "noise.h"
#include "paint.h"
#include "painters.h"

namespace artgen {
namespace {

// Value noise that repeats every `period` lattice cells: the lattice is
// hashed with its coordinates wrapped, so the picture tiles seamlessly.
float PeriodicValue(std::uint32_t seed, float x, float y, int period) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  const auto at = [&](int i, int j) {
    return Random01(seed, ((i % period) + period) % period, ((j % period) + period) % period);
  };
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return top + (bottom - top) * sy;
}

// Octaves of periodic noise over the unit square, 0..1.
float TileableFbm(std::uint32_t seed, float u, float v, int base_period, int octaves) {
  float sum = 0, weight = 1, total = 0;
  int period = base_period;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * PeriodicValue(seed + o * 7919u, u * period, v * period, period);
    total += weight;
    weight *= 0.5f;
    period *= 2;
  }
  return sum / total;
}

// Distance from p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float vx = bx - ax, vy = by - ay;
  const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy + 1e-6f), 0.0f, 1.0f);
  return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

}  // namespace

// Tongues of fire rising from a glowing bed at the bottom: white-yellow at
// the core, orange and red towards the edges and the top, transparent
// around them. The layer reads it from v 0 (top) to 0.95 (bottom).
void PaintFlame(Canvas& canvas, std::uint32_t seed) {
  const Noise noise(seed);
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w, v = y / h;  // v: 0 at the top
    const float rise = 1.0f - v;      // 0 at the bottom
    // Several tongues across the width, their tips wavering.
    const float tongues = 0.5f + 0.5f * std::sin(u * 2 * std::numbers::pi_v<float> * 5.0f + noise.At(u * 4, 0.3f) * 3);
    const float tip = 0.35f + 0.45f * tongues * (1.0f - 1.6f * std::fabs(u - 0.5f)) + 0.15f * noise.Fbm(u * 6, v * 3, 3);
    // A fire in the middle of the picture, narrowing as it rises.
    const float half = 0.34f - 0.18f * rise;
    const float side = Smoothstep(half, half - 0.14f, std::fabs(u - 0.5f));
    const float body = Smoothstep(tip, tip - 0.35f, rise) * side;
    const float heat = Clamp01(body * (1.0f - 0.75f * rise) + 0.25f * Smoothstep(0.1f, 0.0f, rise) * side);
    Color c = Gradient({{0.0f, {0.5f, 0.02f, 0.0f}},
                        {0.35f, {0.9f, 0.2f, 0.02f}},
                        {0.65f, {1.0f, 0.55f, 0.1f}},
                        {0.9f, {1.0f, 0.9f, 0.5f}},
                        {1.0f, {1.0f, 1.0f, 0.85f}}},
                       heat);
    c.a = Clamp01(heat * 1.4f);
    return c;
  });
}

// Grey fractal noise that tiles in both directions: the fire's three
// octaves scroll through it.
void PaintFireNoise(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  ForEachPixel(canvas, [&](float x, float y) {
    const float n = TileableFbm(seed, x / w, y / h, 4, 4);
    const float g = Clamp01(0.5f + (n - 0.5f) * 1.8f);
    return Color{g, g, g};
  });
}

// A strip of glyphs in h / w + 2 equal bands from the top, one glyph a
// band: a few strokes on a 3 x 5 grid each, white with a soft edge on
// transparent.
void PaintGlyphStrip(Canvas& canvas, std::uint32_t seed) {
  const int bands = canvas.height / std::max(canvas.width, 1) + 2;
  const float w = static_cast<float>(canvas.width);
  const float band = static_cast<float>(canvas.height) / static_cast<float>(bands);
  ForEachPixel(canvas, [&](float x, float y) {
    const int glyph = std::min(static_cast<int>(y / band), bands - 1);
    // The glyph's own square, a margin around its strokes.
    const float gx = (x / w - 0.2f) / 0.6f * 2.0f;                                   // 0..2 across
    const float gy = ((y - glyph * band) / band - 0.12f) / 0.76f * 4.0f;             // 0..4 down
    float d = 10;
    constexpr int kStrokes = 4;
    for (int s = 0; s < kStrokes; ++s) {
      // Strokes between points of the grid, some of them always there so
      // that every glyph has a body.
      const auto point = [&](int k) {
        return static_cast<int>(Random01(seed, glyph, s, k) * (k % 2 ? 5.0f : 3.0f));
      };
      const float ax = static_cast<float>(point(0)), ay = static_cast<float>(point(1));
      float bx = static_cast<float>(point(2)), by = static_cast<float>(point(3));
      if (s == 0) bx = ax, by = 4 - ay;  // an upright
      d = std::min(d, SegmentDistance(gx, gy, ax, ay, bx, by));
    }
    Color c{1.0f, 1.0f, 1.0f};
    c.a = Smoothstep(0.32f, 0.18f, d);
    return c;
  });
}

}  // namespace artgen
