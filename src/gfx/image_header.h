#pragma once
// The description of an image file in memory without decoding its pixels:
// PNG, JPEG, BMP and TGA through stb_image's header readers, DDS through our
// own reader.

#include <cstddef>

#include "gfx/types.h"

namespace gfx {

// False when the data is no image file of those kinds.
bool ReadImageHeader(const void* data, std::size_t size, ImageInfo* info);

}  // namespace gfx
