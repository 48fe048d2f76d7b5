// The shader brushes' pictures: the water brush's bump picture and the
// masks the demo paints over its dusk picture.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "noise.h"
#include "paint.h"
#include "painters.h"

namespace artgen {

// A tileable wave field for the water brush: a sum of plane waves with whole
// numbers of periods across the picture, so the picture repeats seamlessly.
// Red and green hold the surface's slope in x and y around 0.5 (0.5 is flat),
// blue its height.
void PaintWaterBump(Canvas& canvas, std::uint32_t seed) {
  constexpr int kWaves = 12;
  struct Wave {
    float kx, ky, phase, amplitude;
  } waves[kWaves];
  float total = 0;
  for (int i = 0; i < kWaves; ++i) {
    // Frequencies of 2 to 9 periods, in every direction.
    const int kx = static_cast<int>(Random01(seed, i, 1) * 15.0f) - 7;
    int ky = static_cast<int>(Random01(seed, i, 2) * 15.0f) - 7;
    if (kx == 0 && ky == 0) ky = 3;
    const float k = std::hypot(static_cast<float>(kx), static_cast<float>(ky));
    waves[i] = {static_cast<float>(kx), static_cast<float>(ky), Random01(seed, i, 3) * 2 * std::numbers::pi_v<float>,
                1.0f / k};
    total += waves[i].amplitude;
  }
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float two_pi = 2 * std::numbers::pi_v<float>;
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w, v = y / h;
    float height = 0, dx = 0, dy = 0;
    for (const Wave& wave : waves) {
      const float a = two_pi * (wave.kx * u + wave.ky * v) + wave.phase;
      height += wave.amplitude * std::sin(a);
      // The slope, normalised so that each wave's steepest slope is equal.
      dx += wave.amplitude * wave.kx * std::cos(a) / 8.0f;
      dy += wave.amplitude * wave.ky * std::cos(a) / 8.0f;
    }
    return Color{Clamp01(0.5f + 0.5f * dx / total * 2.0f), Clamp01(0.5f + 0.5f * dy / total * 2.0f),
                 Clamp01(0.5f + 0.5f * height / total)};
  });
}

// The water of the dusk picture (everything below its horizon at 0.6 of the
// height) as grey coverage: white water, black sky, a soft shore line.
void PaintDuskPondMask(Canvas& canvas, std::uint32_t) {
  const float h = static_cast<float>(canvas.height);
  ForEachPixel(canvas, [&](float, float y) {
    const float g = Smoothstep(0.605f, 0.64f, y / h);
    return Color{g, g, g};
  });
}

// The sun of the dusk picture painted with seed `seed` as alpha coverage: a
// soft disc around it, round on the 16:9 picture that the square mask is
// stretched over.
void PaintDuskSunMask(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  // Where the dusk painter puts its sun, as fractions of the picture.
  const float sun_x = 0.52f + 0.2f * Random01(seed, 1);
  const float sun_y = 0.60f - 0.075f;
  const float aspect = 16.0f / 9.0f;
  ForEachPixel(canvas, [&](float x, float y) {
    const float dx = (x / w - sun_x) * aspect, dy = y / h - sun_y;
    const float r = std::hypot(dx, dy);
    Color c{1.0f, 1.0f, 1.0f};
    c.a = Smoothstep(0.16f, 0.03f, r) * Smoothstep(0.62f, 0.595f, y / h);
    return c;
  });
}

}  // namespace artgen

namespace artgen {

// A tileable pattern for the pattern brush, twice as wide as high: on a
// clear ground, a lattice of soft gold diamonds joined by thin threads,
// with whole numbers of diamonds across and down so that the tiles meet
// seamlessly.
void PaintLatticePattern(Canvas& canvas, std::uint32_t) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  ForEachPixel(canvas, [&](float x, float y) {
    // One diamond per half width, centred in its cell.
    const float cu = std::fmod(x / w * 2.0f, 1.0f) - 0.5f, cv = y / h - 0.5f;
    const float diamond = std::fabs(cu) + std::fabs(cv);
    const float body = Smoothstep(0.36f, 0.30f, diamond);
    const float ring = Smoothstep(0.05f, 0.0f, std::fabs(diamond - 0.45f));
    const float a = std::max(body, ring * 0.8f);
    Color c{1.0f, 0.78f - 0.3f * body * (1.0f - diamond), 0.25f + 0.5f * ring};
    c.a = a;
    return c;
  });
}

}  // namespace artgen
