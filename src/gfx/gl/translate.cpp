/*
 * Turns Direct3D state numbers, formats and vertex descriptions into the OpenGL enums and records
 * that stand for them. The functions keep no state and make no OpenGL calls, so they can be used
 * in any order. Unlisted render and sampler state values fall back to a usable default, whereas a
 * vertex description that cannot be expressed yields an empty layout. Both layout functions fill
 * the same VertexLayout, one from packed flag bits and one from a list of elements.
 */
#include "gfx/gl/translate.h"

namespace gfx::gl {

GLenum BlendFactor(std::uint32_t blend) {
  switch (static_cast<Blend>(blend)) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
  }
  // Reached by values outside the listed factors, which leave the colour unscaled.
  return GL_ONE;
}

// Takes the raw number; 1 and anything unlisted mean addition. For GL_MIN and GL_MAX, OpenGL
// ignores the blend factors.
GLenum BlendEquation(std::uint32_t blend_op) {
  switch (blend_op) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum CompareFunc(std::uint32_t compare) {
  switch (static_cast<Compare>(compare)) {
    case Compare::Never: return GL_NEVER;
    case Compare::Less: return GL_LESS;
    case Compare::Equal: return GL_EQUAL;
    case Compare::LessEqual: return GL_LEQUAL;
    case Compare::Greater: return GL_GREATER;
    case Compare::NotEqual: return GL_NOTEQUAL;
    case Compare::GreaterEqual: return GL_GEQUAL;
    case Compare::Always: return GL_ALWAYS;
  }
  // An unlisted comparison lets everything pass.
  return GL_ALWAYS;
}

GLenum CulledFace(std::uint32_t cull_mode) {
  // OpenGL's front faces are counter-clockwise in its own window
  // coordinates, which are mirrored against the screen's.
  switch (static_cast<Cull>(cull_mode)) {
    case Cull::Clockwise: return GL_FRONT;
    case Cull::CounterClockwise: return GL_BACK;
    // GL_NONE is no face that glCullFace accepts; it stands for culling switched off, so callers
    // have to test for it.
    default: return GL_NONE;
  }
}

GLenum AddressMode(std::uint32_t address) {
  switch (static_cast<TextureAddress>(address)) {
    case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureAddress::Border: return GL_CLAMP_TO_BORDER;
    case TextureAddress::MirrorOnce: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// Folds Direct3D's separate minification and mip filters into OpenGL's single enum. Anisotropic
// counts as linear here; the enum has no value for the degree of anisotropy.
GLenum MinFilter(std::uint32_t min_filter, std::uint32_t mip_filter, bool has_mips) {
  const bool linear = static_cast<TextureFilter>(min_filter) == TextureFilter::Linear ||
                      static_cast<TextureFilter>(min_filter) == TextureFilter::Anisotropic;
  const auto mip = static_cast<TextureFilter>(mip_filter);
  // A mipmap filter on a texture without its full chain of levels makes it incomplete in OpenGL,
  // and sampling it would not give its picture, so has_mips overrides the mip filter.
  if (!has_mips || mip == TextureFilter::None) return linear ? GL_LINEAR : GL_NEAREST;
  if (mip == TextureFilter::Point) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

GLenum MagFilter(std::uint32_t mag_filter) {
  const auto f = static_cast<TextureFilter>(mag_filter);
  return f == TextureFilter::Linear || f == TextureFilter::Anisotropic ? GL_LINEAR : GL_NEAREST;
}

// Reorders to red, green, blue, alpha in the range 0 to 1: 0x80FF0000 gives 1, 0, 0 and about
// 0.502. The top byte needs no mask because the shift of an unsigned value fills with zeros.
std::array<float, 4> ColorFloats(std::uint32_t argb) {
  return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
          float(argb >> 24) / 255.0f};
}

// Describes how a format is stored, uploaded and sampled. Formats that lack a component or keep it
// elsewhere get a swizzle, so shaders see the same four components whatever the storage; the other
// cases keep the default one. An unlisted format returns the record as constructed.
TextureFormat TextureFormatOf(Format format) {
  TextureFormat f;
  auto set = [&](GLenum internal, GLenum fmt, GLenum type) {
    f.internal_format = internal;
    f.format = fmt;
    f.type = type;
  };
  auto compressed = [&](GLenum internal) {
    f.internal_format = internal;
    // Compressed uploads name the block format itself and have no component type, so type stays
    // untouched.
    f.format = internal;
    f.compressed = true;
  };
  switch (format) {
    // 0xAARRGGBB in a little-endian word: B, G, R, A in memory.
    case Format::A8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); break;
    // The RGB8 storage drops the fourth byte on upload and samples alpha as 1, so no swizzle is
    // needed.
    case Format::X8R8G8B8: set(GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE); break;
    case Format::A8B8G8R8: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); break;
    case Format::X8B8G8R8: set(GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE); break;
    case Format::R8G8B8: set(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE); break;
    case Format::R5G6B5: set(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5); break;
    case Format::X1R5G5B5:
      set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
      // The storage keeps the unused top bit as alpha; without this swizzle, its arbitrary content
      // would show as transparency.
      f.swizzle = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
      break;
    case Format::A1R5G5B5: set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); break;
    case Format::A4R4G4B4: set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); break;
    case Format::X4R4G4B4:
      set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
      f.swizzle = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
      break;
    case Format::A8:
      set(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
      // The alpha bytes live in the red channel, so a stored 90 samples as 0, 0, 0 and 90/255.
      f.swizzle = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
      break;
    case Format::L8:
      set(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
      f.swizzle = {GL_RED, GL_RED, GL_RED, GL_ONE};
      break;
    case Format::A8L8:
      set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE);
      f.swizzle = {GL_RED, GL_RED, GL_RED, GL_GREEN};
      break;
    // Signed bump offsets: du, dv, and 1 in the components they lack.
    case Format::V8U8:
      set(GL_RG8_SNORM, GL_RG, GL_BYTE);
      f.swizzle = {GL_RED, GL_GREEN, GL_ONE, GL_ONE};
      break;
    case Format::V16U16:
      set(GL_RG16_SNORM, GL_RG, GL_SHORT);
      f.swizzle = {GL_RED, GL_GREEN, GL_ONE, GL_ONE};
      break;
    case Format::Q8W8V8U8: set(GL_RGBA8_SNORM, GL_RGBA, GL_BYTE); break;
    // The RGBA variant keeps the transparent texels that DXT1 blocks can encode; the RGB one would
    // show them opaque.
    case Format::DXT1: compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT); break;
    // DXT2 and DXT4 use the same block encodings as DXT3 and DXT5. They differ in having colours
    // premultiplied by alpha, which the decoder does not need to know.
    case Format::DXT2:
    case Format::DXT3: compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT); break;
    case Format::DXT4:
    case Format::DXT5: compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT); break;
    default: break;
  }
  return f;
}

