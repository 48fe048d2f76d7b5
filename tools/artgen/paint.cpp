/*
 * Computes tree cover and starlight for one point at a time, so that painters can call it per
 * pixel. Nothing is stored: a tree or star is worked out again from Random01 with the seed and its
 * cell's index, which makes neighbouring pixels agree on it. The loops therefore visit the cells
 * around the point whose shapes could reach it.
 */
#include "paint.h"

namespace artgen {

float PineCoverage(const PineRow& row, float x, float y, float ground_y) {
  float coverage = row.solid_ground ? Clamp01(y - ground_y + 0.5f) : 0.0f;
  if (y < ground_y - row.max_height - 1.0f || coverage >= 1.0f) return coverage;  // above every tree, or in the ground
  // Trees are at most about a quarter as wide as tall on either side.
  const auto reach = static_cast<std::int32_t>(std::ceil(0.25f * row.max_height / row.spacing)) + 1;
  // floor, not a cast, keeps cells even across x = 0. With max_height 100 and spacing 20, reach is
  // ceil(1.25) + 1 = 3, so seven cells are tried.
  const auto cell = static_cast<std::int32_t>(std::floor(x / row.spacing));
  for (std::int32_t k = cell - reach; k <= cell + reach && coverage < 1.0f; ++k) {
    if (Random01(row.seed, k, 0) >= row.presence) continue;
    const float center = (static_cast<float>(k) + 0.5f + 0.8f * (Random01(row.seed, k, 1) - 0.5f)) * row.spacing;
    const float height = row.min_height + (row.max_height - row.min_height) * Random01(row.seed, k, 2);
    const float top = ground_y - height;
    const float depth = y - top;
    if (depth < -1.0f) continue;
    const float half_base = height * (0.16f + 0.08f * Random01(row.seed, k, 3));
    // Branch tiers: each widens downwards and steps back in at the next.
    const float tier = height / (6.0f + 3.0f * Random01(row.seed, k, 4));
    const float in_tier = depth / tier - std::floor(depth / tier);
    float half_width = half_base * std::max(depth, 0.0f) / height * (0.6f + 0.4f * in_tier);
    half_width = std::max(half_width, std::min(height * 0.012f, 2.0f));  // the trunk
    const float across = Clamp01(half_width - std::fabs(x - center) + 0.5f);
    const float down = Clamp01(depth + 0.5f);
    coverage = std::max(coverage, across * down);
  }
  return coverage;
}

Color Stars(std::uint32_t seed, float x, float y, float density) {
  constexpr float kCell = 4.0f;
  const auto cx = static_cast<std::int32_t>(std::floor(x / kCell));
  const auto cy = static_cast<std::int32_t>(std::floor(y / kCell));
  Color light;
  // operator+ keeps the left alpha, so the sum leaves with alpha 0 whatever is added.
  light.a = 0.0f;
  // A star beyond two cells is at least 8 away, where a halo adds at most 0.18 * exp(-8 / 3),
  // about 0.012.
  for (std::int32_t j = cy - 2; j <= cy + 2; ++j) {
    for (std::int32_t i = cx - 2; i <= cx + 2; ++i) {
      if (Random01(seed, i, j, 0) >= density) continue;
      const float sx = (static_cast<float>(i) + Random01(seed, i, j, 1)) * kCell;
      const float sy = (static_cast<float>(j) + Random01(seed, i, j, 2)) * kCell;
      // The ninth power makes bright stars rare: 0.5 becomes 0.002, and a halo needs a draw above
      // about 0.857.
      const float magnitude = std::pow(Random01(seed, i, j, 3), 9.0f);
      const float d2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
      const float radius = 0.55f + 1.2f * magnitude;
      float b = (0.12f + 1.5f * magnitude) * std::exp(-d2 / (radius * radius));
      if (magnitude > 0.25f) b += 0.18f * magnitude * std::exp(-std::sqrt(d2) / 3.0f);
      const float warmth = Random01(seed, i, j, 4);
      const Color tint = Mix(Color{0.75f, 0.85f, 1.0f}, Color{1.0f, 0.88f, 0.72f}, warmth);
      light = light + tint * b;
    }
  }
  return light;
}

}  // namespace artgen
