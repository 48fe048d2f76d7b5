#pragma once
// Reads the header of a DDS image file: size, mip levels and pixel format.
// The bytes come from scene documents, so every field is checked against
// the data's length before it is believed.

#include <cstddef>
#include <cstdint>

#include "gfx/types.h"

namespace gfx {

struct DdsHeader {
  std::uint32_t width = 0, height = 0, depth = 1, mip_levels = 1;
  Format format = Format::Unknown;
  bool cube_map = false;
};

// False when the data is not a DDS file this reader understands or is
// shorter than its top level.
bool ReadDdsHeader(const void* data, std::size_t size, DdsHeader* header);

// Bytes of one mip level (block-compressed formats in 4x4 blocks); 0 for a
// format of unknown size.
std::uint64_t LevelBytes(Format format, std::uint32_t width, std::uint32_t height);

// The smallest power of two not below n (n >= 1).
std::uint32_t RoundUpToPowerOfTwo(std::uint32_t n);
// Levels of a full mip chain down to 1x1.
std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height);

}  // namespace gfx
