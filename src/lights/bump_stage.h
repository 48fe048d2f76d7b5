#pragma once
// What the bump-mapped layers (the glass ball, the lake) share: the vertex
// of their quads, a position and two texture coordinate sets (the first for
// the bump map on stage 0, the second for the picture on stage 1), and the
// setting of stage 0's bump matrix.

#include <bit>
#include <cstdint>

#include "gfx/device.h"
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

namespace lights {

constexpr std::uint32_t Value(auto e) { return static_cast<std::uint32_t>(e); }

// Stage 0's bump environment matrix, element 00, 01, 10 and 11.
inline void SetBumpMatrix(gfx::Device& device, float m00, float m01, float m10, float m11) {
  using gfx::TextureStageState;
  device.SetTextureStageState(0, TextureStageState::BumpEnvMat00, std::bit_cast<std::uint32_t>(m00));
  device.SetTextureStageState(0, TextureStageState::BumpEnvMat01, std::bit_cast<std::uint32_t>(m01));
  device.SetTextureStageState(0, TextureStageState::BumpEnvMat10, std::bit_cast<std::uint32_t>(m10));
  device.SetTextureStageState(0, TextureStageState::BumpEnvMat11, std::bit_cast<std::uint32_t>(m11));
}

}  // namespace lights
