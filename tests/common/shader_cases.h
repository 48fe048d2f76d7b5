#pragma once
// Pixel shader cases that both drawing devices run (the OpenGL device in the
// native tests, Direct3D 9 in the Wine tests) with the same expectations:
// each shader draws over the whole target with stage 0's texture
// kShaderTexel, the vertices' colour kShaderDiffuse and constants c0..c3
// from kShaderConstants (c2 has components beyond the -1..1 that ps_1_x
// keeps); the pixel in the middle is `want` (r, g, b of 255) within 2.

#include <cstdint>

namespace gfx::test {

constexpr std::uint32_t kShaderTexel = 0xFF804020;
constexpr std::uint32_t kShaderDiffuse = 0xFF4080C0;
constexpr float kShaderConstants[] = {0.5f, 0.25f, 1.0f, 1.0f,   0.25f, 0.5f, 0.75f, 1.0f,
                                    -0.5f, 2.0f, 0.0f, 1.0f,   1.0f, 1.0f, 0.0f, 1.0f};

// Shaped like the flame: the vertex shader moves positions by a transposed
// matrix in c4..c7 and makes a second coordinate set from constants; the
// pixel shader reads a "noise" texture on stage 1 and uses it, scaled and
// offset by constants, as the coordinates of a dependent read of stage 0.
constexpr const char* kFlameVertexShader =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_texcoord0 v1\n"
    "m4x4 oPos, v0, c4\n"
    "mov oT0, v1\n"
    "mad oT1.xy, v1, c14, c11\n";
constexpr const char* kFlamePixelShader =
    "ps_1_4\n"
    "texld r1, t1\n"
    "mad r1, r1, c1, c2\n"
    "phase\n"
    "texld r0, r1\n"
    "mul r0, r0, c3\n";

struct ShaderCase {
  const char* code;
  struct Want {
    int r, g, b;
  } want;
};

inline constexpr ShaderCase kPixelShaderCases[] = {
    // ps_2_0
    {"ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, c0\nmov oC0, r0\n", {64, 16, 32}},
    {"ps_2_0\ndcl v0\nmad r0, v0, c0, c1\nmov oC0, r0\n", {96, 159, 255}},
    {"ps_2_0\ndp3 r0, c1, c1\nmov oC0, r0\n", {223, 223, 223}},
    {"ps_2_0\nmov r0, c1.zyxw\nmov oC0, r0\n", {191, 128, 64}},
    {"ps_2_0\nmov r0, c1\nmov r0.x, c0.y\nmov oC0, r0\n", {64, 128, 191}},
    {"ps_2_0\nmov r0, -c2\nmov oC0, r0\n", {128, 0, 0}},
    {"ps_2_0\nabs r0, c2\nmov oC0, r0\n", {128, 255, 0}},
    {"ps_2_0\nmul_sat r1, c2, c2\nsub r0, r1, c1\nmov oC0, r0\n", {0, 128, 0}},
    {"ps_2_0\nmul r1, c2, c2\nsub r0, r1, c1\nmov oC0, r0\n", {0, 255, 0}},
    {"ps_2_0\ncmp r0, c2, c0, c1\nmov oC0, r0\n", {64, 64, 255}},
    {"ps_2_0\nmov r0, c1.w\nrcp r0.y, c2.y\nmov oC0, r0\n", {255, 128, 255}},
    {"ps_2_0\ndef c0, 0.125, 0.5, 0.75, 1\nmov oC0, c0\n", {32, 128, 191}},
    {"ps_2_0\ndcl v0\nlrp r0, c0, c1, v0\nmov oC0, r0\n", {64, 128, 191}},
    {"ps_2_0\nfrc r0, c2\nmov oC0, r0\n", {128, 0, 0}},
    {"ps_2_0\nnrm r0, c1\nmov oC0, r0\n", {68, 136, 205}},
    {"ps_2_0\npow r0, c0.y, c0.x\nmov oC0, r0\n", {128, 128, 128}},
    {"ps_2_0\nmov r0, c2\ntexkill r0\nmov oC0, c0\n", {0, 0, 0}},  // c2.x < 0: nothing drawn
    {"ps_2_0\nmov r0, c1\ntexkill r0\nmov oC0, c0\n", {128, 64, 255}},
    // ps_1_4
    {"ps_1_4\ntexld r0, t0\nmul r0, r0, c0\n", {64, 16, 32}},
    {"ps_1_4\nmov r0, c1_bx2\n", {0, 0, 128}},
    {"ps_1_4\nmov r0, 1-c0\n", {128, 191, 0}},
    {"ps_1_4\nmov r0, c1_bias\n", {0, 0, 64}},
    {"ps_1_4\nmov r0, c1_x2\n", {128, 255, 255}},
    {"ps_1_4\nmul_x2 r0, c0, c1\n", {64, 64, 255}},
    {"ps_1_4\nadd_d2 r0, c0, c1\n", {96, 96, 223}},
    {"ps_1_4\nmul r0, c2, c0\n", {0, 64, 0}},  // c2.y is 1 here, not 2
    {"ps_1_4\ncnd r0, c1, c0, c2\n", {0, 255, 255}},
    {"ps_1_4\nmul r1.rgb, c0, c1\n+mov r1.a, c1.b\nmul r0, r1, r1.a\n", {24, 24, 143}},
    {"ps_1_4\ntexcrd r1.rgb, t0\nmov r0, c0\nmov r0.rg, r1\n", {130, 130, 255}},
    {"ps_1_4\ntexkill t0\nmov r0, c0\n", {128, 64, 255}},
    // ps_1_1
    {"ps_1_1\ntex t0\nmul r0, t0, v0\n", {32, 32, 24}},
    {"ps_1_1\ntexcoord t0\nmul r0, t0, c3\n", {130, 130, 0}},
    {"ps_1_1\nmov r0, c1\ncnd r0, r0.a, c0, c2\n", {128, 64, 255}},
};

// Vertex shader cases, drawn the same way by both devices: clip-space
// positions over the whole target from a declaration with one float3
// position, stage 0 showing the diffuse colour, constants c0..c2 and
// c10..c12 from kVertexConstants. (The assembler the OpenGL device uses
// writes relative addressing for vs_2_0 only.)
constexpr float kVertexConstants[2][12] = {
    {0.5f, 0.25f, 1.0f, 1.0f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 300.0f, 0.0f, 0.0f},
    {0.75f, 0.5f, 0.25f, 1.0f, 1.25f, 2.75f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 0.0f},
};

inline constexpr ShaderCase kVertexShaderCases[] = {
    {"vs_1_1\ndcl_position v0\nmov oPos, v0\nmov oD0, c0\n", {128, 64, 255}},
    {"vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oD0, c0\n", {128, 64, 255}},
    {"vs_1_1\ndcl_position v0\nmov oPos, v0\nmul oD0, c0, c1\n", {32, 32, 191}},
    {"vs_2_0\ndcl_position v0\nmov oPos, v0\nmul oD0, c0, c1\n", {32, 32, 191}},
    {"vs_1_1\ndcl_position v0\nmov oPos, v0\nslt oD0, c0, c1\n", {0, 255, 0}},
    {"vs_2_0\ndcl_position v0\nmov oPos, v0\nslt oD0, c0, c1\n", {0, 255, 0}},
    {"vs_1_1\ndef c0, 0.25, 0.25, 0.25, 1\ndcl_position v0\nmov oPos, v0\nmov oD0, c0\n", {64, 64, 64}},
    {"vs_2_0\ndef c0, 0.25, 0.25, 0.25, 1\ndcl_position v0\nmov oPos, v0\nmov oD0, c0\n", {64, 64, 64}},
    {"vs_1_1\ndcl_position v0\nmov oPos, v0\nfrc oD0.xy, c11\n", {64, 191, 255}},
    {"vs_2_0\ndcl_position v0\nmov oPos, v0\nfrc oD0.xy, c11\n", {64, 191, 255}},
    {"vs_1_1\ndcl_position v0\nmov oPos, v0\nrcp r0.x, c12.x\nmov oD0, r0.x\n", {64, 64, 64}},
    {"vs_2_0\ndcl_position v0\nmov oPos, v0\nrcp r0.x, c12.x\nmov oD0, r0.x\n", {64, 64, 64}},
    {"vs_1_1\ndcl_position v0\nmov oPos, v0\ndp4 oD0, c0, c1\n", {255, 255, 255}},
    {"vs_2_0\ndcl_position v0\nmov oPos, v0\ndp4 oD0, c0, c1\n", {255, 255, 255}},
    {"vs_2_0\ndcl_position v0\nmov oPos, v0\nmova a0.x, c2.x\nmov oD0, c[a0.x + 8]\n", {191, 128, 64}},  // c[2 + 8] = c10
    {"vs_2_0\ndcl_position v0\nmov oPos, v0\nmova a0.x, c2.y\nmov oD0, c[a0.x + 8]\n", {0, 0, 0}},  // c[300 + 8]: outside the registers, zeros
};

// Shade mode with shaders: a strip over the whole 64 x 64 target (corners
// at pixel coordinates 0 and 64, where clip space puts them) whose corners have the colours of
// kShadeCorners in strip order (left-bottom, left-top, right-bottom,
// right-top). The vertex side is the case's vertex shader, fed clip-space
// float3 positions and a D3DCOLOR, or pretransformed vertices without one;
// the pixel side is its pixel shader, or stage 0 showing the diffuse colour.
constexpr std::uint32_t kShadeCorners[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

struct ShadeCase {
  const char* vertex_shader;  // null: the fixed-function vertex stage
  const char* pixel_shader;   // null: the fixed-function pixel stages
};
inline constexpr ShadeCase kShadeCases[] = {
    {"vs_2_0\ndcl_position v0\ndcl_color v1\nmov oPos, v0\nmov oD0, v1\n", nullptr},
    {nullptr, "ps_2_0\ndcl v0\nmov oC0, v0\n"},
    {"vs_1_1\ndcl_position v0\ndcl_color v1\nmov oPos, v0\nmov oD1, v1\n", "ps_1_4\nmov r0, v1\n"},
};

struct ShadeProbe {
  bool flat;
  int x, y;
  struct {
    int r, g, b;
  } want;
};
inline constexpr ShadeProbe kShadeProbes[] = {
    {true, 16, 48, {255, 0, 0}},   // the first triangle: its first vertex's colour
    {true, 48, 16, {0, 255, 0}},   // the second triangle starts at the strip's second vertex
    {false, 16, 48, {128, 64, 64}},  // smooth: half the first corner, a quarter of each other
};

// Samplers past the eight texture stages. Sampler 9 holds kHighSamplerTexels[0]
// and clamps, sampler 15 holds kHighSamplerTexels[1] and wraps (both 2 x 1);
// the shader adds what they give over a quad with u from 0 to 2 across the
// 64 x 64 target. The pixels at (8, 32) and (40, 32) show `want`.
constexpr std::uint32_t kHighSamplerTexels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFF000000}};
constexpr const char* kHighSamplerShader =
    "ps_2_0\n"
    "dcl t0.xy\n"
    "dcl_2d s9\n"
    "dcl_2d s15\n"
    "texld r0, t0, s9\n"
    "texld r1, t0, s15\n"
    "add r0, r0, r1\n"
    "mov oC0, r0\n";
