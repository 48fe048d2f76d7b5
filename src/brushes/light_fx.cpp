#include "brushes/light_fx.h"

#include "document/registry.h"
#include "params/param_io.h"

namespace {
const bool registered = Register(ConstructorRegistry(), u"DS_LightFX", IOF_Virtual_ReaderT<DS_LightFX>::entry);
}  // namespace

DS_LightFX::DS_LightFX() { SetBrushDefaults(*this, 76, 40, 1.0f); }

void DS_LightFX::Transfer(FieldIO& io) {
  Header(io, lightHeader);
  params::UInt32Set(io, "amount", amount);
  params::ULongDirect(io, "blinkMode", blinkMode);
  DS_FX_Constructor::Transfer(io);
}
