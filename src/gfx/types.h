#pragma once
// The values the drawing code hands to the device. Every enumerator has the
// number Direct3D 9 (or D3DX9) gives the same setting, so the Direct3D 9
// implementation passes them through unchanged.

#include <cstdint>
#include <vector>

#include "core/math.h"

namespace gfx {

enum class PrimitiveType : std::uint32_t {
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
  TriangleFan = 6,
};

enum class RenderState : std::uint32_t {
  ZEnable = 7,
  FillMode = 8,
  ShadeMode = 9,
  ZWriteEnable = 14,
  AlphaTestEnable = 15,
  SrcBlend = 19,
  DestBlend = 20,
  CullMode = 22,
  ZFunc = 23,
  AlphaRef = 24,
  AlphaFunc = 25,
  DitherEnable = 26,
  AlphaBlendEnable = 27,
  FogEnable = 28,
  SpecularEnable = 29,
  FogColor = 34,    // ARGB; the alpha does not count
  FogTableMode = 35,  // a FogMode: fog by the pixel's depth
  FogStart = 36,    // float bits
  FogEnd = 37,      // float bits
  FogDensity = 38,  // float bits
  RangeFogEnable = 48,
  StencilEnable = 52,
  TextureFactor = 60,
  Lighting = 137,
  Ambient = 139,
  FogVertexMode = 140,  // a FogMode: fog by the vertex's distance (fixed-function vertices)
  ColorVertex = 141,
  NormalizeNormals = 143,
  PointSize = 154,
  PointSizeMin = 155,
  PointSpriteEnable = 156,
  PointScaleEnable = 157,
  PointSizeMax = 166,
  ColorWriteEnable = 168,
  BlendOp = 171,
};

// Values of the enabling render states.
constexpr std::uint32_t kFalse = 0;
constexpr std::uint32_t kTrue = 1;

enum class Blend : std::uint32_t {
  Zero = 1,
  One = 2,
  SrcColor = 3,
  InvSrcColor = 4,
  SrcAlpha = 5,
  InvSrcAlpha = 6,
  DestAlpha = 7,
  InvDestAlpha = 8,
  DestColor = 9,
  InvDestColor = 10,
};

enum class Cull : std::uint32_t { None = 1, Clockwise = 2, CounterClockwise = 3 };

enum class Compare : std::uint32_t {
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8,
};

enum class Shade : std::uint32_t { Flat = 1, Gouraud = 2 };

enum class FogMode : std::uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };

enum class TextureStageState : std::uint32_t {
  ColorOp = 1,
  ColorArg1 = 2,
  ColorArg2 = 3,
  AlphaOp = 4,
  AlphaArg1 = 5,
  AlphaArg2 = 6,
  BumpEnvMat00 = 7,  // float bits
  BumpEnvMat01 = 8,
  BumpEnvMat10 = 9,
  BumpEnvMat11 = 10,
  TexCoordIndex = 11,  // set index, optionally | a TexCoordGen value
  BumpEnvLScale = 22,   // float bits
  BumpEnvLOffset = 23,  // float bits
  TextureTransformFlags = 24,
  ColorArg0 = 26,
  AlphaArg0 = 27,
  ResultArg = 28,
};

enum class TextureOp : std::uint32_t {
  Disable = 1,
  SelectArg1 = 2,
  SelectArg2 = 3,
  Modulate = 4,
  Modulate2x = 5,
  Modulate4x = 6,
  Add = 7,
  AddSigned = 8,
  AddSigned2x = 9,
  Subtract = 10,
  AddSmooth = 11,
  BlendDiffuseAlpha = 12,
  BlendTextureAlpha = 13,
  BlendFactorAlpha = 14,
  BlendCurrentAlpha = 16,
  BumpEnvMap = 22,
  BumpEnvMapLuminance = 23,
  DotProduct3 = 24,
  MultiplyAdd = 25,
  Lerp = 26,
};

// Texture stage arguments; the two modifier bits may be or-ed in.
namespace TextureArg {
constexpr std::uint32_t Diffuse = 0;
constexpr std::uint32_t Current = 1;
constexpr std::uint32_t Texture = 2;
constexpr std::uint32_t TFactor = 3;
constexpr std::uint32_t Specular = 4;
constexpr std::uint32_t Temp = 5;
constexpr std::uint32_t Complement = 0x10;
constexpr std::uint32_t AlphaReplicate = 0x20;
}  // namespace TextureArg

