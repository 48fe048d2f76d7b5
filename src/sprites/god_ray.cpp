#include "sprites/god_ray.h"

#include "params/param_io.h"

namespace {
const bool registered = ConstructorRegistry().Register<DS_GodRayConstructor>(u"DS_GodRayConstructor");
}  // namespace

DS_GodRayConstructor::DS_GodRayConstructor() = default;

void DS_GodRayConstructor::Transfer(FieldIO& io) {
  Header(io, godRayHeader);
  params::UInt32Direct(io, "rayAngle", rayAngle);
  DS_BaseSpriteProp::Transfer(io);
}

void DS_GodRayConstructor::CopySettings(const DS_GodRayConstructor& from) {
  CopySpriteSettings(from);
  godRayHeader = from.godRayHeader;
  rayAngle = from.rayAngle;
}
