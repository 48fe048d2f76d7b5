// The sprite families' default pictures: near-white shapes whose alpha
// carries the form, so that a family's tint and opacity colour them.

#include <cmath>

#include "paint.h"
#include "painters.h"

namespace artgen {

namespace {

constexpr Color kWarmWhite{1.0f, 0.97f, 0.90f};

}  // namespace

// A shaft of light: brightest along its middle and at its top, fading to
// nothing at the sides and towards the bottom, with faint lengthwise
// streaks as light through dusty air shows.
void PaintLightShaft(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const Noise streaks(seed + 1), haze(seed + 2);
  ForEachPixel(canvas, [&](float x, float y) {
    const float across = (x / w - 0.5f) * 2.0f;  // -1..1
    const float down = y / h;                    // 0 at the top
    const float profile = std::exp(-across * across * 3.2f) * Smoothstep(1.0f, 0.8f, std::fabs(across));
    const float length = Smoothstep(0.0f, 0.06f, down) * (1.0f - 0.65f * down) * Smoothstep(1.0f, 0.75f, down);
    const float streak = 0.82f + 0.18f * streaks.Fbm(across * 6.0f, 3);
    const float drift = 0.9f + 0.1f * haze.Fbm(across * 2.0f, down * 5.0f, 3);
    Color c = Mix(kWarmWhite, Color{1.0f, 1.0f, 1.0f}, profile);
    c.a = Clamp01(profile * length * streak * drift);
    return c;
  });
}

// A mote of dust caught in the light: a bright soft core in a wide faint
// halo, slightly uneven as real motes are.
void PaintDustMote(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const Noise rim(seed + 1);
  ForEachPixel(canvas, [&](float x, float y) {
    const float dx = (x / w - 0.5f) * 2.0f, dy = (y / h - 0.5f) * 2.0f;
    const float angle = std::atan2(dy, dx);
    const float r = std::hypot(dx, dy) * (1.0f + 0.08f * rim.At(std::cos(angle) * 1.5f, std::sin(angle) * 1.5f));
    const float core = std::exp(-r * r * 14.0f);
    const float halo = 0.5f * std::exp(-r * r * 3.5f);
    Color c = Mix(kWarmWhite, Color{1.0f, 1.0f, 1.0f}, Clamp01(core * 1.2f));
    c.a = Clamp01(core + halo) * Smoothstep(1.0f, 0.85f, r);
    return c;
  });
}

// A falling rain drop as the eye sees it: a thin streak, faint at its tail
// (the top) and clearest near its head, with a brighter edge on one side.
void PaintRainStreak(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float lean = 0.04f * (Random01(seed, 0) - 0.5f);
  ForEachPixel(canvas, [&](float x, float y) {
    const float down = y / h;
    const float across = (x / w - 0.5f) * 2.0f - lean * (down - 0.5f);
    const float width = 0.25f + 0.35f * down;  // the head is wider than the tail
    const float profile = std::exp(-(across * across) / (width * width) * 2.5f);
    const float length = Smoothstep(0.0f, 0.7f, down) * Smoothstep(1.0f, 0.9f, down);
    const float edge = 1.0f + 0.25f * Smoothstep(0.0f, -0.3f, across);
    Color c = Mix(Color{0.80f, 0.88f, 1.0f}, Color{1.0f, 1.0f, 1.0f}, Clamp01(profile * edge - 0.2f));
    c.a = Clamp01(0.85f * profile * length * edge);
    return c;
  });
}

}  // namespace artgen
