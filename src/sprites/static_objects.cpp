#include "sprites/static_objects.h"

#include "core/scene_context.h"
#include "document/param_io.h"

namespace {
const bool stat_registered = ConstructorRegistry().Register<DS_StatObjConstructor>(u"DS_StatObjConstructor");
const bool flower_registered = ConstructorRegistry().Register<DS_FlowerConstructor>(u"DS_FlowerConstructor");
const bool discharge_registered = ConstructorRegistry().Register<DS_DischargeConstructor>(u"DS_DischargeConstructor");
}  // namespace

DS_StatObjConstructor::DS_StatObjConstructor() {
  // The centre defaults to the middle of the view size of the moment.
  const core::ScreenMapping& m = core::CurrentScene().Screen().mapping;
  placement.extra1.value = m.imageWidth / 2;
  placement.extra2.value = m.imageHeight / 2;
}

void DS_StatObjConstructor::Transfer(FieldIO& io) {
  Header(io, statObjHeader);
  params::RectangleDirect(io, "placement", placement);
  params::UInt32Direct(io, "rotation", rotation);
  // Older files kept the mirror flags at this level; a base level of
  // version 5 or later read afterwards replaces them.
  if (statObjHeader.version < 2) {
    params::ULongDirect(io, "flipVertical", flipVertical);
    params::ULongDirect(io, "flipHorizontal", flipHorizontal);
  }
  DS_BaseSpriteProp::Transfer(io);
}

DS_FlowerConstructor::DS_FlowerConstructor() = default;

void DS_FlowerConstructor::Transfer(FieldIO& io) {
  Header(io, flowerHeader);
  io.Float("swayAmplitude", swayAmplitude);
  DS_StatObjConstructor::Transfer(io);
}

DS_DischargeConstructor::DS_DischargeConstructor() = default;

void DS_DischargeConstructor::Transfer(FieldIO& io) {
  Header(io, dischargeHeader);
  DS_StatObjConstructor::Transfer(io);
}
