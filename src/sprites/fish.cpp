#include "sprites/fish.h"

#include <cmath>

#include "core/random.h"

namespace {
const bool fish_registered = ConstructorRegistry().Register<DS_FishConstructor>(u"DS_FishConstructor");
const bool bird_registered = ConstructorRegistry().Register<DS_BirdConstructor>(u"DS_BirdConstructor");
const bool ghost_registered = ConstructorRegistry().Register<DS_GhostConstructor>(u"DS_GhostConstructor");
}  // namespace

DS_FishConstructor::DS_FishConstructor() = default;

void DS_FishConstructor::Transfer(FieldIO& io) {
  Header(io, fishHeader);
  io.Float("driftX", driftX);
  io.Float("driftY", driftY);
  DS_BaseSpriteProp::Transfer(io);
}

namespace {

// Uniform in [-limit, limit].
float Within(float limit) { return -limit + core::RandomUnit() * 2 * limit; }

}  // namespace

float DS_FishConstructor::OnHeading(float magnitude, const SpriteInstance& sprite) {
  const float v = sprite.velocity.x;
  // A fish that stands still horizontally keeps the heading it faces, so
  // that it never swims backwards.
  const bool left = v < 0 || (v == 0 && sprite.halfWidth < 0);
  return left ? -std::fabs(magnitude) : std::fabs(magnitude);
}

void DS_FishConstructor::SpawnSprite(SpriteInstance& sprite) {
  const float vx = Within(driftX);
  const float vy = Within(driftY);
  sprite.velocity = {vx, vy, 0};
  sprite.baseVelocity = {};
  sprite.position = RandomPointInView();
  ApplySpriteSize(sprite);
  UpdateVertexColor(sprite);
  // Pictures face right; a fish moving left is mirrored.
  if (sprite.velocity.x < 0) sprite.halfWidth = -sprite.halfWidth;
}

void DS_FishConstructor::UpdateSprite(SpriteInstance& sprite) {
  float& x = sprite.position.x;
  float& y = sprite.position.y;
  x += timeStep * sprite.velocity.x;
  y += timeStep * sprite.velocity.y;
  // Only once wholly outside on one side does a fish turn back.
  const float hw = std::fabs(sprite.halfWidth);
  if (x + hw < ViewEdgeLeft()) {
    sprite.velocity.x = std::fabs(sprite.velocity.x);
    sprite.halfWidth = hw;
  } else if (x - hw > ViewEdgeRight()) {
    sprite.velocity.x = -std::fabs(sprite.velocity.x);
    sprite.halfWidth = -hw;
  }
  if (y - sprite.halfHeight < ViewEdgeTop()) {
    sprite.velocity.y = std::fabs(sprite.velocity.y);
  } else if (y + sprite.halfHeight > ViewEdgeBottom()) {
    sprite.velocity.y = -std::fabs(sprite.velocity.y);
  }
  // A course change keeps the heading, so the facing stays right.
  if (clock - sprite.timer > 1) {
    sprite.timer = clock;
    if (core::RandomEven()) {
      sprite.velocity.x = OnHeading(Within(driftX), sprite);
      sprite.velocity.y = Within(driftY);
      sprite.velocity.z = 0;
    }
  }
}

DS_BirdConstructor::DS_BirdConstructor() = default;

void DS_BirdConstructor::UpdateSprite(SpriteInstance& sprite) {
  DS_FishConstructor::UpdateSprite(sprite);
  // A slow vertical motion becomes a sinking one, 0.4 to 1 times driftY.
  if (std::fabs(sprite.velocity.y) < 0.7f * driftY)
    sprite.velocity.y = sprite.velocity.y * 0.3f / 0.7f + 0.7f * driftY;
  // A bird never dawdles horizontally.
  if (std::fabs(sprite.velocity.x) < 0.7f * driftX) {
    const float pace = 0.7f * driftX + core::RandomUnit() * (driftX - 0.7f * driftX);
    sprite.velocity.x = OnHeading(pace, sprite);
  }
}

void DS_BirdConstructor::Transfer(FieldIO& io) {
  Header(io, birdHeader);
  DS_FishConstructor::Transfer(io);
}

DS_GhostConstructor::DS_GhostConstructor() {
  driftX = 50;
  driftY = 50;
  pulseSpeed = 0.66f;
  transparency.SetValue(50);
  minScale = 1;
  maxScale = 1;
}

void DS_GhostConstructor::SpawnSprite(SpriteInstance& sprite) {
  DS_FishConstructor::SpawnSprite(sprite);
  sprite.alphaFactor = core::RandomUnit();
}

void DS_GhostConstructor::UpdateSprite(SpriteInstance& sprite) {
  DS_FishConstructor::UpdateSprite(sprite);
  PulseAlpha(sprite);
}

void DS_GhostConstructor::Transfer(FieldIO& io) {
  Header(io, ghostHeader);
  DS_FishConstructor::Transfer(io);
}
