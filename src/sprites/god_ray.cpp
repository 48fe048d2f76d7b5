#include "sprites/god_ray.h"

#include "document/registry.h"
#include "params/param_io.h"

namespace {
const bool registered =
    Register(ConstructorRegistry(), u"DS_GodRayConstructor", IOF_Virtual_ReaderT<DS_GodRayConstructor>::entry);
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