// Texture coordinate generation, or-ed into TexCoordIndex.
namespace TexCoordGen {
constexpr std::uint32_t PassThru = 0;
constexpr std::uint32_t CameraSpaceNormal = 0x10000;
constexpr std::uint32_t CameraSpacePosition = 0x20000;
constexpr std::uint32_t CameraSpaceReflection = 0x30000;
constexpr std::uint32_t SphereMap = 0x40000;
}  // namespace TexCoordGen

// Values of TextureTransformFlags.
namespace TextureTransform {
constexpr std::uint32_t Disable = 0;
constexpr std::uint32_t Count1 = 1;
constexpr std::uint32_t Count2 = 2;
constexpr std::uint32_t Count3 = 3;
constexpr std::uint32_t Count4 = 4;
constexpr std::uint32_t Projected = 256;
}  // namespace TextureTransform

enum class SamplerState : std::uint32_t {
  AddressU = 1,
  AddressV = 2,
  AddressW = 3,
  BorderColor = 4,
  MagFilter = 5,
  MinFilter = 6,
  MipFilter = 7,
  MipMapLodBias = 8,
  MaxMipLevel = 9,
  MaxAnisotropy = 10,
};

enum class TextureAddress : std::uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };

enum class TextureFilter : std::uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3 };

enum class TransformState : std::uint32_t {
  View = 2,
  Projection = 3,
  Texture0 = 16,
  Texture1 = 17,
  Texture2 = 18,
  Texture3 = 19,
  Texture4 = 20,
  Texture5 = 21,
  Texture6 = 22,
  Texture7 = 23,
  World = 256,
};

constexpr TransformState TextureTransformOf(std::uint32_t stage) {
  return static_cast<TransformState>(16 + stage);
}

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
         std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

enum class Format : std::uint32_t {
  Unknown = 0,
  R8G8B8 = 20,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  R5G6B5 = 23,
  X1R5G5B5 = 24,
  A1R5G5B5 = 25,
  A4R4G4B4 = 26,
  A8 = 28,
  X4R4G4B4 = 30,
  A8B8G8R8 = 32,
  X8B8G8R8 = 33,
  L8 = 50,
  A8L8 = 51,
  V8U8 = 60,
  L6V5U5 = 61,
  X8L8V8U8 = 62,
  Q8W8V8U8 = 63,
  V16U16 = 64,
  D32 = 71,
  D15S1 = 73,
  D24S8 = 75,
  D24X8 = 77,
  D24X4S4 = 79,
  D16 = 80,
  Index16 = 101,
  Index32 = 102,
  DXT1 = FourCC('D', 'X', 'T', '1'),
  DXT2 = FourCC('D', 'X', 'T', '2'),
  DXT3 = FourCC('D', 'X', 'T', '3'),
  DXT4 = FourCC('D', 'X', 'T', '4'),
  DXT5 = FourCC('D', 'X', 'T', '5'),
  FromFile = 0xFFFFFFFD,  // image loading: keep the file's own format
};

// Bytes per texel of the uncompressed formats; 0 for others.
std::uint32_t BytesPerPixel(Format format);
bool IsBlockCompressed(Format format);

enum class Pool : std::uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };

namespace Usage {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t RenderTarget = 0x1;
constexpr std::uint32_t DepthStencil = 0x2;
constexpr std::uint32_t WriteOnly = 0x8;
constexpr std::uint32_t Points = 0x40;
constexpr std::uint32_t Dynamic = 0x200;
}  // namespace Usage

namespace LockFlags {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t ReadOnly = 0x10;
constexpr std::uint32_t NoOverwrite = 0x1000;
constexpr std::uint32_t Discard = 0x2000;
}  // namespace LockFlags

// Flexible vertex format bits.
namespace Fvf {
constexpr std::uint32_t XYZ = 0x002;
constexpr std::uint32_t XYZRHW = 0x004;
constexpr std::uint32_t Normal = 0x010;
constexpr std::uint32_t PSize = 0x020;
constexpr std::uint32_t Diffuse = 0x040;
constexpr std::uint32_t Specular = 0x080;
constexpr std::uint32_t Tex0 = 0x000;
constexpr std::uint32_t Tex1 = 0x100;
constexpr std::uint32_t Tex2 = 0x200;
constexpr std::uint32_t Tex3 = 0x300;
constexpr std::uint32_t Tex4 = 0x400;
constexpr std::uint32_t TexCountMask = 0xF00;
constexpr std::uint32_t PositionMask = 0x400E;
}  // namespace Fvf

// Bytes per vertex of a vertex format made of the bits above (every texture
// coordinate set of two floats); 0 for a format this code does not know.
std::uint32_t FvfStride(std::uint32_t fvf);

namespace ClearFlags {
constexpr std::uint32_t Target = 1;
constexpr std::uint32_t ZBuffer = 2;
constexpr std::uint32_t Stencil = 4;
}  // namespace ClearFlags

