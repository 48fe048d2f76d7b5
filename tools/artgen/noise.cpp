/*
 * Turns a seed and integer lattice coordinates into hashes, and blends those into smooth noise.
 * The single-layer functions hash the lattice points around a position, weigh each one's gradient
 * by the offset to it and fade between the results. The fractal sums call them once per octave
 * with a changed seed and divide by the total amplitude. Nothing is stored but the seed, so
 * changing a hash constant changes all the noise.
 */
#include "noise.h"

#include <cmath>

namespace artgen {

namespace {

// Zero maps to zero here, which is why Hash mixes a constant into the seed first.
std::uint32_t Mix(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// Slope and curvature are zero at t = 0 and 1, so neighbouring cells join without a visible
// crease.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Gradient of a lattice point: one of sixteen unit directions.
float Dot2(std::uint32_t h, float dx, float dy) {
  static const float kDirs[16][2] = {
      {1.0f, 0.0f},         {0.9239f, 0.3827f},   {0.7071f, 0.7071f},   {0.3827f, 0.9239f},
      {0.0f, 1.0f},         {-0.3827f, 0.9239f},  {-0.7071f, 0.7071f},  {-0.9239f, 0.3827f},
      {-1.0f, 0.0f},        {-0.9239f, -0.3827f}, {-0.7071f, -0.7071f}, {-0.3827f, -0.9239f},
      {0.0f, -1.0f},        {0.3827f, -0.9239f},  {0.7071f, -0.7071f},  {0.9239f, -0.3827f}};
  const float* d = kDirs[h & 15];
  return d[0] * dx + d[1] * dy;
}

}  // namespace

std::uint32_t Hash(std::uint32_t seed, std::int32_t x, std::int32_t y, std::int32_t z) {
  std::uint32_t h = Mix(seed ^ 0x9E3779B9u);
  h = Mix(h ^ static_cast<std::uint32_t>(x));
  h = Mix(h ^ static_cast<std::uint32_t>(y) * 0x85EBCA6Bu);
  h = Mix(h ^ static_cast<std::uint32_t>(z) * 0xC2B2AE35u);
  return h;
}

float Random01(std::uint32_t seed, std::int32_t x, std::int32_t y, std::int32_t z) {
  // A float holds 24 bits exactly, so the largest result is just below 1; converting all 32 bits
  // could round up to 1.
  return static_cast<float>(Hash(seed, x, y, z) >> 8) * (1.0f / 16777216.0f);
}

float Noise::At(float x) const {
  // floor, not a plain cast, keeps t in range below zero: -0.25 gives cell -1 and t = 0.75.
  const float fx = std::floor(x);
  const auto ix = static_cast<std::int32_t>(fx);
  const float t = x - fx;
  const float g0 = Random01(seed_, ix) * 2.0f - 1.0f;
  const float g1 = Random01(seed_, ix + 1) * 2.0f - 1.0f;
  // The result is 0 at integers. Halfway between gradients 1 and -1 the blend is 0.5, which the
  // factor 2 brings to 1.
  return Lerp(g0 * t, g1 * (t - 1.0f), Fade(t)) * 2.0f;
}

float Noise::At(float x, float y) const {
  const float fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
  const float tx = x - fx, ty = y - fy;
  const float n00 = Dot2(Hash(seed_, ix, iy), tx, ty);
  const float n10 = Dot2(Hash(seed_, ix + 1, iy), tx - 1.0f, ty);
  const float n01 = Dot2(Hash(seed_, ix, iy + 1), tx, ty - 1.0f);
  const float n11 = Dot2(Hash(seed_, ix + 1, iy + 1), tx - 1.0f, ty - 1.0f);
  const float u = Fade(tx), v = Fade(ty);
  return Lerp(Lerp(n00, n10, u), Lerp(n01, n11, u), v) * 1.4142f;
}

float Noise::Fbm(float x, int octaves) const {
  float sum = 0.0f, amplitude = 1.0f, norm = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise(seed_ + 1013u * static_cast<std::uint32_t>(i)).At(x);
    norm += amplitude;
    x *= 2.0f;
    amplitude *= 0.5f;
  }
  // octaves must be at least 1, or this divides zero by zero.
  return sum / norm;
}

float Noise::Fbm(float x, float y, int octaves) const {
  float sum = 0.0f, amplitude = 1.0f, norm = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise(seed_ + 1013u * static_cast<std::uint32_t>(i)).At(x, y);
    norm += amplitude;
    // Rotating each octave a little hides the lattice's axes.
    const float rx = 1.6f * x - 1.2f * y, ry = 1.2f * x + 1.6f * y;
    // The rotation also doubles the frequency, as (1.6, 1.2) has length 2. The shift moves the
    // origin, where each octave would otherwise be 0.
    x = rx + 17.3f;
    y = ry - 9.1f;
    amplitude *= 0.5f;
  }
  return sum / norm;
}

float Noise::Ridged(float x, int octaves) const {
  float sum = 0.0f, amplitude = 1.0f, norm = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    // Zero crossings of the noise become crests of height 1, and squaring narrows them.
    const float n = 1.0f - std::fabs(Noise(seed_ + 7919u * static_cast<std::uint32_t>(i)).At(x));
    sum += amplitude * n * n;
    norm += amplitude;
    x *= 2.1f;
    amplitude *= 0.5f;
  }
  return sum / norm;
}

}  // namespace artgen
