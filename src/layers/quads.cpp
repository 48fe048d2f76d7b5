#include "layers/quads.h"

#include "layers/screen_mapping.h"

namespace layers {

QuadSpec FitSpec(float image_width, float image_height, float area_width, float area_height) {
  const float area_aspect = area_height / area_width;
  const float image_aspect = image_height / image_width;
  float left = 0, top = 0, width = area_width, height = area_height;
  if (area_aspect < image_aspect) {
    // Relatively taller than the area: full height, centred across.
    width = area_height / image_aspect;
    left = (area_width - width) / 2;
  } else {
    height = area_width * image_aspect;
    top = (area_height - height) / 2;
  }
  return QuadSpec::Rectangle(left, top, left + width, top + height);
}

QuadSpec ScaleSpecToBackBuffer(const QuadSpec& spec, float area_width, float area_height) {
  const UnitScreen& screen = CurrentUnitScreen();
  const float sx = static_cast<float>(screen.backBufferWidth) / area_width;
  const float sy = static_cast<float>(screen.backBufferHeight) / area_height;
  QuadSpec scaled = spec;
  for (QuadVertex& v : scaled.vertex) {
    v.x *= sx;
    v.y *= sy;
  }
  return scaled;
}

QuadSpec FullScreenSpec() {
  const UnitScreen& screen = CurrentUnitScreen();
  return QuadSpec::Rectangle(0, 0, static_cast<float>(screen.backBufferWidth),
                             static_cast<float>(screen.backBufferHeight));
}

}  // namespace layers
