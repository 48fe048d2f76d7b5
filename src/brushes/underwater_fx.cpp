#include "brushes/underwater_fx.h"

#include "params/param_io.h"

DS_UnderwaterFX::DS_UnderwaterFX() { SetBrushDefaults(*this, 88, 25, 1.0f); }

void DS_UnderwaterFX::Transfer(FieldIO& io) {
  Header(io, underwaterHeader);
  params::UInt32Set(io, "amplitude", amplitude);
  params::UInt32Set(io, "wavelength", wavelength);
  DS_FX_Constructor::Transfer(io);
}

void DS_UnderwaterFX::CopySettingsFrom(const DS_UnderwaterFX& other) {
  constructorHeader = other.constructorHeader;
  name = other.name;
  fxHeader = other.fxHeader;
  speed = other.speed;
  useBackground = other.useBackground;
  effectLink = other.effectLink;
  maskScale = other.maskScale;
  maskId = other.maskId;
  maskLabel = other.maskLabel;
  maskFlag = other.maskFlag;
  underwaterHeader = other.underwaterHeader;
  amplitude = other.amplitude;
  wavelength = other.wavelength;
}
