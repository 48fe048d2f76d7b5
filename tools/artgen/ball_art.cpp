// The glass ball's pictures (its glint, its rim and its stand) and the
// lake's ripple heights.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "noise.h"
#include "paint.h"
#include "painters.h"

namespace artgen {
namespace {
// Distance from the picture's centre in units of the ball's radius, which
// the ball's mask puts at 0.496 of the picture's side.
float BallRadius(const Canvas& canvas, float x, float y) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  return std::hypot(x / w - 0.5f, y / h - 0.5f) / 0.496f;
}
}  // namespace

// The light a glass ball catches: a soft window-shaped highlight up left
// and a faint crescent down right, white with alpha.
void PaintBallGlint(Canvas& canvas, std::uint32_t) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w, v = y / h;
    const float dx = (u - 0.34f) / 0.13f, dy = (v - 0.3f) / 0.09f;
    const float spot = Smoothstep(1.0f, 0.2f, std::hypot(dx, dy));
    const float r = BallRadius(canvas, x, y);
    const float angle = std::atan2(v - 0.5f, u - 0.5f);
    const float crescent = Smoothstep(0.78f, 0.9f, r) * Smoothstep(1.0f, 0.93f, r) *
                           Clamp01(std::cos(angle - std::numbers::pi_v<float> / 4)) * 0.35f;
    Color c{1.0f, 1.0f, 1.0f};
    c.a = Clamp01(0.85f * spot + crescent);
    return c;
  });
}

// The ball's edge: the glass thickens and darkens towards the rim, a thin
// bright line on it.
void PaintBallRim(Canvas& canvas, std::uint32_t) {
  ForEachPixel(canvas, [&](float x, float y) {
    const float r = BallRadius(canvas, x, y);
    const float shade = Smoothstep(0.7f, 1.0f, r) * Smoothstep(1.02f, 0.99f, r);
    const float line = Smoothstep(0.955f, 0.975f, r) * Smoothstep(0.995f, 0.975f, r);
    Color c = Mix(Color{0.05f, 0.08f, 0.12f}, Color{0.9f, 0.95f, 1.0f}, line);
    c.a = Clamp01(0.55f * shade + 0.6f * line);
    return c;
  });
}

// A turned wooden stand seen from the front: a cup at the top that the
// ball rests in, a narrow waist and a wide foot, with alpha around it.
void PaintBallStand(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const Noise noise(seed);
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w - 0.5f, v = y / h;
    // Half width of the profile at height v (0 top, 1 bottom).
    const float cup = 0.36f - 0.1f * v;
    const float waist = 0.16f + 0.3f * Smoothstep(0.55f, 0.95f, v);
    const float half = v < 0.35f ? cup : waist;
    const float inside = Smoothstep(half + 0.01f, half - 0.01f, std::abs(u)) * Smoothstep(0.0f, 0.04f, v) *
                         Smoothstep(1.0f, 0.96f, v);
    // Wood: warm brown with grain and a rounded highlight.
    const float grain = 0.85f + 0.15f * std::sin(v * 60.0f + 4.0f * noise.At(u * 8.0f, v * 3.0f));
    const float round = 1.0f - 1.6f * (u / std::max(half, 0.01f)) * (u / std::max(half, 0.01f)) * 0.4f;
    const float bands = v > 0.33f && v < 0.37f ? 0.6f : 1.0f;
    Color c = Color{0.45f, 0.26f, 0.12f} * (grain * round * bands);
    c.a = inside;
    return c;
  });
}

// Heights of small crossing ripples, grey, for the lake's bump map: a sum
// of plane waves with whole numbers of periods, so the picture tiles.
void PaintLakeRipples(Canvas& canvas, std::uint32_t seed) {
  constexpr int kWaves = 10;
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float two_pi = 2 * std::numbers::pi_v<float>;
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w, v = y / h;
    float height = 0, total = 0;
    for (int i = 0; i < kWaves; ++i) {
      const float kx = std::floor(Random01(seed, i, 1) * 17.0f) - 8.0f;
      const float ky = 4.0f + std::floor(Random01(seed, i, 2) * 12.0f);
      const float a = 1.0f / std::hypot(kx, ky);
      height += a * std::sin(two_pi * (kx * u + ky * v) + two_pi * Random01(seed, i, 3));
      total += a;
    }
    const float g = Clamp01(0.5f + 0.5f * height / total);
    return Color{g, g, g};
  });
}

}  // namespace artgen
