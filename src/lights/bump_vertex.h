#pragma once
// The vertex of the bump-mapped layers' quads: a position and two texture
// coordinate sets, the first for the bump map on stage 0 and the second
// for the picture on stage 1.

#include <cstdint>

#include "gfx/types.h"

namespace DX_V {

struct PT2 {
  static constexpr std::uint32_t kFvf = gfx::Fvf::XYZ | gfx::Fvf::Tex2;
  float x, y, z;
  float u0, v0;  // bump map
  float u1, v1;  // picture
};
static_assert(sizeof(PT2) == 28);

}  // namespace DX_V
