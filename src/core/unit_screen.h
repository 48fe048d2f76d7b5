#pragma once
// What one screen's layers publish for everybody else: where the slide's
// background picture lies on the back buffer (ScreenMapping) and the
// matrices that map picture pixels to the screen (LayerCamera), together
// with the size of the screen's back buffer.
//
// Every device unit has its own UnitScreen, part of the unit's scene context
// (core/scene_context.h): two screens of different sizes must not draw with
// each other's camera. A layer's Layout computes a ScreenPlacement and
// returns it; the slide show publishes the shown slide's placement in the
// unit's screen, where parameters and objects read it to turn layout
// coordinates into picture pixels and to learn the view size W x H that
// every object placement uses.

#include <cstdint>

#include "core/math.h"

namespace core {

// Four-vertex screen rectangles. A QuadSpec holds x, y, z, u, v for each
// vertex in triangle-strip order. A rectangle from (left, top) to (right,
// bottom) puts vertex 0 at (left, bottom), vertex 1 at (left, top), vertex 2
// at (right, bottom) and vertex 3 at (right, top); y grows downwards.
struct QuadVertex {
  float x = 0, y = 0, z = 1, u = 0, v = 0;
};

struct QuadSpec {
  // The default quad: positions 0, z = 1, texture coordinates
  // (0, 1), (0, 0), (1, 1), (1, 0).
  QuadVertex vertex[4] = {{0, 0, 1, 0, 1}, {0, 0, 1, 0, 0}, {0, 0, 1, 1, 1}, {0, 0, 1, 1, 0}};

  float Left() const { return vertex[0].x; }
  float Top() const { return vertex[1].y; }
  float Right() const { return vertex[3].x; }
  float Bottom() const { return vertex[2].y; }

  // The rectangle (left, top)-(right, bottom) with the default z and texture
  // coordinates.
  static QuadSpec Rectangle(float left, float top, float right, float bottom) {
    QuadSpec s;
    s.vertex[0].x = left, s.vertex[0].y = bottom;
    s.vertex[1].x = left, s.vertex[1].y = top;
    s.vertex[2].x = right, s.vertex[2].y = bottom;
    s.vertex[3].x = right, s.vertex[3].y = top;
    return s;
  }
};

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

struct LayerCamera {
  // Picture pixels to layout coordinates; identity before the first layout.
  Matrix imageWorld = Identity();
  // The world of things placed directly in layout coordinates: identity
  // once a layout ran (zero before, as view and projection).
  Matrix plainWorld;
  Matrix view;
  Matrix projection;
};

// What a layout computes: the mapping and the camera together.
struct ScreenPlacement {
  ScreenMapping mapping;
  LayerCamera camera;
};

struct UnitScreen {
  // The back buffer of the unit's device, as the host describes it.
  std::uint32_t backBufferWidth = 0;
  std::uint32_t backBufferHeight = 0;
  ScreenMapping mapping{};
  LayerCamera camera{};

  // Publishes a placement as the screen's mapping and camera.
  void Show(const ScreenPlacement& placement) {
    mapping = placement.mapping;
    camera = placement.camera;
  }
};

}  // namespace core
