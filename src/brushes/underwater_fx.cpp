#include "brushes/underwater_fx.h"

#include "document/field_io.h"
#include "document/param_io.h"

DS_UnderwaterFX::DS_UnderwaterFX() { SetBrushDefaults(*this, 88, 25, 1.0f); }

void DS_UnderwaterFX::Transfer(FieldIO& io) {
  Header(io, underwaterHeader);
  params::UInt32Set(io, "amplitude", amplitude);
  params::UInt32Set(io, "wavelength", wavelength);
  DS_FX_Constructor::Transfer(io);
}
