/*
 * Feeds the waves brush's settings to its effect and applies the brush to a 2D layer.
 * UpdateDirection caches two direction vectors whenever the angle or the opposite flag notifies,
 * and after a copy; Paint combines them with the current clock phase.
 */
#include "brushes/waves_fx.h"

#include <cmath>
#include <numbers>

#include "document/param_io.h"

namespace {
const bool registered = ConstructorRegistry().Register<DS_WavesFX>(u"DS_WavesFX");
}  // namespace

DS_WavesFX::DS_WavesFX() {
  SetBrushDefaults(*this, 77, 25, 1.0f);
  params::BindFunction(controls, angle, this, &DS_WavesFX::UpdateDirection);
  params::BindFunction(controls, oppositeWaves, this, &DS_WavesFX::UpdateDirection);
  UpdateDirection();
}

void DS_WavesFX::UpdateDirection() {
  // Subtracting from 360 reverses the sense of rotation: 90 degrees becomes 270, which gives the
  // direction (0, -1). The 64-bit type keeps the subtraction from overflowing for large negative
  // angles.
  const std::int64_t degrees = 360 - static_cast<std::int64_t>(static_cast<std::int32_t>(angle.value));
  const float theta = static_cast<float>(degrees) * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(theta), s = std::sin(theta);
  direction = {c, s, 0, 0};
  // With the flag set the second direction is the exact reverse of the first; otherwise it is
  // perpendicular, (1, 0) for an angle of 90.
  directionN = oppositeWaves.value != 0 ? core::Vec4{-c, -s, 0, 0} : core::Vec4{-s, c, 0, 0};
}

void DS_WavesFX::DeriveAfterCopy() {
  DS_FX_Constructor::DeriveAfterCopy();
  UpdateDirection();
}

void DS_WavesFX::Transfer(FieldIO& io) {
  Header(io, wavesHeader);
  params::UInt32Set(io, "amplitude", amplitude);
  params::UInt32Set(io, "wavelength", wavelength);
  params::UInt32Direct(io, "angle", angle);
  params::ULongDirect(io, "oppositeWaves", oppositeWaves);
  DS_FX_Constructor::Transfer(io);
}

double DS_WavesFX::PhasePeriod() const { return WobblePhasePeriod(); }

void DS_WavesFX::Paint(DS_2D_Light& layer) {
  if (gfx::Effect* fx = effect.Get()) {
    const float travel[2] = {-direction.x, -direction.y};
    const float second[2] = {directionN.x, directionN.y};
    fx->SetFloatArray("direction", travel);
    fx->SetFloatArray("direction_n", second);
    fx->SetFloat("frequency", 1.0f / wavelength.derived);
    fx->SetFloat("amplitude", amplitude.derived);
    fx->SetFloat("time", speed.phase * kWobbleTimePerPhase);
  }
  ApplyBrush(*this, layer);
}
