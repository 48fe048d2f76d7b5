#include "sprites/small_families.h"

#include <cmath>
#include <numbers>

#include "core/random.h"
#include "sprites/static_objects.h"

namespace {
const bool sparkle_registered = ConstructorRegistry().Register<DS_SparkleConstructor>(u"DS_SparkleConstructor");
const bool fog_registered = ConstructorRegistry().Register<DS_FogConstructor>(u"DS_FogConstructor");
const bool lighting_registered = ConstructorRegistry().Register<DS_LightingConstructor>(u"DS_LightingConstructor");
const bool grass_registered = ConstructorRegistry().Register<DS_GrassConstructor>(u"DS_GrassConstructor");
}  // namespace

DS_SparkleConstructor::DS_SparkleConstructor() { viewOption = 1; }

void DS_SparkleConstructor::Transfer(FieldIO& io) {
  Header(io, sparkleHeader);
  DS_BaseSpriteProp::Transfer(io);
}

void DS_SparkleConstructor::SpawnSprite(SpriteInstance& sprite) {
  const float vx = core::RandomUnit() * 50 - 25;
  const float vy = core::RandomUnit() * 50 - 25;
  sprite.velocity = {vx, vy, 0};
  sprite.baseVelocity = {};
  sprite.position = RandomPointInView();
  sprite.alphaFactor = core::RandomUnit();
}

void DS_SparkleConstructor::UpdateSprite(SpriteInstance& sprite) {
  sprite.position.x += timeStep * sprite.velocity.x;
  sprite.position.y += timeStep * sprite.velocity.y;
  PulseAlpha(sprite);
  // Full size at alpha 1, half size at 0; the height follows the new width.
  const float e = sprite.scale * static_cast<float>(size.value) * 0.5f;
  const float a = sprite.alphaFactor;
  sprite.halfWidth = 0.5f * e + 0.5f * e * a;
  sprite.halfHeight = 0.5f * e + 0.5f * a * sprite.halfWidth;
}

DS_FogConstructor::DS_FogConstructor() {
  minAlpha = 0.2f;
  maxAlpha = 1;
  transparency.SetValue(50);
}

void DS_FogConstructor::Transfer(FieldIO& io) {
  Header(io, fogHeader);
  io.Float("driftX", driftX);
  io.Float("driftY", driftY);
  DS_BaseSpriteProp::Transfer(io);
}

void DS_FogConstructor::SpawnSprite(SpriteInstance& sprite) {
  sprite.position = RandomPointInView();
  sprite.velocity.x = -driftX + core::RandomUnit() * 2 * driftX;
  sprite.velocity.y = -driftY + core::RandomUnit() * 2 * driftY;
  sprite.alphaFactor = core::RandomUnit();
  sprite.spin = core::RotationZ(core::RandomUnit() * 0.008f - 0.004f);
}

void DS_FogConstructor::UpdateSprite(SpriteInstance& sprite) {
  sprite.position.x += timeStep * sprite.velocity.x;
  sprite.position.y += timeStep * sprite.velocity.y;
  // Fog turns at the alpha bounds and never starts again elsewhere.
  sprite.alphaFactor += timeStep * sprite.alphaRate;
  if (sprite.alphaFactor < minAlpha) {
    sprite.alphaFactor = minAlpha;
    sprite.alphaRate = -sprite.alphaRate;
  } else if (sprite.alphaFactor > maxAlpha) {
    sprite.alphaFactor = maxAlpha;
    sprite.alphaRate = -sprite.alphaRate;
  }
  // Bounce: past an edge, the motion turns back inwards.
  const float x = sprite.position.x, y = sprite.position.y;
  const float w = ViewWidth(), h = ViewHeight();
  if (y > viewBottom * h) sprite.velocity.y = -std::fabs(sprite.velocity.y);
  if (y < viewTop * h) sprite.velocity.y = std::fabs(sprite.velocity.y);
  if (x < viewLeft * w) sprite.velocity.x = std::fabs(sprite.velocity.x);
  if (x > viewRight * w) sprite.velocity.x = -std::fabs(sprite.velocity.x);
  // The same small turn every frame, whatever the clock did. The spin is a
  // turn about z: only its upper 2 x 2 part moves the axes, which lie in
  // the picture's plane (this runs for every patch in every frame).
  const core::Matrix& m = sprite.spin;
  const auto turn = [&m](core::Vec3& a) {
    a = {a.x * m.m[0][0] + a.y * m.m[1][0], a.x * m.m[0][1] + a.y * m.m[1][1], a.z};
  };
  turn(sprite.axisX);
  turn(sprite.axisY);
  UpdateVertexColor(sprite);
}