struct HighSamplerProbe {
  int x;
  struct {
    int r, g, b;
  } want;
};
inline constexpr HighSamplerProbe kHighSamplerProbes[] = {
    {8, {255, 0, 255}},  // u 0.27: the first texel of both
    {40, {0, 255, 255}},  // u 1.27: sampler 9 clamped to its last texel, sampler 15 wrapped to its first
};

// Fog with and without shaders: a quad over the whole 64 x 64 target at
// depth 0.5, fog colour blue. The vertices are clip-space float3 positions
// through kFogVertexShader (vertex constants kFogVertexConstants: oFog =
// c0.x = 0.25, the diffuse colour c1 red), pretransformed vertices at z 0.5
// with a red diffuse colour, or the same clip-space positions with a red
// diffuse colour through the fixed-function vertex stage (identity
// transforms, no lighting: the eye's depth is 0.5). The pixel side is the
// case's pixel shader (the diffuse colour) or stage 0 showing the diffuse
// colour.
constexpr std::uint32_t kFogColour = 0xFF0000FF;
constexpr std::uint32_t kFogDiffuse = 0xFFFF0000;
constexpr float kFogVertexConstants[8] = {0.25f, 0, 0, 0, 1, 0, 0, 1};
constexpr const char* kFogVertexShader = "vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oD0, c1\nmov oFog, c0.x\n";
constexpr const char* kFogPixelShader = "ps_2_0\ndcl v0\nmov oC0, v0\n";

