#include "sprites/god_ray.h"

#include <cmath>
#include <numbers>

#include "core/random.h"
#include "document/param_io.h"

namespace {
const bool registered = ConstructorRegistry().Register<DS_GodRayConstructor>(u"DS_GodRayConstructor");
}  // namespace

DS_GodRayConstructor::DS_GodRayConstructor() = default;

void DS_GodRayConstructor::Transfer(FieldIO& io) {
  Header(io, godRayHeader);
  params::UInt32Direct(io, "rayAngle", rayAngle);
  DS_BaseSpriteProp::Transfer(io);
}

float DS_GodRayConstructor::ShaftSlope(std::uint32_t angle) {
  // Measured from the other side of the horizontal: 80 degrees gives 100,
  // whose negative cotangent puts the lower end to the left.
  const double a = angle < 180 ? 180.0 - angle : 360.0 - static_cast<double>(angle);
  return 1.0f / std::tan(static_cast<float>(a * std::numbers::pi / 180.0));
}

void DS_GodRayConstructor::SpawnSprite(SpriteInstance& sprite) {
  const float left = ViewEdgeLeft();
  const float x = left + core::RandomUnit() * (ViewEdgeRight() - left);
  sprite.velocity = {core::RandomUnit() * 20 - 10, 0, 0};
  sprite.baseVelocity = {};
  // Centred at half the band's height measured from the top of the view,
  // and as tall as the whole view.
  const float h = ViewHeight();
  sprite.position = {x, (viewBottom * h - viewTop * h) * 0.5f, 0};
  sprite.halfWidth = static_cast<float>(size.value) * 0.5f;
  sprite.halfHeight = h * 0.5f;
  sprite.axisY = {ShaftSlope(rayAngle.value), 1, 0};
  sprite.alphaFactor = core::RandomUnit();
}

void DS_GodRayConstructor::UpdateSprite(SpriteInstance& sprite) {
  // A drift decision at most every quarter clock unit; half of them change
  // the drift.
  if (clock - sprite.timer > 0.25f) {
    sprite.timer = clock;
    if (core::RandomEven()) sprite.velocity = {core::RandomUnit() * 20 - 10, 0, 0};
  }
  sprite.position.x += timeStep * sprite.velocity.x;
  sprite.position.y += timeStep * sprite.velocity.y;
  PulseAlpha(sprite);
}
