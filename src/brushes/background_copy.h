#pragma once
// The background copy brush: the masked area shows the picture from a
// shifted place.

#include "brushes/fx_constructor.h"
#include "params/media_rectangle.h"

class DS_BackgroundCopy : public DS_FX_Constructor {
 public:
  DS_BackgroundCopy();
  void Transfer(FieldIO& io) override;

  ClassHeader copyHeader{u"DS_BackgroundCopy", 1};
  // extra1, extra2: the offset in picture pixels; the edges are carried
  // along unused.
  params::MediaRectangle copyRect;
  params::MediaParamT<std::int32_t> shiftY{0};
  params::MediaParamT<std::int32_t> shiftX{0};
};
