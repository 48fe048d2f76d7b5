#include "brushes/underwater_fx.h"

#include "document/archive.h"
#include "document/field_io.h"
#include "document/param_io.h"

DS_UnderwaterFX::DS_UnderwaterFX() { SetBrushDefaults(*this, 88, 25, 1.0f); }

void DS_UnderwaterFX::Transfer(FieldIO& io) {
  Header(io, underwaterHeader);
  params::UInt32Set(io, "amplitude", amplitude);
  params::UInt32Set(io, "wavelength", wavelength);
  DS_FX_Constructor::Transfer(io);
}

void DS_UnderwaterFX::CopySettingsFrom(DS_UnderwaterFX& other) {
  DS_IOF_W written;
  other.WriteTo(written);
  ResourceBuffer buffer(written.bytes());
  DS_IOF_R<ResourceBuffer> archive(&buffer);
  FieldReader reader(archive);
  Transfer(reader);
}
