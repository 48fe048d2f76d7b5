#pragma once
// The light brush: the masked picture blinks.

#include "brushes/fx_constructor.h"

// The blink factor w for the clock phase p and the blink mode: mode 1 is
// on/off (1 where the smooth pulse is above one half, else 0), mode 2 and up
// flickers with fractal noise, ((noise + 1) / 2, not clamped), any other mode
// pulses smoothly, (sin(0.2 p) + 1) / 2.
float LightBlink(float phase, std::int32_t mode);

class DS_LightFX : public DS_FX_Constructor {
 public:
  DS_LightFX();
  void Transfer(FieldIO& io) override;
  // "multiplier" = amount x LightBlink, then ApplyBrush.
  void Paint(DS_2D_Light& layer) override;
  // "Main" blends by the mask's coverage.
  bool MainKeepsUnmaskedPixels() const override { return true; }
  // The smooth pulse and the on/off blink repeat after 10 pi phase units.
  // The flicker never repeats; it is folded back after 30720 units (7.5 x
  // 4096, where the noise reaches a whole integer), where one flicker value
  // jumps to another, as flicker does all the time anyway.
  double PhasePeriod() const override;

  ClassHeader lightHeader{u"DS_LightFX", 1};
  params::UINTSclaleTo<float> amount{40, 0.01f, 0.0f};  // peak of the multiplier
  // 1: on/off; 2 or more: noise flicker; anything else: smooth.
  params::MediaParamT<std::int32_t> blinkMode{0};
};
