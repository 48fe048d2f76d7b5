#pragma once
// The light brush: the masked picture blinks.

#include "brushes/fx_constructor.h"

class DS_LightFX : public DS_FX_Constructor {
 public:
  DS_LightFX();
  void Transfer(FieldIO& io) override;

  ClassHeader lightHeader{u"DS_LightFX", 1};
  params::UINTSclaleTo<float> amount{40, 0.01f, 0.0f};  // peak of the multiplier
  // 1: on/off; 2 or more: noise flicker; anything else: smooth.
  params::MediaParamT<std::int32_t> blinkMode{0};
};
