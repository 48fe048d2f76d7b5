/*
 * Reads the 128-byte header at the start of a DDS image in memory and does the size arithmetic
 * that goes with it. ReadDdsHeader checks the signature and structure sizes, takes the dimensions,
 * and gets the pixel format from FromFourCC or, without a four-character code, from FromMasks.
 * FullMipCount and LevelBytes let it refuse a mip count or top level that cannot fit. Nothing is
 * kept between calls.
 */
#include "gfx/dds_header.h"

#include <cstring>

#include "core/bytes.h"

namespace gfx {
namespace {

constexpr std::size_t kHeaderBytes = 128;  // "DDS " + 124-byte header

// Pixel-format flags.
constexpr std::uint32_t kAlphaPixels = 0x1;
constexpr std::uint32_t kAlphaOnly = 0x2;
constexpr std::uint32_t kFourCC = 0x4;
constexpr std::uint32_t kRgb = 0x40;
constexpr std::uint32_t kLuminance = 0x20000;
constexpr std::uint32_t kBumpDuDv = 0x80000;

struct Masks {
  std::uint32_t bits, r, g, b, a;
};

// The kind of format is settled before the masks: 16 bits with r 0x00FF and g 0xFF00 is V8U8 under
// kBumpDuDv but Unknown under kRgb.
Format FromMasks(std::uint32_t flags, const Masks& m) {
  if (flags & kBumpDuDv) {
    if (m.bits == 16 && m.r == 0x00FF && m.g == 0xFF00) return Format::V8U8;
    if (m.bits == 32 && m.r == 0x0000FFFF && m.g == 0xFFFF0000) return Format::V16U16;
    if (m.bits == 32 && m.r == 0xFF && m.g == 0xFF00 && m.b == 0xFF0000) return Format::Q8W8V8U8;
    return Format::Unknown;
  }
  if (flags & kLuminance) {
    if (m.bits == 8 && m.r == 0xFF) return Format::L8;
    if (m.bits == 16 && m.r == 0xFF && (flags & kAlphaPixels) && m.a == 0xFF00) return Format::A8L8;
    return Format::Unknown;
  }
  if ((flags & kAlphaOnly) && !(flags & kRgb)) return m.bits == 8 && m.a == 0xFF ? Format::A8 : Format::Unknown;
  if (!(flags & kRgb)) return Format::Unknown;
  // Without kAlphaPixels the alpha mask is ignored, so a leftover 0xFF000000 still gives X8R8G8B8.
  const std::uint32_t a = (flags & kAlphaPixels) ? m.a : 0;
  if (m.bits == 32 && m.r == 0xFF0000 && m.g == 0xFF00 && m.b == 0xFF)
    return a == 0xFF000000u ? Format::A8R8G8B8 : Format::X8R8G8B8;
  if (m.bits == 32 && m.r == 0xFF && m.g == 0xFF00 && m.b == 0xFF0000)
    return a == 0xFF000000u ? Format::A8B8G8R8 : Format::X8B8G8R8;
  if (m.bits == 24 && m.r == 0xFF0000 && m.g == 0xFF00 && m.b == 0xFF) return Format::R8G8B8;
  if (m.bits == 16 && m.r == 0xF800 && m.g == 0x07E0 && m.b == 0x001F) return Format::R5G6B5;
  if (m.bits == 16 && m.r == 0x7C00 && m.g == 0x03E0 && m.b == 0x001F)
    return a == 0x8000 ? Format::A1R5G5B5 : Format::X1R5G5B5;
  if (m.bits == 16 && m.r == 0x0F00 && m.g == 0x00F0 && m.b == 0x000F && a == 0xF000) return Format::A4R4G4B4;
  return Format::Unknown;
}

Format FromFourCC(std::uint32_t code) {
  switch (static_cast<Format>(code)) {
    case Format::DXT1:
    case Format::DXT2:
    case Format::DXT3:
    case Format::DXT4:
    case Format::DXT5:
      return static_cast<Format>(code);
    default:
      break;
  }
  // Some writers put a plain format number in the four-character code.
  const Format f = static_cast<Format>(code);
  // Code 21 becomes A8R8G8B8 if BytesPerPixel has a size for it.
  return BytesPerPixel(f) != 0 ? f : Format::Unknown;
}

}  // namespace

// 5 gives 8 and 0 gives 1. p stops at 0x80000000, because another shift would make it zero and the
// loop endless.
std::uint32_t RoundUpToPowerOfTwo(std::uint32_t n) {
  std::uint32_t p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  return p;
}

// Counts down to 1x1, holding the shorter side at 1: 8x2, 4x1, 2x1, 1x1 is 4 levels.
std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height) {
  std::uint32_t levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

// Partial 4x4 blocks count whole: 5x5 in DXT1 is 2 * 2 * 8 = 32 bytes. Widening first keeps 65536
// x 65536 from wrapping to zero.
std::uint64_t LevelBytes(Format format, std::uint32_t width, std::uint32_t height) {
  if (IsBlockCompressed(format)) {
    const std::uint64_t block = format == Format::DXT1 ? 8 : 16;
    return ((std::uint64_t(width) + 3) / 4) * ((std::uint64_t(height) + 3) / 4) * block;
  }
  return std::uint64_t(width) * height * BytesPerPixel(format);
}

bool ReadDdsHeader(const void* data, std::size_t size, DdsHeader* header) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (!p || size < kHeaderBytes || std::memcmp(p, "DDS ", 4) != 0) return false;
  if (core::ReadLe32(p + 4) != 124 || core::ReadLe32(p + 76) != 32) return false;
  DdsHeader h;
  const std::uint32_t flags = core::ReadLe32(p + 8);
  h.height = core::ReadLe32(p + 12);
  h.width = core::ReadLe32(p + 16);
  if (h.width == 0 || h.height == 0) return false;
  if (flags & 0x800000) h.depth = core::ReadLe32(p + 24) ? core::ReadLe32(p + 24) : 1;  // DDSD_DEPTH
  if ((flags & 0x20000) && core::ReadLe32(p + 28) != 0) h.mip_levels = core::ReadLe32(p + 28);  // DDSD_MIPMAPCOUNT
  // A 4x4 image may claim at most 3 levels.
  if (h.mip_levels > FullMipCount(h.width, h.height)) return false;
  const std::uint32_t pf_flags = core::ReadLe32(p + 80);
  if (pf_flags & kFourCC) {
    h.format = FromFourCC(core::ReadLe32(p + 84));
  } else {
    h.format = FromMasks(pf_flags, {core::ReadLe32(p + 88), core::ReadLe32(p + 92), core::ReadLe32(p + 96), core::ReadLe32(p + 100), core::ReadLe32(p + 104)});
  }
  if (h.format == Format::Unknown) return false;
  h.cube_map = (core::ReadLe32(p + 112) & 0x200) != 0;
  // The top level must be present in full.
  if (LevelBytes(h.format, h.width, h.height) > size - kHeaderBytes) return false;
  *header = h;
  // *header is written on success alone. The size test above covers one top-level image, not lower
  // mips or further cube faces.
  return true;
}

}  // namespace gfx