// Narrower than the formats TextureFormatOf knows: R8G8B8, X4R4G4B4, the alpha, luminance and
// signed formats and the compressed ones can be sampled but are refused as targets.
bool IsRenderTargetFormat(Format format) {
  switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::A8B8G8R8:
    case Format::X8B8G8R8:
    case Format::R5G6B5:
    case Format::A1R5G5B5:
    case Format::X1R5G5B5:
    case Format::A4R4G4B4:
      return true;
    default:
      return false;
  }
}

// Lays out a single interleaved stream. The fixed order is position, normal, point size, diffuse,
// specular, texture coordinates, so the order of the add calls decides the offsets. Position,
// normal, diffuse and one set of two floats land at 0, 12, 24 and 28, with a stride of 36.
VertexLayout LayoutOfFvf(std::uint32_t fvf) {
  VertexLayout layout;
  std::uint32_t offset = 0;
  auto add = [&](VertexInput in, std::uint8_t components, GLenum type, bool normalized, bool bgra,
                 std::uint32_t bytes) {
    layout[in] = {true, 0, components, type, normalized, bgra, offset};
    offset += bytes;
  };
  switch (fvf & Fvf::PositionMask) {
    case Fvf::XYZ: add(VertexInput::Position, 3, GL_FLOAT, false, false, 12); break;
    case Fvf::XYZRHW:
      add(VertexInput::Position, 4, GL_FLOAT, false, false, 16);
      layout.pretransformed = true;
      break;
    default: return {};
  }
  const std::uint32_t known = Fvf::PositionMask | Fvf::Normal | Fvf::PSize | Fvf::Diffuse | Fvf::Specular |
                              Fvf::TexCountMask | 0xFFFF0000u;
  // The upper 16 bits count as known because they hold the coordinate set sizes. Any other unknown
  // flag could stand for data that shifts the later offsets, so the whole code is refused.
  if (fvf & ~known) return {};
  if (fvf & Fvf::Normal) add(VertexInput::Normal, 3, GL_FLOAT, false, false, 12);
  if (fvf & Fvf::PSize) add(VertexInput::PointSize, 1, GL_FLOAT, false, false, 4);
  if (fvf & Fvf::Diffuse) add(VertexInput::Diffuse, 4, GL_UNSIGNED_BYTE, true, true, 4);
  if (fvf & Fvf::Specular) add(VertexInput::Specular, 4, GL_UNSIGNED_BYTE, true, true, 4);
  const std::uint32_t sets = (fvf & Fvf::TexCountMask) >> 8;
  if (sets > kTexCoordSets) return {};
  for (std::uint32_t i = 0; i < sets; ++i) {
    // Two bits per set above bit 16: 0 = two floats, 1 = three, 2 = four, 3 = one.
    static constexpr std::uint8_t kComponents[4] = {2, 3, 4, 1};
    const std::uint8_t n = kComponents[(fvf >> (16 + 2 * i)) & 3];
    add(TexCoordInput(static_cast<int>(i)), n, GL_FLOAT, false, false, 4u * n);
  }
  layout.stride = offset;
  layout.valid = true;
  return layout;
}

