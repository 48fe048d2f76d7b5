// Pictures of the 3D objects: the butterfly's body and wing, and the
// clock's face and hands. They are laid on the meshes of meshes.h: the
// wing's u runs out from the hinge and v from its front edge to its back;
// the clock's face and hands cover the disc's square, top up.

#include <cmath>
#include <numbers>

#include "paint.h"
#include "painters.h"

namespace artgen {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
}  // namespace

// A velvety dark body with pale rings, as the body mesh wraps it (v from
// head to tail).
void PaintButterflyBody(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float rings = 6.0f + std::floor(Random01(seed, 0) * 3.0f) + 0.5f;
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w, v = y / h;
    const float ring = 0.5f + 0.5f * std::cos(v * rings * 2.0f * kPi);
    Color c = Mix(Color{0.12f, 0.08f, 0.05f}, Color{0.45f, 0.36f, 0.22f}, 0.4f * ring);
    // Round: lit along one side of the wrap, shaded along the other.
    c = c * (0.6f + 0.8f * std::sin(u * kPi) * std::sin(u * kPi));
    c.a = 1.0f;
    return c;
  });
}

// A wing: a rounded fore wing and a smaller hind wing in warm orange with
// dark veins and a dark, spotted edge; transparent around them.
void PaintButterflyWing(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float tint = 0.1f * (Random01(seed, 0) - 0.5f);
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w, v = y / h;  // u out from the body, v front to back
    // Fore wing: an ellipse leaning forwards; hind wing: a rounder one behind.
    const float fore = std::hypot((u - 0.45f) / 0.55f, (v - 0.3f) / 0.3f);
    const float hind = std::hypot((u - 0.3f) / 0.38f, (v - 0.72f) / 0.27f);
    const float shape = std::min(fore, hind);
    const float inside = Smoothstep(1.0f, 0.94f, shape);
    const float rim = Smoothstep(0.72f, 0.86f, shape);
    const float veins = Smoothstep(0.025f, 0.0f, std::fabs(std::sin(std::atan2(v - 0.5f, u + 0.05f) * 7.0f)) * 0.1f);
    Color c = Color{0.95f + tint, 0.5f + tint, 0.08f};
    c = Mix(c, Color{0.08f, 0.05f, 0.03f}, std::max(rim, 0.6f * veins));
    // Pale spots along the dark rim.
    const float spot = Smoothstep(0.05f, 0.03f, std::hypot(std::fmod(u * 8.0f, 1.0f) - 0.5f, (shape - 0.9f) * 6.0f) * 0.2f);
    c = Mix(c, Color{0.95f, 0.92f, 0.85f}, rim * spot);
    c.a = inside;
    return c;
  });
}

// The clock's face: a cream dial with a dark rim, twelve hour marks (the
// four quarters longer) and minute ticks; transparent outside the circle.
void PaintClockFace(Canvas& canvas, std::uint32_t) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = (x / w - 0.5f) * 2.0f, v = (y / h - 0.5f) * 2.0f;  // -1..1, v down
    const float r = std::hypot(u, v);
    // Angle clockwise from twelve o'clock, in minutes (0..60).
    const float minutes = std::fmod(std::atan2(u, -v) / (2.0f * kPi) * 60.0f + 60.0f, 60.0f);
    const float fromTick = std::fabs(minutes - std::round(minutes));  // minutes to the nearest tick
    const bool hour = std::fmod(std::round(minutes), 5.0f) == 0.0f;
    const bool quarter = std::fmod(std::round(minutes), 15.0f) == 0.0f;
    const float inner = quarter ? 0.7f : hour ? 0.76f : 0.84f;
    const float width = hour ? 0.2f : 0.08f;
    const float tick = (r > inner && r < 0.9f) ? Smoothstep(width, width * 0.6f, fromTick) : 0.0f;
    Color c = Mix(Color{0.96f, 0.92f, 0.82f}, Color{0.86f, 0.8f, 0.66f}, Smoothstep(0.2f, 0.92f, r));
    c = Mix(c, Color{0.1f, 0.09f, 0.08f}, tick);
    c = Mix(c, Color{0.25f, 0.16f, 0.08f}, Smoothstep(0.92f, 0.94f, r));
    c.a = Smoothstep(1.0f, 0.98f, r);
    return c;
  });
}

