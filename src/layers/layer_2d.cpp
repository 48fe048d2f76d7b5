#include "layers/layer_2d.h"

#include "document/registry.h"

namespace {
const bool registered =
    Register(LightRegistry(), u"DS_2D_Light", IOF_Virtual_ReaderT_II<DS_2D_Light, DS_2D_Light>::entry);
}  // namespace

DS_2D_Light::DS_2D_Light() = default;
DS_2D_Light::~DS_2D_Light() = default;

void DS_2D_Light::Transfer(FieldIO& io) {
  Header(io, layerHeader);
  if (layerHeader.version > 1) image.Transfer(io, "image");
}