DS_LightingConstructor::DS_LightingConstructor() {
  additive.value = 1;
  viewOption = 1;
}

void DS_LightingConstructor::Transfer(FieldIO& io) {
  Header(io, lightingHeader);
  DS_BaseSpriteProp::Transfer(io);
}

void DS_LightingConstructor::SpawnSprite(SpriteInstance& sprite) {
  ApplySpriteSize(sprite);
  const float hw = sprite.halfWidth, hh = sprite.halfHeight;
  // Keeps the whole picture inside the view; a picture larger than the
  // view reverses the range, and the same formula applies.
  const float left = ViewEdgeLeft() + hw, right = ViewEdgeRight() - hw;
  const float top = ViewEdgeTop() + hh, bottom = ViewEdgeBottom() - hh;
  const float x = left + core::RandomUnit() * (right - left);
  const float y = top + core::RandomUnit() * (bottom - top);
  sprite.position = {x, y, 0};
  const float tilt = core::RandomUnit() * std::numbers::pi_v<float> / 4 - std::numbers::pi_v<float> / 8;
  const core::Matrix m = core::RotationZ(tilt);
  const float mirror = core::RandomEven() ? 1.0f : -1.0f;
  sprite.axisX = core::TransformNormal({mirror, 0, 0}, m);
  sprite.axisY = core::TransformNormal({0, 1, 0}, m);
  sprite.alphaFactor = 0;
}

void DS_LightingConstructor::UpdateSprite(SpriteInstance& sprite) {
  if (sprite.alphaFactor != 0) {
    // Dying out; now and then it flickers back to full.
    sprite.alphaFactor -= timeStep * 6;
    if (clock - sprite.timer > 0.15f) {
      sprite.timer = clock;
      if (core::RandomEven()) sprite.alphaFactor = 1;
    }
  } else if (clock - sprite.timer > 1) {
    // Dark for a clock unit: perhaps a new flash somewhere else.
    sprite.timer = clock;
    if (core::RandomEven()) {
      SpawnSprite(sprite);
      sprite.alphaFactor = 1;
    }
  }
  if (sprite.alphaFactor < 0) {
    sprite.alphaFactor = 0;
    sprite.timer = clock;
  }
  UpdateVertexColor(sprite);
}

DS_GrassConstructor::DS_GrassConstructor() = default;

void DS_GrassConstructor::SpawnSprite(SpriteInstance& sprite) {
  const float left = ViewEdgeLeft();
  const float x = left + core::RandomUnit() * (ViewEdgeRight() - left);
  sprite.position.x = x;
  sprite.position.y = ViewEdgeBottom() - sprite.halfHeight;
  sprite.velocity.z = x;  // the foot
  sprite.velocity.y = core::RandomUnit() * std::numbers::pi_v<float> / 2;  // the phase
  sprite.axisX = {core::RandomEven() ? 1.0f : -1.0f, 0, 0};
}

void DS_GrassConstructor::UpdateSprite(SpriteInstance& sprite) {
  // Neighbouring blades sway as a wave across the view. Before the first
  // layout the view has no width; the wave then has no spread.
  const float w = ViewWidth();
  const float across = w > 0 ? sprite.position.x / w * 2 * std::numbers::pi_v<float> : 0.0f;
  const float phase = clock + sprite.velocity.y + across;
  const float k = LeanShear(std::sin(phase) * swayAmplitude + 90.0f);
  sprite.axisY = {k, 1, 0};
  // The blade's lower edge stays at its foot while its top sways.
  sprite.position.x = sprite.velocity.z - k * sprite.halfHeight;
}

void DS_GrassConstructor::Transfer(FieldIO& io) {
  Header(io, grassHeader);
  io.Float("swayAmplitude", swayAmplitude);
  DS_BaseSpriteProp::Transfer(io);
}
