#pragma once
// Small colour and shape helpers shared by the painters.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "noise.h"
#include "picture.h"

namespace artgen {

inline Color operator+(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a}; }
inline Color operator*(Color a, float s) { return {a.r * s, a.g * s, a.b * s, a.a}; }
inline Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a}; }

// Sets every pixel to fn(x, y), called with the pixel's centre.
template <typename PixelFn>
void ForEachPixel(Canvas& canvas, PixelFn fn) {
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) canvas.at(x, y) = fn(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
  }
}

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

inline float Smoothstep(float edge0, float edge1, float x) {
  const float t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3.0f - 2.0f * t);
}

inline Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

struct GradientStop {
  float at;
  Color color;
};

// The colour at t of a piecewise-linear gradient whose stops rise in `at`.
inline Color Gradient(std::initializer_list<GradientStop> stops, float t) {
  const GradientStop* prev = stops.begin();
  if (t <= prev->at) return prev->color;
  for (const GradientStop* s = prev + 1; s != stops.end(); prev = s, ++s) {
    if (t <= s->at) return Mix(prev->color, s->color, (t - prev->at) / (s->at - prev->at));
  }
  return prev->color;
}

// Darkens the corners a little, as a lens does.
inline Color Vignette(Color c, float x, float y, float width, float height, float strength) {
  const float dx = x / width - 0.5f, dy = y / height - 0.5f;
  return c * (1.0f - strength * (dx * dx + dy * dy) * 2.0f);
}

// How much of the pixel at (x, y) a row of pine silhouettes covers (0..1).
// Trees stand on `ground_y` at random places in cells `spacing` wide; each
// is a cone of branch tiers between `min_height` and `max_height` tall.
struct PineRow {
  std::uint32_t seed;
  float spacing;
  float min_height;
  float max_height;
  float presence;     // share of cells that hold a tree
  bool solid_ground;  // the row also covers everything below its ground
};

float PineCoverage(const PineRow& row, float x, float y, float ground_y);

// A star field: seeded points in small cells, a few bright ones with a halo.
// `density` is the share of cells that hold a star.
Color Stars(std::uint32_t seed, float x, float y, float density);

}  // namespace artgen
