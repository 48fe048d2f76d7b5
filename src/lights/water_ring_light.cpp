#include "lights/water_ring_light.h"

#include "params/param_io.h"

namespace {
const bool registered = LightRegistry().Register<DS_WaterRingLight>(u"DS_WaterRingLight");
}  // namespace

DS_WaterRingLight::DS_WaterRingLight() = default;

void DS_WaterRingLight::Transfer(FieldIO& io) {
  Header(io, ringHeader);
  if (ringHeader.version > 1) {
    params::UInt32Direct(io, "waveGain", waveGain);
    params::UInt32Direct(io, "rowDensity", rowDensity);
    params::UInt32Direct(io, "gridDensity", gridDensity);
    params::UInt32Direct(io, "dropStrength", dropStrength);
    params::UInt32Direct(io, "damping", damping);
    params::UInt32Direct(io, "refractionDepth", refractionDepth);
    params::UInt32Set(io, "dropRate", dropRate);
    params::UInt32Set(io, "specularLevel", specularLevel);
    params::UInt32Set(io, "specularPower", specularPower);
  }
  params::ULongDirect(io, "waterMode", waterMode);
  DS_2D_Light::Transfer(io);
}
