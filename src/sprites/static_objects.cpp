#include "sprites/static_objects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/random.h"
#include "core/scene_context.h"
#include "document/param_io.h"
#include "sprites/sprite_array.h"

namespace {
const bool stat_registered = ConstructorRegistry().Register<DS_StatObjConstructor>(u"DS_StatObjConstructor");
const bool flower_registered = ConstructorRegistry().Register<DS_FlowerConstructor>(u"DS_FlowerConstructor");
const bool discharge_registered = ConstructorRegistry().Register<DS_DischargeConstructor>(u"DS_DischargeConstructor");
}  // namespace

DS_StatObjConstructor::DS_StatObjConstructor() {
  // The centre defaults to the middle of the view size of the moment.
  const core::ScreenMapping& m = core::CurrentScene().Screen().mapping;
  placement.extra1.value = m.imageWidth / 2;
  placement.extra2.value = m.imageHeight / 2;
}

void DS_StatObjConstructor::Transfer(FieldIO& io) {
  Header(io, statObjHeader);
  params::RectangleDirect(io, "placement", placement);
  params::UInt32Direct(io, "rotation", rotation);
  // Older files kept the mirror flags at this level; a base level of
  // version 5 or later read afterwards replaces them.
  if (statObjHeader.version < 2) {
    params::ULongDirect(io, "flipVertical", flipVertical);
    params::ULongDirect(io, "flipHorizontal", flipHorizontal);
  }
  DS_BaseSpriteProp::Transfer(io);
}

namespace {

// An edge in whole pixels, truncated toward zero. A stored size can put an
// edge beyond what an int holds; it stops at the int's range.
int EdgePixel(float v) {
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  if (!(v > -kLimit)) return std::isnan(v) ? 0 : -static_cast<int>(kLimit);
  if (v > kLimit) return static_cast<int>(kLimit);
  return static_cast<int>(v);
}

}  // namespace

std::unique_ptr<DS_ABObj> DS_StatObjConstructor::CreateObject() {
  std::unique_ptr<DS_ABObj> object = DS_BaseSpriteProp::CreateObject();
  if (auto* array = dynamic_cast<DS_SpriteArrayObj*>(object.get())) array->boundsMarker = 1;
  return object;
}

core::QuadSpec DS_StatObjConstructor::GetViewQuad() const {
  return core::QuadSpec::Rectangle(static_cast<float>(placement.x1.value), static_cast<float>(placement.y1.value),
                                   static_cast<float>(placement.x2.value), static_cast<float>(placement.y2.value));
}

bool DS_StatObjConstructor::HitTest(float x, float y) {
  return placement.Contains(x, y, core::CurrentScene().Screen().mapping);
}

void DS_StatObjConstructor::SpawnSprite(SpriteInstance& sprite) {
  const float cx = static_cast<float>(placement.extra1.value);
  const float cy = static_cast<float>(placement.extra2.value);
  sprite.position = {cx, cy, 0};
  ApplySpriteSize(sprite);
  UpdateVertexColor(sprite);
  // Rotating by -rotation with y downwards turns the picture
  // counter-clockwise on screen. The sine and cosine are taken in double
  // precision so that a quarter turn has no stray float residue, which
  // would push a truncated edge a whole pixel out.
  const double radians = -static_cast<double>(rotation.value) * std::numbers::pi / 180.0;
  const auto cosine = static_cast<float>(std::cos(radians)), sine = static_cast<float>(std::sin(radians));
  rotationMatrix = core::Identity();
  rotationMatrix.m[0][0] = cosine;
  rotationMatrix.m[0][1] = sine;
  rotationMatrix.m[1][0] = -sine;
  rotationMatrix.m[1][1] = cosine;
  sprite.axisX = core::TransformNormal({1, 0, 0}, rotationMatrix);
  sprite.axisY = core::TransformNormal({0, 1, 0}, rotationMatrix);
  // The edges describe the picture as drawn: the box of the turned quad.
  const float hw = sprite.halfWidth, hh = sprite.halfHeight;
  const float dx = std::fabs(sprite.axisX.x * hw) + std::fabs(sprite.axisY.x * hh);
  const float dy = std::fabs(sprite.axisY.y * hh) + std::fabs(sprite.axisX.y * hw);
  placement.x1.SetValue(EdgePixel(cx - dx));
  placement.x2.SetValue(EdgePixel(cx + dx));
  placement.y1.SetValue(EdgePixel(cy - dy));
  placement.y2.SetValue(EdgePixel(cy + dy));
}

float LeanShear(float lean) {
  // 1 / tan(180 - lean) in degrees is tan(lean - 90): exactly 0 upright.
  const float away = std::clamp(lean - 90.0f, -89.0f, 89.0f);
  return std::tan(away * std::numbers::pi_v<float> / 180.0f);
}

DS_FlowerConstructor::DS_FlowerConstructor() = default;

void DS_FlowerConstructor::UpdateSprite(SpriteInstance& sprite) {
  const float lean = std::sin(clock + sprite.velocity.y) * swayAmplitude + 90.0f;
  const float k = LeanShear(lean);
  sprite.axisY = core::TransformNormal({k, 1, 0}, rotationMatrix);
  // The middle of the lower edge stays put; the top sways.
  const float cx = static_cast<float>(placement.extra1.value);
  const float cy = static_cast<float>(placement.extra2.value);
  sprite.position.x = cx - sprite.axisX.x * sprite.halfHeight * k;
  sprite.position.y = cy - sprite.axisX.y * sprite.halfHeight * k;
}

void DS_FlowerConstructor::Transfer(FieldIO& io) {
  Header(io, flowerHeader);
  io.Float("swayAmplitude", swayAmplitude);
  DS_StatObjConstructor::Transfer(io);
}

DS_DischargeConstructor::DS_DischargeConstructor() = default;

std::uint32_t DS_DischargeConstructor::NextFrame(std::uint32_t index) const {
  // One frame (or none) has no other frame: drawing for one would never end.
  if (frameCount <= 1) return 0;
  for (;;) {
    const auto frame = static_cast<std::uint32_t>(core::Random()) % frameCount;
    if (frame != index) return frame;
  }
}

void DS_DischargeConstructor::Transfer(FieldIO& io) {
  Header(io, dischargeHeader);
  DS_StatObjConstructor::Transfer(io);
}
