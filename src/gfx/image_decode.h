#pragma once
// Image files in memory (PNG, JPEG, BMP, TGA through stb_image; DDS through
// our own header reader) made into the texels of a texture as the Direct3D
// image loader makes them: sizes rounded up to powers of two by default and
// the picture rescaled to fill them, pictures with alpha as A8R8G8B8 and
// others as X8R8G8B8, DDS files in their own format with the levels they
// carry, the colour key made transparent black. The OpenGL device makes
// every texture from a file with it, the Direct3D device its pictures.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/types.h"

namespace gfx {

struct DecodedImage {
  ImageInfo info;  // of the source file
  Format format = Format::Unknown;
  std::uint32_t width = 0, height = 0;  // of the top level
  std::uint32_t level_count = 1;        // levels the texture gets
  // The texels of the first levels in the format's memory layout, rows
  // from the top; levels beyond these are made from the top level.
  std::vector<std::vector<std::uint8_t>> levels;
};

// The largest side accepted, as a device's caps; larger files are refused
// before their pixels are decoded.
constexpr std::uint32_t kMaxImageSide = 8192;

// False for data that is no image of those kinds, for sizes beyond the
// limit and for target formats this loader does not convert to.
bool DecodeImage(const void* data, std::size_t size, const TextureLoad& load, DecodedImage* out);

// What DecodeImage would make of a picture (PNG, JPEG, BMP, TGA), read from
// its header alone: the info, format, size and level count, no texels. A
// texture can be made to that plan before the picture is decoded. False
// where DecodeImage would fail on the header, and for DDS files.
bool PlanImage(const void* data, std::size_t size, const TextureLoad& load, DecodedImage* out);

// 32-bit texels (alpha in the fourth byte) of sw x sh resized to dw x dh
// with the image filter's kind: none and point take the nearest texel; box
// and triangle weigh every texel a target texel covers, however much the
// picture shrinks.
std::vector<std::uint8_t> ResizeTexels(const std::uint8_t* src, std::uint32_t sw, std::uint32_t sh, std::uint32_t dw,
                                       std::uint32_t dh, std::uint32_t filter);

}  // namespace gfx
