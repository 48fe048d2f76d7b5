#include "brushes/pattern_brush.h"

#include "document/param_io.h"

namespace {
const bool pattern_registered = ConstructorRegistry().Register<DS_PatternBrush>(u"DS_PatternBrush");
const bool pattern_c_registered = ConstructorRegistry().Register<DS_PatternBrushC>(u"DS_PatternBrushC");
}  // namespace

DS_PatternBrush::DS_PatternBrush() { SetBrushDefaults(*this, 78, 50, 0.02f); }

void DS_PatternBrush::Transfer(FieldIO& io) {
  Header(io, patternHeader);
  patternImage.Transfer(io, "patternImage");
  params::ULongDirect(io, "flipVertical", flipVertical);
  params::ULongDirect(io, "flipHorizontal", flipHorizontal);
  params::UInt32Direct(io, "angle", angle);
  params::UInt32Set(io, "patternScale", patternScale);
  params::UInt32Set(io, "offsetX", offsetX);
  params::UInt32Set(io, "offsetY", offsetY);
  DS_FX_Constructor::Transfer(io);
}

DS_PatternBrushC::DS_PatternBrushC() = default;

void DS_PatternBrushC::Transfer(FieldIO& io) {
  Header(io, patternCHeader);
  DS_PatternBrush::Transfer(io);
}