enum class FogVertices { kShader, kPretransformed, kTransformed };
struct FogCase {
  const char* what;
  FogVertices vertices;
  const char* pixel_shader;  // null: the fixed-function pixel stages
  bool enabled;
  std::uint32_t table_mode, vertex_mode;  // FogMode values
  float start, end, density;
  struct {
    int r, g, b;
  } want;
};
inline constexpr FogCase kFogCases[] = {
    {"fog off", FogVertices::kShader, kFogPixelShader, false, 0, 0, 0, 1, 1, {255, 0, 0}},
    {"oFog", FogVertices::kShader, kFogPixelShader, true, 0, 0, 0, 1, 1, {64, 0, 191}},
    {"oFog into ps_1_4", FogVertices::kShader, "ps_1_4\nmov r0, v0\n", true, 0, 0, 0, 1, 1, {64, 0, 191}},
    {"oFog into the fixed-function stages", FogVertices::kShader, nullptr, true, 0, 0, 0, 1, 1, {64, 0, 191}},
    // Pixel fog by depth; oFog does not count.
    {"linear from 0.25 to 0.75", FogVertices::kShader, kFogPixelShader, true, 3, 0, 0.25f, 0.75f, 1, {128, 0, 128}},
    {"exp, density 2", FogVertices::kShader, kFogPixelShader, true, 1, 0, 0, 1, 2, {94, 0, 161}},
    {"exp2, density 1", FogVertices::kShader, kFogPixelShader, true, 2, 0, 0, 1, 1, {199, 0, 56}},
    {"linear, pretransformed vertices", FogVertices::kPretransformed, kFogPixelShader, true, 3, 0, 0, 1, 1, {128, 0, 128}},
    {"linear, no shaders", FogVertices::kPretransformed, nullptr, true, 3, 0, 0, 1, 1, {128, 0, 128}},
    // Vertex fog by the eye's depth.
    {"vertex fog, linear", FogVertices::kTransformed, nullptr, true, 0, 3, 0, 1, 1, {128, 0, 128}},
    {"vertex fog, exp, into a pixel shader", FogVertices::kTransformed, kFogPixelShader, true, 0, 1, 0, 1, 2, {94, 0, 161}},
};

