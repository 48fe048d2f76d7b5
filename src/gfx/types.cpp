/*
 * Answers size and layout questions about texel formats and vertex formats by pure lookup, with 0
 * or false for whatever the tables leave out.
 */
#include "gfx/types.h"

namespace gfx {

std::uint32_t BytesPerPixel(Format format) {
  switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::A8B8G8R8:
    case Format::X8B8G8R8:
    case Format::X8L8V8U8:
    case Format::Q8W8V8U8:
    case Format::V16U16:
    case Format::D32:
    case Format::D24S8:
    case Format::D24X8:
      return 4;
    case Format::R8G8B8:
      return 3;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
    case Format::A8L8:
    case Format::V8U8:
    case Format::L6V5U5:
    case Format::D16:
      return 2;
    case Format::A8:
    case Format::L8:
      return 1;
    // Zero does not imply block compression: Unknown and the index formats land here too, so
    // IsBlockCompressed has to tell them apart.
    default:
      return 0;
  }
}

bool IsBlockCompressed(Format format) {
  switch (format) {
    case Format::DXT1:
    case Format::DXT2:
    case Format::DXT3:
    case Format::DXT4:
    case Format::DXT5:
      return true;
    default:
      return false;
  }
}

std::uint32_t FvfStride(std::uint32_t fvf) {
  std::uint32_t stride = 0;
  switch (fvf & Fvf::PositionMask) {
    case Fvf::XYZ: stride = 12; break;
    case Fvf::XYZRHW: stride = 16; break;
    case 0: break;
    // Mixed position bits, such as 0x006, match no case and void the whole stride.
    default: return 0;
  }
  if (fvf & Fvf::Normal) stride += 12;
  if (fvf & Fvf::PSize) stride += 4;
  if (fvf & Fvf::Diffuse) stride += 4;
  if (fvf & Fvf::Specular) stride += 4;
  // The count is a number, not flags: Tex3 gives 0x300 >> 8 = 3 sets, 24 bytes. XYZ | Normal |
  // Tex1 totals 12 + 12 + 8 = 32, MeshData's kStride.
  stride += 8 * ((fvf & Fvf::TexCountMask) >> 8);
  return stride;
}

}  // namespace gfx
