#pragma once
// The background copy brush: the masked area shows the picture from a
// shifted place.

#include <array>
#include <cstdint>

#include "brushes/fx_constructor.h"
#include "params/media_rectangle.h"

// "offset" in picture units for a pixel offset (x, y) on a picture of
// width x height pixels, each shift flag adding one whole picture. A picture
// without width (or height) gives no offset across (or down) instead of a
// division by zero.
std::array<float, 2> BackgroundCopyOffset(std::int32_t x, std::int32_t y, std::uint32_t width,
                                          std::uint32_t height, bool shift_x, bool shift_y);

class DS_BackgroundCopy : public DS_FX_Constructor {
 public:
  DS_BackgroundCopy();
  void Transfer(FieldIO& io) override;
  // "offset" from copyRect's pixel offset and the shift flags, then
  // ApplyBrush.
  void Paint(DS_2D_Light& layer) override;
  // "Main" blends by the mask's coverage.
  bool MainKeepsUnmaskedPixels() const override { return true; }

  ClassHeader copyHeader{u"DS_BackgroundCopy", 1};
  // extra1, extra2: the offset in picture pixels; the edges are carried
  // along unused.
  params::MediaRectangle copyRect;
  params::MediaParamT<std::int32_t> shiftY{0};
  params::MediaParamT<std::int32_t> shiftX{0};
};