// The hands: near black, round; the hands mesh squeezes the disc to a thin
// blade, so the picture's middle column is what shows.
void PaintClockHands(Canvas& canvas, std::uint32_t) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = (x / w - 0.5f) * 2.0f, v = (y / h - 0.5f) * 2.0f;
    // A polished ridge down the middle, dark at the sides.
    Color c = Mix(Color{0.05f, 0.05f, 0.05f}, Color{0.45f, 0.42f, 0.38f}, Smoothstep(0.9f, 0.0f, std::fabs(u)));
    c.a = Smoothstep(1.0f, 0.96f, std::hypot(u, v));
    return c;
  });
}

}  // namespace artgen

namespace artgen {

// A summer meadow under a blue sky: soft clouds, a far line of hills, and
// grass rising to the foreground, dotted with flowers that grow larger
// towards the viewer. The butterflies' backdrop.
void PaintSummerMeadow(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const Noise noise(seed);
  const Noise clouds(seed + 1);
  const Color flowers[] = {{0.95f, 0.9f, 0.3f}, {0.95f, 0.95f, 0.95f}, {0.85f, 0.35f, 0.6f}, {0.6f, 0.5f, 0.95f}};
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w, v = y / h;
    // Sky: deep blue overhead to pale at the horizon, with fair clouds.
    Color c = Gradient({{0.0f, {0.25f, 0.5f, 0.9f}}, {0.5f, {0.7f, 0.85f, 0.97f}}}, v);
    const float cloud = Smoothstep(0.15f, 0.55f, clouds.Fbm(u * 4.0f, v * 9.0f, 5)) * Smoothstep(0.55f, 0.1f, v);
    c = Mix(c, Color{1.0f, 1.0f, 1.0f}, 0.85f * cloud);
    // Far hills, blue-green in the haze.
    const float hills = 0.5f + 0.05f * noise.Fbm(u * 3.0f, 4);
    if (v > hills) c = Mix(Color{0.45f, 0.62f, 0.5f}, Color{0.35f, 0.55f, 0.3f}, Smoothstep(hills, hills + 0.06f, v));
    // The meadow, a near swell of grass with light and shade.
    const float meadow = 0.58f + 0.04f * noise.Fbm(u * 2.0f + 7.0f, 3);
    if (v > meadow) {
      const float depth = Clamp01((v - meadow) / (1.0f - meadow));
      const float shade = 0.5f + 0.5f * noise.Fbm(u * 8.0f, v * 20.0f, 4);
      c = Mix(Color{0.45f, 0.68f, 0.25f}, Color{0.2f, 0.42f, 0.12f}, 0.3f + 0.5f * shade * depth);
      // Flowers: one per cell at most; cells grow towards the viewer.
      const float cell = 14.0f + 40.0f * depth;  // in pixels of a 1920-wide picture
      const float cx = x / w * 1920.0f / cell, cy = y / h * 1080.0f / cell;
      const int ix = static_cast<int>(cx), iy = static_cast<int>(cy);
      if (Random01(seed, ix, iy) < 0.35f) {
        const float fx = 0.2f + 0.6f * Random01(seed, ix, iy, 1), fy = 0.2f + 0.6f * Random01(seed, ix, iy, 2);
        const float d = std::hypot(cx - static_cast<float>(ix) - fx, cy - static_cast<float>(iy) - fy);
        const Color petal = flowers[Hash(seed, ix, iy, 3) % 4];
        c = Mix(c, petal, Smoothstep(0.16f, 0.1f, d));
        c = Mix(c, Color{0.9f, 0.7f, 0.1f}, Smoothstep(0.05f, 0.03f, d));
      }
    }
    return Vignette(c, x, y, w, h, 0.15f);
  });
}

}  // namespace artgen
