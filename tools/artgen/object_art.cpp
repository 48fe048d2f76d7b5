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
  const float h = static_cast<float>(canvas.height);
  const float rings = 6.0f + std::floor(Random01(seed, 0) * 3.0f);
  ForEachPixel(canvas, [&](float, float y) {
    const float v = y / h;
    const float ring = 0.5f + 0.5f * std::cos(v * rings * 2.0f * kPi);
    Color c = Mix(Color{0.12f, 0.08f, 0.05f}, Color{0.45f, 0.36f, 0.22f}, 0.4f * ring);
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
    Color c{0.08f, 0.07f, 0.07f};
    c.a = Smoothstep(1.0f, 0.96f, std::hypot(u, v));
    return c;
  });
}

}  // namespace artgen
