/*
 * Computes the wobble's frequency, amplitude and time afresh from the settings and the clock phase
 * on each Paint, then ends in the common draw. It keeps no run-time state beyond the base's, so
 * cloning needs no extra copying here.
 */
#include "brushes/underwater_fx.h"

#include <algorithm>
#include <numbers>

#include "document/field_io.h"
#include "document/param_io.h"
#include "layers/layer_2d.h"

DS_UnderwaterFX::DS_UnderwaterFX() { SetBrushDefaults(*this, 88, 25, 1.0f); }

void DS_UnderwaterFX::Transfer(FieldIO& io) {
  Header(io, underwaterHeader);
  params::UInt32Set(io, "amplitude", amplitude);
  params::UInt32Set(io, "wavelength", wavelength);
  DS_FX_Constructor::Transfer(io);
}

// About 78.54 phase units: multiplied by 0.08 they advance the effect's time by one full turn, so
// folding the phase there leaves no visible jump.
double WobblePhasePeriod() { return 2.0 * std::numbers::pi / static_cast<double>(kWobbleTimePerPhase); }

double DS_UnderwaterFX::PhasePeriod() const { return WobblePhasePeriod(); }

UnderwaterValues ComputeUnderwaterValues(std::uint32_t width, std::uint32_t height, float wavelength,
                                         float amplitude, float phase) {
  UnderwaterValues v;
  const float aspect = BrushAspect(width, height);
  // The wavelength's offset keeps its derived value above 0.
  const float f = 1.0f / wavelength;
  // The default wavelength setting 50 derives to 50 * 0.002 + 0.001 = 0.101, so f is about 9.9; a
  // 1600 x 800 picture gets about (19.8, 9.9).
  v.frequency = {f * aspect, f};
  v.amplitude = amplitude;
  v.time = phase * kWobbleTimePerPhase;
  return v;
}

void DS_UnderwaterFX::Paint(DS_2D_Light& layer) {
  if (gfx::Effect* fx = effect.Get()) {
    const UnderwaterValues v = ComputeUnderwaterValues(static_cast<std::uint32_t>(std::max(layer.ImageWidth(), 0)),
                                                       static_cast<std::uint32_t>(std::max(layer.ImageHeight(), 0)),
                                                       wavelength.derived, amplitude.derived, speed.phase);
    fx->SetFloatArray("frequency", v.frequency);
    fx->SetFloat("amplitude", v.amplitude);
    fx->SetFloat("time", v.time);
  }
  ApplyBrush(*this, layer);
}
