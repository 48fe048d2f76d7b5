#pragma once
// The underwater brush: a wobbling distortion, as if seen through water. It
// is not registered: only the underwater layer holds one.

#include "brushes/fx_constructor.h"

class DS_UnderwaterFX : public DS_FX_Constructor {
 public:
  DS_UnderwaterFX();
  void Transfer(FieldIO& io) override;

  ClassHeader underwaterHeader{u"DS_UnderwaterFX", 1};
  params::UINTSclaleTo<float> amplitude{50, 0.000125f, 0.0f};
  params::UINTSclaleTo<float> wavelength{50, 0.002f, 0.001f};
};
