#pragma once
// Four-vertex screen rectangles: a plain description (QuadSpec) and the
// functions that place it, fill quad meshes from it and recolour them.
//
// A QuadSpec holds x, y, z, u, v for each vertex in triangle-strip order. A
// rectangle from (left, top) to (right, bottom) puts vertex 0 at (left,
// bottom), vertex 1 at (left, top), vertex 2 at (right, bottom) and vertex 3
// at (right, top); y grows downwards.

#include <cstdint>

namespace layers {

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

// The picture of image_width x image_height fitted into the area: it keeps
// its aspect, fills the area in one direction and is centred in the other.
QuadSpec FitSpec(float image_width, float image_height, float area_width, float area_height);

// Every x times back-buffer width / area width, every y times back-buffer
// height / area height (the current unit's back buffer).
QuadSpec ScaleSpecToBackBuffer(const QuadSpec& spec, float area_width, float area_height);

// The whole back buffer of the current unit.
QuadSpec FullScreenSpec();

}  // namespace layers
