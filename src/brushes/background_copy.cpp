#include "brushes/background_copy.h"

#include "document/param_io.h"

namespace {
const bool registered = ConstructorRegistry().Register<DS_BackgroundCopy>(u"DS_BackgroundCopy");
}  // namespace

DS_BackgroundCopy::DS_BackgroundCopy() { SetBrushDefaults(*this, 75, 0, 1.0f); }

void DS_BackgroundCopy::Transfer(FieldIO& io) {
  Header(io, copyHeader);
  params::RectangleDirect(io, "copyRect", copyRect);
  params::ULongDirect(io, "shiftY", shiftY);
  params::ULongDirect(io, "shiftX", shiftX);
  DS_FX_Constructor::Transfer(io);
}
