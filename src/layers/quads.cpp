/*
 * Computes rectangles by value and keeps no state; the back-buffer size is read from the current
 * scene at each call, so a result goes stale when that size changes.
 */
#include "layers/quads.h"

#include "core/scene_context.h"

namespace layers {

core::QuadSpec FitSpec(float image_width, float image_height, float area_width, float area_height) {
  const float area_aspect = area_height / area_width;
  const float image_aspect = image_height / image_width;
  float left = 0, top = 0, width = area_width, height = area_height;
  // An 800 x 600 picture in a 1920 x 1080 area compares 0.5625 with 0.75, giving width 1440 and
  // left 240. Equal aspects take the other branch and fill the area with top 0.
  if (area_aspect < image_aspect) {
    // Relatively taller than the area: full height, centred across.
    width = area_height / image_aspect;
    left = (area_width - width) / 2;
  } else {
    height = area_width * image_aspect;
    top = (area_height - height) / 2;
  }
  return core::QuadSpec::Rectangle(left, top, left + width, top + height);
}

core::QuadSpec ScaleSpecToBackBuffer(const core::QuadSpec& spec, float area_width, float area_height) {
  const core::UnitScreen& screen = core::CurrentScene().Screen();
  const float sx = static_cast<float>(screen.backBufferWidth) / area_width;
  const float sy = static_cast<float>(screen.backBufferHeight) / area_height;
  // Works on a copy and scales only x and y; depth and texture coordinates pass through.
  core::QuadSpec scaled = spec;
  for (core::QuadVertex& v : scaled.vertex) {
    v.x *= sx;
    v.y *= sy;
  }
  return scaled;
}

core::QuadSpec FullScreenSpec() {
  const core::UnitScreen& screen = core::CurrentScene().Screen();
  return core::QuadSpec::Rectangle(0, 0, static_cast<float>(screen.backBufferWidth),
                             static_cast<float>(screen.backBufferHeight));
}

}  // namespace layers