// Offsets and streams come from the elements themselves, so their order matters only when two map
// to the same input: the later one replaces the earlier. No stride is computed, unlike in
// LayoutOfFvf.
VertexLayout LayoutOfDeclaration(std::span<const VertexElement> elements) {
  VertexLayout layout;
  for (const VertexElement& e : elements) {
    // The end marker has to be tested first, since its stream number would fail the range check
    // below. A list without one ends with the span.
    if (e.stream == 0xFF) break;
    VertexAttribute a;
    a.present = true;
    a.stream = static_cast<std::uint8_t>(e.stream);
    a.offset = e.offset;
    switch (e.type) {
      // The float cases set only the component count and rely on the defaults of VertexAttribute
      // for the rest; the others replace the whole record.
      case DeclType::Float1: a.components = 1; break;
      case DeclType::Float2: a.components = 2; break;
      case DeclType::Float3: a.components = 3; break;
      case DeclType::Float4: a.components = 4; break;
      case DeclType::Color: a = {true, a.stream, 4, GL_UNSIGNED_BYTE, true, true, e.offset}; break;
      case DeclType::UByte4: a = {true, a.stream, 4, GL_UNSIGNED_BYTE, false, false, e.offset}; break;
      case DeclType::Short2: a = {true, a.stream, 2, GL_SHORT, false, false, e.offset}; break;
      case DeclType::Short4: a = {true, a.stream, 4, GL_SHORT, false, false, e.offset}; break;
      default: return {};
    }
    // Tests the element's own number rather than the narrowed a.stream, where 256 would have
    // become 0.
    if (e.stream >= 4) return {};
    switch (e.usage) {
      case DeclUsage::Position: layout[VertexInput::Position] = a; break;
      case DeclUsage::PositionT:
        layout[VertexInput::Position] = a;
        layout.pretransformed = true;
        break;
      case DeclUsage::Normal: layout[VertexInput::Normal] = a; break;
      case DeclUsage::PSize: layout[VertexInput::PointSize] = a; break;
      case DeclUsage::Color:
        if (e.usage_index > 1) return {};
        layout[e.usage_index == 0 ? VertexInput::Diffuse : VertexInput::Specular] = a;
        break;
      case DeclUsage::TexCoord:
        if (e.usage_index >= kTexCoordSets) return {};
        layout[TexCoordInput(e.usage_index)] = a;
        break;
      default: break;  // other usages feed only shaders this device does not run
    }
  }
  // A layout without a position cannot be drawn, even if every element was understood.
  layout.valid = layout[VertexInput::Position].present;
  return layout;
}

// Vertices needed for n primitives: 4 triangles take 12 as a list but 6 as a strip or fan.
std::uint32_t VertexCount(PrimitiveType type, std::uint32_t n) {
  // Without this, the strip and fan formulas would ask for 1 or 2 vertices to draw nothing.
  if (n == 0) return 0;
  switch (type) {
    case PrimitiveType::PointList: return n;
    case PrimitiveType::LineList: return 2 * n;
    case PrimitiveType::LineStrip: return n + 1;
    case PrimitiveType::TriangleList: return 3 * n;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return n + 2;
  }
  return 0;
}

GLenum PrimitiveMode(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

// The results are the u_fog_mode values of the fog shader code, so the two must change together.
// With fog enabled but no table mode, 1 selects the factor from the vertex side.
int FogFragmentMode(bool enabled, std::uint32_t table_mode) {
  if (!enabled) return 0;
  switch (static_cast<FogMode>(table_mode)) {
    case FogMode::Exp: return 2;
    case FogMode::Exp2: return 3;
    case FogMode::Linear: return 4;
    default: return 1;
  }
}

}  // namespace gfx::gl
