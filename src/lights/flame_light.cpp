#include "lights/flame_light.h"

#include "document/param_io.h"

namespace {
const bool registered = LightRegistry().Register<DS_FlameLight>(u"DS_FlameLight");
}  // namespace

DS_FlameLight::DS_FlameLight() = default;

void DS_FlameLight::Transfer(FieldIO& io) {
  Header(io, flameHeader);
  params::ULongDirect(io, "showFlame", showFlame);
  params::ULongDirect(io, "heatDistortion", heatDistortion);
  params::UInt32Direct(io, "flameOffset", flameOffset);
  params::UInt32Set(io, "flameSpeed", flameSpeed);
  Group(io, "heat", [&] {
    heat.bumpImage.Transfer(io, "bumpImage");
    heat.effectLink.Transfer(io, "effectLink");
    params::UInt32Set(io, "heatSpeed", heat.heatSpeed);
    params::UInt32Set(io, "strength", heat.strength);
    params::UInt32Set(io, "bumpScale", heat.bumpScale);
  });
  Group(io, "flame", [&] {
    flame.flameImage.Transfer(io, "flameImage");
    flame.noiseImage.Transfer(io, "noiseImage");
  });
  DS_2D_Light::Transfer(io);
}
