#pragma once
// The pattern brushes: a picture pattern tiled into the masked picture.
// DS_PatternBrushC behaves the same; its record wraps a whole
// DS_PatternBrush level.

#include "brushes/fx_constructor.h"

class DS_PatternBrush : public DS_FX_Constructor {
 public:
  DS_PatternBrush();
  void Transfer(FieldIO& io) override;

  ClassHeader patternHeader{u"DS_PatternBrush", 1};
  DS_ImageFileLink patternImage;
  params::MediaParamT<std::int32_t> flipVertical{0};
  params::MediaParamT<std::int32_t> flipHorizontal{0};
  params::MediaParamT<std::uint32_t> angle{0};  // degrees
  params::UINTSclaleTo<float> patternScale{100, 0.01f, 0.0f};
  params::UINTSclaleTo<float> offsetX{0, -0.01f, 0.0f};
  params::UINTSclaleTo<float> offsetY{0, 0.01f, 0.0f};
};

class DS_PatternBrushC : public DS_PatternBrush {
 public:
  DS_PatternBrushC();
  void Transfer(FieldIO& io) override;

  ClassHeader patternCHeader{u"DS_PatternBrushC", 1};
};
