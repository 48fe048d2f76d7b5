#pragma once
// The functions that place four-vertex screen rectangles (core::QuadSpec):
// fitting a picture into an area and scaling to the current unit's back
// buffer.

#include <cstdint>

#include "core/unit_screen.h"

namespace layers {

// The picture of image_width x image_height fitted into the area: it keeps
// its aspect, fills the area in one direction and is centred in the other.
core::QuadSpec FitSpec(float image_width, float image_height, float area_width, float area_height);

// Every x times back-buffer width / area width, every y times back-buffer
// height / area height (the current unit's back buffer).
core::QuadSpec ScaleSpecToBackBuffer(const core::QuadSpec& spec, float area_width, float area_height);

// The whole back buffer of the current unit.
core::QuadSpec FullScreenSpec();

}  // namespace layers