struct ColorValue {
  float r = 0, g = 0, b = 0, a = 0;
};

enum class LightType : std::uint32_t { Point = 1, Spot = 2, Directional = 3 };

// Field for field the layout Direct3D 9 uses.
struct Light {
  LightType type = LightType::Directional;
  ColorValue diffuse, specular, ambient;
  core::Vec3 position, direction;
  float range = 0, falloff = 0;
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  float theta = 0, phi = 0;
};

struct Material {
  ColorValue diffuse, ambient, specular, emissive;
  float power = 0;
};

// A vertex declaration element, laid out as Direct3D 9's.
struct VertexElement {
  std::uint16_t stream = 0;
  std::uint16_t offset = 0;
  std::uint8_t type = 0;
  std::uint8_t method = 0;
  std::uint8_t usage = 0;
  std::uint8_t usage_index = 0;
};

namespace DeclType {
constexpr std::uint8_t Float1 = 0;
constexpr std::uint8_t Float2 = 1;
constexpr std::uint8_t Float3 = 2;
constexpr std::uint8_t Float4 = 3;
constexpr std::uint8_t Color = 4;
constexpr std::uint8_t UByte4 = 5;
constexpr std::uint8_t Short2 = 6;
constexpr std::uint8_t Short4 = 7;
constexpr std::uint8_t Unused = 17;
}  // namespace DeclType

namespace DeclUsage {
constexpr std::uint8_t Position = 0;
constexpr std::uint8_t Normal = 3;
constexpr std::uint8_t PSize = 4;
constexpr std::uint8_t TexCoord = 5;
constexpr std::uint8_t PositionT = 9;
constexpr std::uint8_t Color = 10;
}  // namespace DeclUsage

// The element that ends every declaration.
constexpr VertexElement kDeclEnd{0xFF, 0, DeclType::Unused, 0, 0, 0};

struct SurfaceDesc {
  Format format = Format::Unknown;
  std::uint32_t usage = 0;
  Pool pool = Pool::Default;
  std::uint32_t width = 0, height = 0;
};

struct LockedRect {
  std::int32_t pitch = 0;
  void* bits = nullptr;
};

// Image filters of the D3DX9 loaders (or-able with the mirror/dither bits).
namespace ImageFilter {
constexpr std::uint32_t None = 1;
constexpr std::uint32_t Point = 2;
constexpr std::uint32_t Linear = 3;
constexpr std::uint32_t Triangle = 4;
constexpr std::uint32_t Box = 5;
constexpr std::uint32_t Default = 0xFFFFFFFF;
}  // namespace ImageFilter

// "Let the loader choose" for sizes and mip levels: sizes from the file
// rounded up to powers of two, a full mip chain.
constexpr std::uint32_t kDefault = 0xFFFFFFFF;
// Sizes as the file has them, not rounded.
constexpr std::uint32_t kFileSize = 0xFFFFFFFE;

// How a texture is made from an image file (the parameters of D3DX9's
// extended texture loader).
struct TextureLoad {
  std::uint32_t width = kDefault, height = kDefault;
  std::uint32_t mip_levels = kDefault;
  std::uint32_t usage = Usage::None;
  Format format = Format::FromFile;
  Pool pool = Pool::Managed;
  std::uint32_t filter = ImageFilter::Default;
  std::uint32_t mip_filter = ImageFilter::Default;
  std::uint32_t color_key = 0;
};

enum class ImageFileFormat : std::uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4, Ppm = 5, Dib = 6 };

// What the loader reports about the source image.
struct ImageInfo {
  std::uint32_t width = 0, height = 0, depth = 0, mip_levels = 0;
  Format format = Format::Unknown;
  ImageFileFormat file_format = ImageFileFormat::Bmp;
};

// A mesh from a .x file after the steps the scene relies on: cloned to
// position + normal + one texture coordinate (32 bytes a vertex), normals
// recomputed, optimised (compacted, sorted by attribute, vertex-cache order),
// with 16-bit indices, three per face, and the bounding sphere of the
// positions.
struct MeshData {
  static constexpr std::uint32_t kStride = 32;
  static constexpr std::uint32_t kFvf = Fvf::XYZ | Fvf::Normal | Fvf::Tex1;
  std::uint32_t vertex_count = 0;
  std::uint32_t face_count = 0;
  std::vector<std::uint8_t> vertices;   // vertex_count * kStride bytes
  std::vector<std::uint16_t> indices;   // face_count * 3
  core::Vec3 center;
  float radius = 0;
};

}  // namespace gfx
