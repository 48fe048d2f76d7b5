#include "lights/water_ring_light.h"

#include <numbers>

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

float DS_WaterRingLight::GainFactor() const { return 1.0f + 0.02f * static_cast<float>(waveGain.value); }

float DS_WaterRingLight::RowFactor() const { return 1.0f + 0.01f * static_cast<float>(rowDensity.value); }

float DS_WaterRingLight::ColumnFactor() const { return 1.0f + 0.01f * static_cast<float>(gridDensity.value); }

float DS_WaterRingLight::StoneStrength() const {
  return static_cast<float>(dropStrength.value) * 0.01f * 0.7f + 0.1f;
}

float DS_WaterRingLight::DampingFactor() const {
  const std::uint32_t f = damping.value;
  if (f < 50) return 0.9f + static_cast<float>(f) * 0.09f * 0.02f;
  return 0.99f + static_cast<float>(f - 50) * 0.009f * 0.02f;
}

float DS_WaterRingLight::RefractionDepth() const { return 0.01f * static_cast<float>(refractionDepth.value); }

gfx::Material DS_WaterRingLight::WaterMaterial() const {
  gfx::Material m;
  m.diffuse = {0, 0, 0, 1};
  const float q = specularLevel.derived;
  m.specular = {q, q, q, 0};
  m.power = specularPower.derived;
  return m;
}

void DS_WaterRingLight::SetUpCamera() {
  camera = core::RotationX(-std::numbers::pi_v<float> / 2);
  camera(3, 0) = 0.0f;
  camera(3, 1) = 120.0f;
  camera(3, 2) = 0.0f;
  core::Inverse(camera, &view);
}

void DS_WaterRingLight::ApplySurfaceSettings() {
  surface.gain = GainFactor();
  surface.stoneStrength = StoneStrength();
  surface.damping = DampingFactor();
  surface.depth = RefractionDepth();
}

void DS_WaterRingLight::ResizeWater() {
  surface.ResizeSurface(30.0f / imageAspect, 30.0f, RowFactor(), ColumnFactor());
  surface.RandomDrop();
}

void DS_WaterRingLight::Move(float time) {
  if (time < lastDropTime) lastDropTime = time;
  if (1.0f / dropRate.derived < time - lastDropTime) {
    surface.RandomDrop();
    lastDropTime = time;
  }
  surface.StepSurface({camera(3, 0), camera(3, 1), camera(3, 2)});
}
