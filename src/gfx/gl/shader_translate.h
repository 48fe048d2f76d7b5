#pragma once
// Direct3D shader bytecode (vs_1_1, vs_2_0, vs_3_0, ps_1_1 to ps_1_4,
// ps_2_0, ps_3_0) as GLSL 3.30 for the OpenGL device. Plain C++ without
// OpenGL calls. Shader model 3 goes as far as the earlier models do: its
// dynamic flow control, predicates, texture reads with levels or
// gradients, vPos and vFace, and subroutines in pixel shaders are
// refused.
//
// Bytecode may come from scene documents (inside compiled effects): it is
// read by shader_bytecode.h within the given length, and anything this
// translator does not know (an opcode, a register type or number, a missing
// end token) is refused rather than guessed.
//
// How the translated shaders meet the rest of the device:
// - vertex inputs are at the locations of VertexInput (translate.h), by the
//   usage their dcl names;
// - vertex outputs and pixel inputs are v_diffuse, v_specular and v_tex0 to
//   v_tex7, as the fixed-function shaders name them, so a translated shader
//   links with a generated one on the other side (the colours smooth or
//   flat, see ShaderText) and v_fog, which pixel shaders read only when
//   they apply fog (ShaderText);
// - constants are the uniform arrays vc[256] (vertex) and pc[32] (pixel;
//   pc[224] for ps_3_0), vi[16] / vb[16] (pi / pb in pixel shaders) for
//   the int and bool constants of flow control;
//   `def` values are written into the code and take the place of the
//   registers they define;
// - samplers are the uniforms s0 to s15 (unit n for sampler n);
// - the vertex shader applies the device's conventions to oPos with
//   u_screen, as the fixed-function vertex shader does; the pixel shader
//   ends with the alpha test of u_alpha_func / u_alpha_ref.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gfx::gl {

constexpr int kVertexConstants = 256;
constexpr int kPixelConstants = 32;   // ps_2_0
constexpr int kPixelConstants3 = 224;  // ps_3_0
constexpr int kShaderSamplers = 16;
constexpr int kIntConstants = 16;   // i0 to i15: vi[16] / pi[16] (ivec4)
constexpr int kBoolConstants = 16;  // b0 to b15: vb[16] / pb[16] (int, zero is false)

enum class SamplerKind : std::uint8_t { None, Tex2D, Cube, Volume };

struct TranslatedShader {
  bool pixel = false;
  int major = 0, minor = 0;
  std::string glsl;
  // Vertex shaders: the VertexInput locations they read (bit per location).
  std::uint32_t attributes = 0;
  // Pixel shaders: the coordinate sets (v_texN) they read.
  std::uint32_t tex_inputs = 0;
  SamplerKind samplers[kShaderSamplers] = {};
};

// Translates a whole shader: version token to end token. False (with the
// reason in `why`) for anything outside what the translator supports.
bool TranslateShader(std::span<const std::uint8_t> bytecode, TranslatedShader* out, std::string* why = nullptr);

// The GLSL of a translated shader with the diffuse and specular colours
// interpolated smoothly (as `glsl` has them) or flat (the first vertex of a
// primitive colours all of it, as flat shading does), and for pixel shaders
// with or without fog (`glsl` has none: the fog code costs every pixel).
std::string ShaderText(const TranslatedShader& shader, bool flat_colours, bool fog);

// Fog, as the pixel side of every program applies it to its colour: the
// fog colour mixed in by a factor from 1 (clear) to 0 (all fog), which is
// the vertex side's v_fog (u_fog_mode 1) or comes from the pixel's depth
// (2 exp, 3 exp2, 4 linear; the depth is z from 0 to 1 or, with
// u_fog.w = 1, the distance from the camera). u_fog holds start, end and
// density. Declares v_fog and the uniforms, and defines vec3 Fog(vec3).
extern const char kFogFragmentGlsl[];

}  // namespace gfx::gl
