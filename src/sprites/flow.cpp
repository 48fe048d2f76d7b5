#include "sprites/flow.h"

#include <cmath>
#include <numbers>

#include "core/random.h"
#include "document/param_io.h"

namespace {
const bool flow_registered = ConstructorRegistry().Register<DS_FlowConstructor>(u"DS_FlowConstructor");
const bool rain_registered = ConstructorRegistry().Register<DS_RainConstructor>(u"DS_RainConstructor");
}  // namespace

DS_FlowConstructor::DS_FlowConstructor() {
  params::BindFunction(flowControls, flowAngle, this, &DS_FlowConstructor::UpdateFlow);
}

// The rotation about z by (360 - angle) degrees; the flow vector is
// (flowSpeed, 0, 0) turned by it, the side vector (0, 1, 0).
void DS_FlowConstructor::UpdateFlow(std::uint32_t angle) {
  const float degrees = static_cast<float>(360 - static_cast<std::int64_t>(static_cast<std::int32_t>(angle)));
  flowRotation = core::RotationZ(degrees * std::numbers::pi_v<float> / 180.0f);
  flowVector = core::TransformNormal({flowSpeed, 0, 0}, flowRotation);
  sideVector = core::TransformNormal({0, 1, 0}, flowRotation);
}

void DS_FlowConstructor::DeriveAfterCopy() {
  DS_BaseSpriteProp::DeriveAfterCopy();
  UpdateFlow(flowAngle.value);
  wobbleAmount.Recompute();
  wobbleRate.Recompute();
}

void DS_FlowConstructor::Transfer(FieldIO& io) {
  Header(io, flowHeader);
  const std::int32_t version = flowHeader.version;
  params::UInt32Direct(io, "flowAngle", flowAngle);
  params::UInt32Direct(io, "wobbleAmount", wobbleAmount);
  params::UInt32Direct(io, "wobbleRate", wobbleRate);
  io.Float("flowSpeed", flowSpeed);
  if (version == 2) {
    // Version 2 stored a flag: turned to the direction or upright.
    std::uint32_t turned = orientation.value != 0 ? 1 : 0;
    io.ULong("orientation", turned);
    if (io.Reading()) orientation.SetValue(turned != 0 ? 1 : 0);
  } else if (version >= 3) {
    params::ULongDirect(io, "orientation", orientation);
  }
  DS_BaseSpriteProp::Transfer(io);
}

void DS_FlowConstructor::ShapeSprite(SpriteInstance& sprite) const {
  ApplySpriteSize(sprite);
  UpdateVertexColor(sprite);
  if (orientation.value == 1) {
    sprite.axisX = core::TransformNormal({1, 0, 0}, flowRotation);
    sprite.axisY = core::TransformNormal({0, 1, 0}, flowRotation);
  } else if (orientation.value == 0) {
    sprite.axisX = {1, 0, 0};
    sprite.axisY = {0, 1, 0};
  }
  // Modes 2 and 3 take their axes from the motion in UpdateSprite.
}

void DS_FlowConstructor::SpawnSprite(SpriteInstance& sprite) {
  // The wobble factor in [-1, 1] lives in velocity.z.
  sprite.velocity = {0, 0, core::RandomUnit() * 2 - 1};
  sprite.baseVelocity = {};
  sprite.position = RandomPointInView();
  ShapeSprite(sprite);
}

namespace {

// One axis of a view band that stops short of a view edge: the sprite
// bounces off the band's edges. base is the bounce correction along the
// axis, v the sprite's velocity along it, low and high the band's edges in
// pixels, half the sprite's half extent; low_first says which edge is
// looked at first (it matters only for a sprite larger than the band).
void BounceInBand(float& position, float& base, float v, float low, float high, float half, bool low_first) {
  // The correction lasts only while it still reverses the current motion.
  if (base != 0 && base != 2 * v) base = 0;
  const bool past_low = low > position - half;
  const bool past_high = high < position + half;
  if (past_low && (low_first || !past_high)) {
    base -= 2 * v;
    position = low + half + 1;
  } else if (past_high) {
    base -= 2 * v;
    position = high - half - 1;
  }
}

}  // namespace

