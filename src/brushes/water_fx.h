#pragma once
// The water brush: the masked picture turns into moving water.

#include "brushes/fx_constructor.h"
#include "core/math.h"
#include "params/function_controls.h"

class DS_WaterFX : public DS_FX_Constructor {
 public:
  DS_WaterFX();
  void Transfer(FieldIO& io) override;
  // The angle is stored without notification: a copy derives its direction
  // afresh.
  void DeriveAfterCopy() override;

  // The unit vector of angle: (cos angle, sin angle, 0, 0).
  void UpdateDirection();

  ClassHeader waterHeader{u"DS_WaterFX", 1};
  params::UINTSclaleTo<float> shapeFactor{20, 0.0001f, 0.0f};
  params::UINTSclaleTo<float> bumpAmplitude{20, 0.001f, 0.0f};
  params::UINTSclaleTo<float> drift{20, 0.00025f, 0.0f};
  params::UINTSclaleTo<float> wavelength{20, 0.0005f, 0.001f};
  params::MediaParamT<std::uint32_t> angle{40};  // direction of the water, degrees
  params::UINTSclaleTo<float> shadows{0, 0.01f, 0.0f};
  params::UINTSclaleTo<float> lightHeight{0, 0.1f, 0.0f};
  params::MediaColor color{0xFFFFFF};  // COLORREF: the low byte is red
  DS_ImageFileLink bumpImage{ResourceKey::FromLibrary(u"shared_assets.dll", 89)};

  core::Vec4 direction;

 private:
  params::ControlList controls;
};
