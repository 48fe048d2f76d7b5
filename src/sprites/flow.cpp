#include "sprites/flow.h"

#include <numbers>

#include "params/param_io.h"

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

void DS_FlowConstructor::CopySettings(const DS_FlowConstructor& from) {
  CopySpriteSettings(from);
  flowHeader = from.flowHeader;
  flowAngle = from.flowAngle;
  wobbleAmount = from.wobbleAmount;
  wobbleRate = from.wobbleRate;
  flowSpeed = from.flowSpeed;
  orientation = from.orientation;
  flowRotation = from.flowRotation;
  flowVector = from.flowVector;
  sideVector = from.sideVector;
}

void DS_RainConstructor::CopySettings(const DS_RainConstructor& from) {
  DS_FlowConstructor::CopySettings(from);
  rainHeader = from.rainHeader;
  dropRotation = from.dropRotation;
}
