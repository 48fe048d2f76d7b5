#pragma once
// The underwater brush: a wobbling distortion, as if seen through water. It
// is not registered: only the underwater layer holds one.

#include <array>
#include <cstdint>

#include "brushes/fx_constructor.h"

// What the underwater brush hands its effect each frame.
struct UnderwaterValues {
  std::array<float, 2> frequency{};
  float amplitude = 0;
  float time = 0;
};

// The values for a picture of width x height pixels, the derived wavelength
// and amplitude and the clock phase p: "frequency" = (f x aspect, f) with f
// = 1 / wavelength (so the wobble is as wide as it is high on the picture),
// "time" = 0.08 p.
UnderwaterValues ComputeUnderwaterValues(std::uint32_t width, std::uint32_t height, float wavelength,
                                         float amplitude, float phase);

class DS_UnderwaterFX : public DS_FX_Constructor {
 public:
  DS_UnderwaterFX();
  void Transfer(FieldIO& io) override;
  // "frequency", "amplitude", "time", then ApplyBrush.
  void Paint(DS_2D_Light& layer) override;
  // The effect's wobble repeats when its time has grown by 2 pi.
  double PhasePeriod() const override;

  ClassHeader underwaterHeader{u"DS_UnderwaterFX", 1};
  params::UINTSclaleTo<float> amplitude{50, 0.000125f, 0.0f};
  params::UINTSclaleTo<float> wavelength{50, 0.002f, 0.001f};
};

// The phase factor of the time that the waves and underwater effects take.
constexpr float kWobbleTimePerPhase = 0.08f;
// The phase after which an effect whose time enters only as whole
// multiples of its angle repeats: 2 pi / 0.08.
double WobblePhasePeriod();