// vs_2_0 static flow control, drawn as kVertexShaderCases are (the same
// float constants) with the int constants kFlowInts (i0, i1) and the bool
// constants kFlowBools (b0 true, b1 false). Each case's code follows
// kFlowPrologue and writes oPos itself, after the constants it defines.
constexpr int kFlowInts[8] = {3, 0, 1, 0,   2, 1, 2, 0};
constexpr int kFlowBools[2] = {1, 0};
constexpr const char* kFlowPrologue = "vs_2_0\ndcl_position v0\n";

inline constexpr ShaderCase kFlowVertexShaderCases[] = {
    {"mov oPos, v0\nif b0\nmov oD0, c0\nelse\nmov oD0, c1\nendif\n", {128, 64, 255}},
    {"mov oPos, v0\nif b1\nmov oD0, c0\nelse\nmov oD0, c1\nendif\n", {64, 128, 191}},
    {"defb b1, true\nmov oPos, v0\nif b1\nmov oD0, c0\nelse\nmov oD0, c1\nendif\n", {128, 64, 255}},
    {"mov oPos, v0\nmov r0, c12.y\nif b0\nif b1\nmov r0, c0\nelse\nmov r0, c1\nendif\nendif\nmov oD0, r0\n",
     {64, 128, 191}},
    // rep i0: three times 0.25.
    {"mov oPos, v0\nmov r0, c12.y\nrep i0\nadd r0, r0, c1.x\nendrep\nmov oD0, r0\n", {191, 191, 191}},
    {"defi i0, 2, 0, 0, 0\nmov oPos, v0\nmov r0, c12.y\nrep i0\nadd r0, r0, c1.x\nendrep\nmov oD0, r0\n",
     {128, 128, 128}},
    {"defi i0, 0, 0, 0, 0\nmov oPos, v0\nmov r0, c12.y\nrep i0\nadd r0, r0, c1.x\nendrep\nmov oD0, r0\n", {0, 0, 0}},
    // loop aL, i1: aL = 1 then 3, reading c10 and c12.
    {"mov oPos, v0\nmov r0, c12.y\nloop aL, i1\nadd r0, r0, c[aL + 9]\nendloop\nmov oD0, r0\n", {255, 128, 64}},
    {"mov oPos, v0\nmov r0, c12.y\nrep i0\nrep i1\nadd r0, r0, c1.x\nendrep\nendrep\nmul oD0, r0, c1.x\n",
     {96, 96, 96}},
    // Subroutines share the registers. (Wine's Direct3D writes the outputs
    // where the last subroutine in the code returns, so these cases end the
    // main program with a call of it.)
    {"mov oPos, v0\nmov r0, c0\ncall l0\nret\nlabel l0\nmul oD0, r0, c1\nret\n", {32, 32, 191}},
    {"mov oPos, v0\nmov r0, c0\ncallnz l0, b1\ncall l1\nret\nlabel l0\nmov r0, c1\nret\nlabel l1\nmov oD0, r0\nret\n",
     {128, 64, 255}},
    {"mov oPos, v0\nmov r0, c0\ncallnz l0, !b1\ncall l1\nret\nlabel l0\nmov r0, c1\nret\nlabel l1\nmov oD0, r0\nret\n",
     {64, 128, 191}},
    {"mov oPos, v0\nmov r0, c12.y\ncall l1\nret\nlabel l0\nadd r0, r0, c1.x\nret\nlabel l1\ncall l0\ncall l0\n"
     "mov oD0, r0\nret\n",
     {128, 128, 128}},
};

