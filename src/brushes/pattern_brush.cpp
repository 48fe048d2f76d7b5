#include "brushes/pattern_brush.h"

#include "document/registry.h"
#include "params/param_io.h"

namespace {
const bool pattern_registered =
    Register(ConstructorRegistry(), u"DS_PatternBrush", IOF_Virtual_ReaderT<DS_PatternBrush>::entry);
const bool pattern_c_registered =
    Register(ConstructorRegistry(), u"DS_PatternBrushC", IOF_Virtual_ReaderT<DS_PatternBrushC>::entry);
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
