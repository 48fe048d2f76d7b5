#include "brushes/light_fx.h"

#include "document/param_io.h"

namespace {
const bool registered = ConstructorRegistry().Register<DS_LightFX>(u"DS_LightFX");
}  // namespace

DS_LightFX::DS_LightFX() { SetBrushDefaults(*this, 76, 40, 1.0f); }

void DS_LightFX::Transfer(FieldIO& io) {
  Header(io, lightHeader);
  params::UInt32Set(io, "amount", amount);
  params::ULongDirect(io, "blinkMode", blinkMode);
  DS_FX_Constructor::Transfer(io);
}
