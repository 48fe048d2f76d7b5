#pragma once
// The state table of compiled effect data: every state a pass or a sampler
// sets is named by an operation number. Operations 0 to 0x66 are render
// states, 0x67 to 0x78 texture-stage states, 0x7B to 0x7E transforms, 0x7F
// to 0x83 the material, 0x84 to 0x91 lights, 0x92 and 0x93 the shaders,
// 0xA4 a texture and 0xA5 to 0xB1 sampler states (the operation less 0xA4
// is the sampler state); the rest (shader constants by state, the vertex
// format) up to kEffectStateCount have no device state of their own.

#include <cstdint>
#include <iterator>

#include "gfx/types.h"

namespace gfx::effect_op {

// The render state of each operation from 0.
inline constexpr std::uint16_t kRenderStates[] = {
    7,   8,   9,   14,  15,  16,  19,  20,  22,  23,  24,  25,  26,  27,  28,  29,  34,  35,  36,  37,  38,
    48,  52,  53,  54,  55,  56,  57,  58,  59,  60,  128, 129, 130, 131, 132, 133, 134, 135, 198, 199, 200,
    201, 202, 203, 204, 205, 136, 137, 139, 140, 141, 142, 143, 145, 146, 147, 148, 151, 152, 154, 155, 166,
    156, 157, 158, 159, 160, 161, 162, 163, 165, 167, 168, 170, 171, 172, 173, 174, 175, 176, 178, 179, 180,
    181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 206, 207, 208, 209};
constexpr std::uint32_t kFirstStage = 0x67;
static_assert(std::size(kRenderStates) == kFirstStage);
// The texture-stage state of each operation from kFirstStage.
inline constexpr std::uint8_t kStageStates[] = {1, 26, 2, 3, 4, 27, 5, 6, 28, 7, 8, 9, 10, 11, 22, 23, 24, 32};
constexpr std::uint32_t kFirstTransform = 0x7B;  // projection, view, world, texture[index]
constexpr std::uint32_t kLastTransform = 0x7E;
constexpr std::uint32_t kFirstMaterial = 0x7F;  // diffuse, ambient, specular, emissive, power
constexpr std::uint32_t kLastMaterial = 0x83;
constexpr std::uint32_t kFirstLight = 0x84;  // type, diffuse, specular, ambient, position, direction,
constexpr std::uint32_t kLastLight = 0x90;   // range, falloff, attenuation 0 to 2, theta, phi
constexpr std::uint32_t kLightEnable = 0x91;
constexpr std::uint32_t kVertexShader = 0x92;
constexpr std::uint32_t kPixelShader = 0x93;
constexpr std::uint32_t kTexture = 0xA4;
constexpr std::uint32_t kLastSampler = 0xB1;
constexpr std::uint32_t kEffectStateCount = 0xB3;

// The operation of a render, texture-stage or sampler state; a state the
// table does not hold does not compile.
consteval std::uint32_t RenderOp(std::uint32_t render_state) {
  for (std::uint32_t op = 0; op < std::size(kRenderStates); ++op)
    if (kRenderStates[op] == render_state) return op;
  throw "not a render state of the effect format";
}
consteval std::uint32_t RenderOp(RenderState state) { return RenderOp(static_cast<std::uint32_t>(state)); }
consteval std::uint32_t StageOp(TextureStageState state) {
  for (std::uint32_t i = 0; i < std::size(kStageStates); ++i)
    if (kStageStates[i] == static_cast<std::uint32_t>(state)) return kFirstStage + i;
  throw "not a texture-stage state of the effect format";
}
constexpr std::uint32_t SamplerOp(SamplerState state) { return kTexture + static_cast<std::uint32_t>(state); }

}  // namespace gfx::effect_op
