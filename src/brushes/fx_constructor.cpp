#include "brushes/fx_constructor.h"

#include "core/guid.h"
#include "document/param_io.h"

DS_FX_Constructor::DS_FX_Constructor() : maskId(core::NewGuidText()) {}

void DS_FX_Constructor::Transfer(FieldIO& io) {
  Header(io, fxHeader);
  params::UInt32Set(io, "speed", speed);
  params::ULongDirect(io, "useBackground", useBackground);
  io.String("maskId", maskId);
  io.String("maskLabel", maskLabel);
  io.Byte("maskFlag", maskFlag);
  effectLink.Transfer(io, "effectLink");
  DS_ABObj_Constructor::Transfer(io);
}

void SetBrushDefaults(DS_FX_Constructor& brush, std::int64_t effect_resource, std::uint32_t speed_setting,
                      float speed_scale) {
  brush.effectLink.key = ResourceKey::FromLibrary(u"shared_assets.dll", effect_resource);
  brush.speed.SetScale(speed_scale, 0.0f);
  brush.speed.SetValue(speed_setting);
}
