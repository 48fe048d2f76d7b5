#pragma once
// Seeded noise for the procedural pictures: integer hashes, gradient noise
// in one and two dimensions and their fractal sums. Everything is a pure
// function of the seed and the coordinates, so a picture is the same bytes
// on every run.

#include <cstdint>

namespace artgen {

// A well-mixed 32-bit hash of up to three integers and a seed.
std::uint32_t Hash(std::uint32_t seed, std::int32_t x, std::int32_t y = 0, std::int32_t z = 0);

// The hash mapped to [0, 1).
float Random01(std::uint32_t seed, std::int32_t x, std::int32_t y = 0, std::int32_t z = 0);

class Noise {
 public:
  explicit Noise(std::uint32_t seed) : seed_(seed) {}

  // Smooth gradient noise, about -1..1, one feature per unit.
  float At(float x) const;
  float At(float x, float y) const;

  // Fractal sums of `octaves` layers, each twice the frequency and half the
  // amplitude of the one before, normalised to about -1..1.
  float Fbm(float x, int octaves) const;
  float Fbm(float x, float y, int octaves) const;

  // Sharp-crested variant for mountain ridges, 0..1.
  float Ridged(float x, int octaves) const;

 private:
  std::uint32_t seed_;
};

}  // namespace artgen
