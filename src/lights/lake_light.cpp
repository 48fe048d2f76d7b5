#include "lights/lake_light.h"

#include "core/guid.h"
#include "document/param_io.h"

namespace {
const bool registered = LightRegistry().Register<FakeLake2D>(u"FakeLake2D");
}  // namespace

FakeLake2D::FakeLake2D() : lakeId(core::NewGuidText()) {}

void FakeLake2D::Transfer(FieldIO& io) {
  Header(io, lakeHeader);
  if (lakeHeader.version > 1) {
    params::UInt32Set(io, "bumpTiling", bumpTiling);
    params::UInt32Set(io, "rippleSpeed", rippleSpeed);
    params::UInt32Set(io, "waterLine", waterLine);
    params::UInt32Set(io, "bumpShade", bumpShade);
    params::UInt32Set(io, "tintOpacity", tintOpacity);
    params::UInt32Set(io, "tintFade", tintFade);
    params::UInt32Direct(io, "bumpHeight", bumpHeight);
    params::UInt32Direct(io, "bandHeight", bandHeight);
    params::ULongDirect(io, "reflectionDetail", reflectionDetail);
    params::Int32Direct(io, "lakeColour", lakeColour);
  }
  io.String("lakeId", lakeId);
  io.String("lakeLabel", lakeLabel);
  io.Byte("lakeFlag", lakeFlag);
  DS_2D_Light::Transfer(io);
}
