#include "lights/flame_light.h"

#include "document/registry.h"
#include "params/param_io.h"

namespace {
const bool registered =
    Register(LightRegistry(), u"DS_FlameLight", IOF_Virtual_ReaderT_II<DS_FlameLight, DS_2D_Light>::entry);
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
