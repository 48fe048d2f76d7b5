#pragma once
// Direct3D 9 state values in, OpenGL values out: small pure functions, one
// per kind of state, so that each translation is read (and tested) on its
// own.

#include <array>
#include <cstdint>
#include <span>

#include "gfx/gl/gl_api.h"
#include "gfx/types.h"

namespace gfx::gl {

// Blend factor and operation; unknown values give GL_ONE / GL_FUNC_ADD.
GLenum BlendFactor(std::uint32_t blend);
GLenum BlendEquation(std::uint32_t blend_op);
// Depth comparison; unknown values give GL_ALWAYS.
GLenum CompareFunc(std::uint32_t compare);

// Which faces OpenGL culls for a cull mode. The device draws upside down
// (the first row in memory is the top of the picture, as Direct3D keeps
// it), so a triangle that is clockwise on the screen is counter-clockwise
// in OpenGL's window coordinates. GL_NONE: nothing is culled.
GLenum CulledFace(std::uint32_t cull_mode);

GLenum AddressMode(std::uint32_t address);
// Minifying filter from the min and mip filters; the mip filter counts
// only for textures with more than one level.
GLenum MinFilter(std::uint32_t min_filter, std::uint32_t mip_filter, bool has_mips);
GLenum MagFilter(std::uint32_t mag_filter);
// An ARGB colour (0xAARRGGBB) as four floats r, g, b, a.
std::array<float, 4> ColorFloats(std::uint32_t argb);

// How a texture format is kept in OpenGL.
struct TextureFormat {
  GLenum internal_format = 0;  // 0: the format is not supported
  GLenum format = 0;           // of the bytes in memory (or the compressed format)
  GLenum type = 0;
  bool compressed = false;
  // Component swizzle (r, g, b, a) applied when sampling.
  std::array<GLint, 4> swizzle{GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};
TextureFormat TextureFormatOf(Format format);
// True for formats the device can draw into.
bool IsRenderTargetFormat(Format format);

// Where the values of one vertex element lie in a vertex.
enum class VertexInput : std::uint8_t {
  Position,  // xyz (w = 1) or, pretransformed, x y z rhw
  Normal,
  Diffuse,
  Specular,
  PointSize,
  TexCoord0,  // TexCoord0 + n for set n (n < 8)
};
constexpr int kTexCoordSets = 8;
constexpr int kVertexInputCount = 5 + kTexCoordSets;

struct VertexAttribute {
  bool present = false;
  std::uint8_t stream = 0;
  std::uint8_t components = 0;  // 1..4
  GLenum type = GL_FLOAT;
  bool normalized = false;
  bool bgra = false;  // a colour stored as B, G, R, A bytes
  std::uint32_t offset = 0;
};

struct VertexLayout {
  bool valid = false;
  bool pretransformed = false;
  std::uint32_t stride = 0;  // of a flexible vertex format (0 for declarations)
  std::array<VertexAttribute, kVertexInputCount> inputs{};

  const VertexAttribute& operator[](VertexInput in) const { return inputs[static_cast<int>(in)]; }
  VertexAttribute& operator[](VertexInput in) { return inputs[static_cast<int>(in)]; }
};
constexpr VertexInput TexCoordInput(int set) { return static_cast<VertexInput>(5 + set); }

// The layout of a flexible vertex format; invalid for bits this device does
// not know.
VertexLayout LayoutOfFvf(std::uint32_t fvf);
// The layout of a declaration; invalid for types or usages it does not know.
VertexLayout LayoutOfDeclaration(std::span<const VertexElement> elements);

// u_fog_mode (kFogFragmentGlsl in shader_translate.h) for the fog states:
// fog on, the table mode (a FogMode).
int FogFragmentMode(bool enabled, std::uint32_t table_mode);

// Vertices a primitive count needs; 0 for an unknown primitive type.
std::uint32_t VertexCount(PrimitiveType type, std::uint32_t primitives);
GLenum PrimitiveMode(PrimitiveType type);

}  // namespace gfx::gl
