#pragma once
// One sprite of a swarm: the runtime sprite array owns a list of these and
// writes a quad for each; the swarm's constructor spawns and moves them.

#include <cstdint>

#include "core/math.h"

struct SpriteInstance {
  // A velocity some families add to their motion (a bounce correction, for
  // example); 0 unless a family sets it.
  core::Vec3 baseVelocity;
  // The family's direction or velocity; each family says what it holds.
  core::Vec3 velocity;
  // Centre in view pixels (z = 0 in 2D families).
  core::Vec3 position;
  // Scale drawn from [minScale, maxScale].
  float scale = 1;
  // A per-sprite rotation; only fog uses it.
  core::Matrix spin = core::Identity();
  // Half the drawn size in pixels.
  float halfWidth = 0;
  float halfHeight = 0;
  // Picture height / width (of one sheet frame when the sheet animates).
  float aspect = 1;
  // Width and height directions of the quad; a family skews or turns the
  // quad by changing them.
  core::Vec3 axisX{1, 0, 0};
  core::Vec3 axisY{0, 1, 0};
  // Multiplier of the constructor's opacity.
  float alphaFactor = 1;
  // A clock value the family remembers (its last decision, for example).
  float timer = 0;
  // ARGB written into the sprite's four vertices.
  std::uint32_t vertexColor = 0;
  // Signed change of alphaFactor per clock unit.
  float alphaRate = 0;
};
