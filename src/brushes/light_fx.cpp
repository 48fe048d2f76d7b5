/*
 * Turns the clock's phase into a blink factor, scales it by the stored amount and hands the
 * product to the effect before the common draw. LightBlink and PhasePeriod split the modes at the
 * same value and must change together, because the base clock folds the phase by that period.
 */
#include "brushes/light_fx.h"

#include <cmath>
#include <numbers>

#include "document/param_io.h"

namespace {
const bool registered = ConstructorRegistry().Register<DS_LightFX>(u"DS_LightFX");
}  // namespace

DS_LightFX::DS_LightFX() { SetBrushDefaults(*this, 76, 40, 1.0f); }

void DS_LightFX::Transfer(FieldIO& io) {
  Header(io, lightHeader);
  params::UInt32Set(io, "amount", amount);
  params::ULongDirect(io, "blinkMode", blinkMode);
  DS_FX_Constructor::Transfer(io);
}

float LightBlink(float phase, std::int32_t mode) {
  if (mode >= 2) {
    const auto noise = static_cast<float>(FractalNoise(static_cast<double>(phase) * 10.0, 75.0, 0.5, 2));
    return static_cast<float>((noise + 1.0f) * 0.5f);
  }
  const auto angle = static_cast<float>(phase * 0.2);
  const auto sine = static_cast<float>(std::sin(angle));
  const auto w = static_cast<float>((sine + 1.0f) * 0.5f);
  // The comparison is strict: at phase 0 the sine is 0 and w is exactly 0.5, so the on/off blink
  // starts dark.
  if (mode == 1) return w > 0.5f ? 1.0f : 0.0f;
  return w;
}

double DS_LightFX::PhasePeriod() const {
  return blinkMode.value >= 2 ? 7.5 * 4096.0 : 10.0 * std::numbers::pi;
}

void DS_LightFX::Paint(DS_2D_Light& layer) {
  if (effect) effect->SetFloat("multiplier", amount.derived * LightBlink(speed.phase, blinkMode.value));
  ApplyBrush(*this, layer);
}
