#include "layers/layer_2d.h"

namespace {
const bool registered = LightRegistry().Register<DS_2D_Light>(u"DS_2D_Light");
}  // namespace

ClassRegistry<DS_2D_Light>& LightRegistry() {
  static ClassRegistry<DS_2D_Light> registry("LightRegistry");
  return registry;
}

DS_2D_Light::DS_2D_Light() = default;
DS_2D_Light::~DS_2D_Light() = default;

void DS_2D_Light::Transfer(FieldIO& io) {
  Header(io, layerHeader);
  if (layerHeader.version > 1) image.Transfer(io, "image");
}
