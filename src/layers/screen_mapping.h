#pragma once
// Where the slide's background picture lies on the back buffer. The layer's
// Layout writes it; parameters (MediaRectangle::Contains) and objects read
// it to turn layout coordinates into picture pixels and to learn the view
// size W x H that every object placement uses.

#include "layers/quads.h"

namespace layers {

struct ScreenMapping {
  // Back-buffer width / layout width and back-buffer height / layout
  // height; 0 before the first layout.
  float scaleX = 0;
  float scaleY = 0;
  // The picture fitted into the layout area, in back-buffer pixels (the
  // fitted placement also when the layer stretches the picture).
  QuadSpec imageQuad;
  // Size of the background picture in pixels.
  int imageWidth = 0;
  int imageHeight = 0;
};

// The one process-wide mapping, holding the values of the latest layout of
// any layer on any screen.
ScreenMapping& CurrentScreenMapping();

}  // namespace layers
