/*
 * Turns copyRect's pixel offset and the two shift flags into the effect's "offset", then leaves
 * the drawing to ApplyBrush.
 */
#include "brushes/background_copy.h"

#include <algorithm>

#include "document/param_io.h"
#include "layers/layer_2d.h"

namespace {
// Run for its side effect at program start: it enters the class in the constructor registry under
// this name.
const bool registered = ConstructorRegistry().Register<DS_BackgroundCopy>(u"DS_BackgroundCopy");

float PictureFraction(std::int32_t pixels, std::uint32_t size) {
  if (size == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(pixels) / static_cast<double>(size));
}
}  // namespace

DS_BackgroundCopy::DS_BackgroundCopy() { SetBrushDefaults(*this, 75, 0, 1.0f); }

void DS_BackgroundCopy::Transfer(FieldIO& io) {
  Header(io, copyHeader);
  params::RectangleDirect(io, "copyRect", copyRect);
  params::ULongDirect(io, "shiftY", shiftY);
  params::ULongDirect(io, "shiftX", shiftX);
  DS_FX_Constructor::Transfer(io);
}

std::array<float, 2> BackgroundCopyOffset(std::int32_t x, std::int32_t y, std::uint32_t width,
                                          std::uint32_t height, bool shift_x, bool shift_y) {
  // For example, x = 64 on a picture 256 wide gives u = 0.25, and 1.25 with shift_x set.
  float u = PictureFraction(x, width), v = PictureFraction(y, height);
  if (shift_y) v = v + 1.0f;
  if (shift_x) u = u + 1.0f;
  return {u, v};
}

void DS_BackgroundCopy::Paint(DS_2D_Light& layer) {
  if (gfx::Effect* fx = effect.Get()) {
    // A negative side is raised to 0 before the cast, which would otherwise make it a huge
    // unsigned size.
    const auto offset = BackgroundCopyOffset(copyRect.extra1.value, copyRect.extra2.value,
                                             static_cast<std::uint32_t>(std::max(layer.ImageWidth(), 0)),
                                             static_cast<std::uint32_t>(std::max(layer.ImageHeight(), 0)),
                                             shiftX.value != 0, shiftY.value != 0);
    // Has to be set before ApplyBrush, which draws with it.
    fx->SetFloatArray("offset", offset);
  }
  ApplyBrush(*this, layer);
}
