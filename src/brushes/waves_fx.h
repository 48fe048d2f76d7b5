#pragma once
// The waves brush: waves run across the masked picture.

#include "brushes/fx_constructor.h"
#include "brushes/underwater_fx.h"
#include "core/math.h"
#include "params/function_controls.h"

class DS_WavesFX : public DS_FX_Constructor {
 public:
  DS_WavesFX();
  void Transfer(FieldIO& io) override;
  // The angle and the opposite flag are stored without notification: a copy
  // derives both directions afresh.
  void DeriveAfterCopy() override;

  // The direction of travel and the second direction from angle and
  // oppositeWaves.
  void UpdateDirection();

  // "direction" (the negated direction of travel), "direction_n",
  // "frequency" = 1 / wavelength, "amplitude", "time" = 0.08 p, then
  // ApplyBrush.
  void Paint(DS_2D_Light& layer) override;
  // "Main" blends by the mask's coverage.
  bool MainKeepsUnmaskedPixels() const override { return true; }
  // The waves repeat when their time has grown by 2 pi.
  double PhasePeriod() const override;

  ClassHeader wavesHeader{u"DS_WavesFX", 1};
  params::UINTSclaleTo<float> amplitude{50, 0.00025f, 0.0f};
  params::UINTSclaleTo<float> wavelength{50, 0.0005f, 0.001f};
  params::MediaParamT<std::uint32_t> angle{0};  // direction of travel, degrees
  params::MediaParamT<std::int32_t> oppositeWaves{0};

  core::Vec4 direction;
  core::Vec4 directionN;

 private:
  params::ControlList controls;
};