void DS_FlowConstructor::UpdateSprite(SpriteInstance& sprite) {
  const float k = sprite.scale;
  const float wobble = sprite.velocity.z * wobbleAmount.derived;
  const float vx = k * (sideVector.x * wobble + flowVector.x) + sprite.baseVelocity.x;
  const float vy = k * (sideVector.y * wobble + flowVector.y) + sprite.baseVelocity.y;
  float& x = sprite.position.x;
  float& y = sprite.position.y;
  x += timeStep * vx;
  y += timeStep * vy;

  const float w = ViewWidth(), h = ViewHeight();
  const float hw = sprite.halfWidth, hh = sprite.halfHeight;
  const float left = ViewEdgeLeft(), right = ViewEdgeRight();
  const float top = ViewEdgeTop(), bottom = ViewEdgeBottom();

  // Vertical edges first. A band bounces the sprite; a full-height view
  // lets it leave wholly and brings it back past the opposite edge (moved
  // by the view height plus its own height) at a new random x.
  if (viewTop > 0 || viewBottom < 1) {
    BounceInBand(y, sprite.baseVelocity.y, vy, h * viewTop, h * viewBottom, hh, false);
  } else if (h * viewBottom < y - std::fabs(hh)) {
    y += (viewTop - viewBottom) * h - 2 * hh;
    x = left + core::RandomUnit() * (right - left);
  } else if (h * viewTop > y + std::fabs(hh)) {
    y += (viewBottom - viewTop) * h + 2 * hh;
    x = left + core::RandomUnit() * (right - left);
  }

  // Then the horizontal edges, the same way; a wrapped sprite comes back at
  // a new random y.
  if (viewLeft > 0 || viewRight < 1) {
    BounceInBand(x, sprite.baseVelocity.x, vx, w * viewLeft, w * viewRight, hw, true);
  } else if (w * viewLeft > x + std::fabs(hw)) {
    x += (viewRight - viewLeft) * w + 2 * hw;
    y = top + core::RandomUnit() * (bottom - top);
  } else if (w * viewRight < x - std::fabs(hw)) {
    x += (viewLeft - viewRight) * w - 2 * hw;
    y = top + core::RandomUnit() * (bottom - top);
  }

  // Facing: mirrored when moving left (mode 2) or up (mode 3).
  if (orientation.value == 2) {
    sprite.axisX = {vx < 0 ? -1.0f : 1.0f, 0, 0};
    sprite.axisY = {0, 1, 0};
  } else if (orientation.value == 3) {
    sprite.axisX = {1, 0, 0};
    sprite.axisY = {0, vy < 0 ? -1.0f : 1.0f, 0};
  }

  // Wobble decisions at the set rate; half of them pick a new wobble.
  if (wobbleRate.derived > 0 && 1 / wobbleRate.derived < clock - sprite.timer) {
    sprite.timer = clock;
    if (core::RandomEven()) sprite.velocity.z = core::RandomUnit() * 2 - 1;
  }
}

DS_RainConstructor::DS_RainConstructor()
    : dropRotation(core::RotationZ(3.0f * std::numbers::pi_v<float> / 2.0f)) {
  flowAngle.SetValue(270);
  flowSpeed = 2000;
  minScale = 0.5f;
  maxScale = 1;
  orientation.SetValue(1);
  UpdateFlow(flowAngle.value);
}

void DS_RainConstructor::Transfer(FieldIO& io) {
  Header(io, rainHeader);
  DS_FlowConstructor::Transfer(io);
}

void DS_RainConstructor::SpawnSprite(SpriteInstance& sprite) {
  DS_FlowConstructor::SpawnSprite(sprite);
  sprite.alphaFactor = core::RandomUnit();
  ShapeSprite(sprite);
  if (orientation.value == 1) {
    sprite.axisX = core::TransformNormal(sprite.axisX, dropRotation);
    sprite.axisY = core::TransformNormal(sprite.axisY, dropRotation);
  }
}

void DS_RainConstructor::UpdateSprite(SpriteInstance& sprite) {
  DS_FlowConstructor::UpdateSprite(sprite);
  PulseAlpha(sprite);
}