// Shader model 3 pairs, drawn as kVertexShaderCases are (clip-space float3
// positions, the same vertex constants) with pixel constant c100 set to
// kModel3PixelConstant and the pixel shader's int and bool constants to
// kFlowInts and kFlowBools; the pixel in the middle is `want`.
constexpr float kModel3PixelConstant[4] = {0.25f, 0.5f, 0.75f, 1.0f};
struct Model3Case {
  const char* vertex_shader;
  const char* pixel_shader;
  struct {
    int r, g, b;
  } want;
};
inline constexpr Model3Case kModel3Cases[] = {
    // Outputs and inputs meet by usage, not by register number.
    {"vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color o1\ndcl_texcoord2 o2\nmov o0, v0\nmov o1, c0\nmov o2, c1\n",
     "ps_3_0\ndcl_texcoord2 v0\ndcl_color v1\nmul r0, v1, v0\nmov oC0, r0\n",
     {32, 32, 191}},
    // Colours pass unclamped: (2, 300) scaled by (0.25, 0.0025).
    {"vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color o1\nmov o0, v0\nmov o1, c2\n",
     "ps_3_0\ndef c0, 0.25, 0.0025, 1, 1\ndcl_color v0\nmul r0, v0, c0\nmov oC0, r0\n",
     {128, 191, 0}},
    // ps_3_0 has 224 constants.
    {"vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n", "ps_3_0\nmov oC0, c100\n", {64, 128, 191}},
    // Static flow control in the pixel shader: b0 is true, b1 false, i0 counts three.
    {"vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n",
     "ps_3_0\ndef c0, 1, 0, 0, 1\nif b0\nif b1\nmov r0, c0\nelse\nmov r0, c100\nendif\nelse\nmov r0, c0\nendif\n"
     "mov oC0, r0\n",
     {64, 128, 191}},
    {"vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n",
     "ps_3_0\ndef c0, 0.25, 0.25, 0.25, 0\ndef c1, 0, 0, 0, 1\nmov r0, c1\nrep i0\nadd r0, r0, c0\nendrep\nmov oC0, r0\n",
     {191, 191, 191}},
};

// The lit_test.fxd effect (technique "Lit"): a strip of clip-space
// positions from -1 to 1 at z 0.5 with normals (0, 0, -1) and no colour,
// over a black target, drawn once in the pass and once after End, with
// lighting off and stage 0 showing the diffuse colour before Begin.
struct LitVertex {
  float x, y, z, nx, ny, nz;
};
constexpr LitVertex kLitQuad[4] = {
    {-1, -1, 0.5f, 0, 0, -1}, {-1, 1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}};
struct LitProbe {
  bool in_pass;
  int x, y;
  struct {
    int r, g, b;
  } want;
};
inline constexpr LitProbe kLitProbes[] = {
    {true, 32, 32, {255, 64, 64}},     // light (1, 0.5, 0.25) times material (1, 0.5, 1)
    {true, 4, 4, {0, 0, 0}},           // the world transform halves the quad
    {false, 4, 4, {255, 255, 255}},    // End put back the world and the unlit white
    {false, 32, 32, {255, 255, 255}},
};

// The heat distortion effect (technique "BumpmapDistortLow2": a pixel
// shader alone, the vertices through the fixed-function vertex stage) over
// a 4 x 1 scene of kHeatColumns with a flat bump texture kHeatBump, drawn
// by a quad over the whole 64 x 64 target through the pixel camera; with
// "stenght" as given, the pixel at (x, 32) shows `want`.
constexpr std::uint32_t kHeatColumns[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
constexpr std::uint32_t kHeatBump = 0xFFFF8000;  // red 1: u moves by half the strength; green 0.5: v stays

struct HeatCase {
  float strength;
  int x;
  struct {
    int r, g, b;
  } want;
};
inline constexpr HeatCase kHeatCases[] = {
    {0.0f, 8, {255, 0, 0}},  // u 0.125: the first texel's centre
    {0.5f, 8, {0, 255, 0}},  // u 0.125 + 0.25: the second's
    {0.5f, 40, {255, 255, 255}},
};

}  // namespace gfx::test
