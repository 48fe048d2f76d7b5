/*
 * Turns an image file in memory into texels laid out for a texture. PlanImage settles format, size
 * and level count from the header alone, and DecodeImage runs the same plan before it decodes, so
 * both agree on what a picture becomes. DDS files branch off early and have their stored levels
 * copied as they are. Other pictures are decoded to RGBA, colour-keyed, resized and then reordered
 * to BGRA, in that order, and yield only the top level.
 */
#include "gfx/image_decode.h"

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "gfx/dds_header.h"
#include "gfx/image_header.h"

namespace gfx {
namespace {

// The 4-byte magic and the 124-byte header; the texels of the top level start right after them.
constexpr std::size_t kDdsHeaderBytes = 128;
// Accepted both as a side and as a level count, where it means the file's own value.
constexpr std::uint32_t kFromFile = 0xFFFFFFFD;

// Only a default side is rounded: a file side of 300 gives 512, while an explicit 300 stays 300.
std::uint32_t Side(std::uint32_t wanted, std::uint32_t from_file) {
  if (wanted == kDefault || wanted == 0) return RoundUpToPowerOfTwo(from_file);
  if (wanted == kFileSize || wanted == kFromFile) return from_file;
  return wanted;
}

// A request is capped at the full chain: 20 levels wanted where the full chain has 9 gives 9.
std::uint32_t Levels(std::uint32_t wanted, std::uint32_t in_file, std::uint32_t w, std::uint32_t h) {
  const std::uint32_t full = FullMipCount(w, h);
  if (wanted == kDefault || wanted == 0) return full;
  if (wanted == kFromFile) return std::min(in_file, full);
  return std::min(wanted, full);
}

// Nearest texel (no filter, point filter); a plain copy when sizes agree.
std::vector<std::uint8_t> ResizeNearest(const std::uint8_t* src, std::uint32_t sw, std::uint32_t sh,
                                        std::uint32_t dw, std::uint32_t dh) {
  std::vector<std::uint8_t> out(std::size_t(dw) * dh * 4);
  for (std::uint32_t y = 0; y < dh; ++y) {
    // The product is taken in 64 bits and rounded down: with 4 source rows and 8 target rows, row
    // 5 reads 5 * 4 / 8 = row 2.
    const std::uint32_t sy = std::min(sh - 1, static_cast<std::uint32_t>((std::uint64_t(y) * sh) / dh));
    for (std::uint32_t x = 0; x < dw; ++x) {
      const std::uint32_t sx = std::min(sw - 1, static_cast<std::uint32_t>((std::uint64_t(x) * sw) / dw));
      std::memcpy(&out[(std::size_t(y) * dw + x) * 4], &src[(std::size_t(sy) * sw + sx) * 4], 4);
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> ResizeTexels(const std::uint8_t* src, std::uint32_t sw, std::uint32_t sh, std::uint32_t dw,
                                       std::uint32_t dh, std::uint32_t filter) {
  // Default is tested on the whole value, before the mask; otherwise only the low byte names the
  // kind, and the higher bits are ignored. Kinds other than none, point and box are resized with
  // the triangle filter.
  const std::uint32_t kind = filter == ImageFilter::Default ? ImageFilter::Triangle : (filter & 0xFF);
  if ((sw == dw && sh == dh) || kind == ImageFilter::None || kind == ImageFilter::Point)
    return ResizeNearest(src, sw, sh, dw, dh);
  std::vector<std::uint8_t> out(std::size_t(dw) * dh * 4);
  const stbir_filter f = kind == ImageFilter::Box ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
  // Channel 3 is named as alpha and no flag says the colours are premultiplied, so colours are
  // weighted by alpha. Fully transparent texels therefore do not bleed their colour into their
  // neighbours.
  stbir_resize_uint8_generic(src, static_cast<int>(sw), static_cast<int>(sh), 0, out.data(), static_cast<int>(dw),
                             static_cast<int>(dh), 0, 4, 3, 0, STBIR_EDGE_CLAMP, f, STBIR_COLORSPACE_LINEAR, nullptr);
  return out;
}

namespace {

bool DecodeDds(const std::uint8_t* p, std::size_t size, const TextureLoad& load, DecodedImage* out) {
  DdsHeader h;
  if (!ReadDdsHeader(p, size, &h) || h.cube_map || h.depth != 1) return false;
  if (h.width > kMaxImageSide || h.height > kMaxImageSide) return false;
  // Nothing is converted here, so a format asked for by name must be the one the file holds.
  if (load.format != Format::FromFile && load.format != Format::Unknown && load.format != h.format) return false;
  out->format = h.format;
  // A DDS file keeps its own size: its texels are stored for that size.
  out->width = h.width;
  out->height = h.height;
  // This may exceed the number of levels copied below: a full chain of 4 over a file with 2 gives
  // level_count 4 and two entries in levels.
  out->level_count = Levels(load.mip_levels, h.mip_levels, h.width, h.height);
  std::size_t offset = kDdsHeaderBytes;
  std::uint32_t w = h.width, hh = h.height;
  for (std::uint32_t level = 0; level < std::min(out->level_count, h.mip_levels); ++level) {
    const std::uint64_t bytes = LevelBytes(h.format, w, hh);
    // Comparing with the bytes that remain, rather than adding to offset first, keeps a huge level
    // size from overflowing the sum.
    if (bytes == 0 || bytes > size - offset) break;  // levels cut short are made from the top
    out->levels.emplace_back(p + offset, p + offset + bytes);
    offset += static_cast<std::size_t>(bytes);
    // Each side halves on its own and stops at 1: 8 x 2 is followed by 4 x 1, then 2 x 1.
    w = std::max(1u, w / 2);
    hh = std::max(1u, hh / 2);
  }
  return !out->levels.empty();
}

}  // namespace

bool PlanImage(const void* data, std::size_t size, const TextureLoad& load, DecodedImage* out) {
  *out = DecodedImage{};
  // The stb functions take the length as an int.
  if (!data || size == 0 || size > INT_MAX) return false;
  if (!ReadImageHeader(data, size, &out->info)) return false;
  if (out->info.file_format == ImageFileFormat::Dds) return false;
  const std::uint32_t sw = out->info.width, sh = out->info.height;
  if (sw > kMaxImageSide || sh > kMaxImageSide) return false;
  const Format file_format = out->info.format;
  const Format format = load.format == Format::FromFile || load.format == Format::Unknown ? file_format : load.format;
  if (format != Format::A8R8G8B8 && format != Format::X8R8G8B8) return false;
  const std::uint32_t dw = Side(load.width, sw), dh = Side(load.height, sh);
  // Checked again because the caller's sizes come in here: a small file with a requested width of
  // 10000 passes the earlier test and fails this one.
  if (dw == 0 || dh == 0 || dw > kMaxImageSide || dh > kMaxImageSide) return false;
  out->format = format;
  out->width = dw;
  out->height = dh;
  // A picture file holds one level, so asking for the file's own count gives 1.
  out->level_count = Levels(load.mip_levels, 1, dw, dh);
  return true;
}

bool DecodeImage(const void* data, std::size_t size, const TextureLoad& load, DecodedImage* out) {
  *out = DecodedImage{};
  if (!data || size == 0 || size > INT_MAX) return false;
  if (!ReadImageHeader(data, size, &out->info)) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (out->info.file_format == ImageFileFormat::Dds) return DecodeDds(p, size, load, out);
  // Resets out and fills it again, info included, so the sizes read below come from the plan.
  if (!PlanImage(data, size, load, out)) return false;

  const std::uint32_t sw = out->info.width, sh = out->info.height;
  int w = 0, h = 0, n = 0;
  // The final 4 forces RGBA whatever the file holds; a file without alpha gets 255. The pointer
  // frees the pixels on every return.
  std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(p, static_cast<int>(size), &w, &h, &n, 4),
                                                stbi_image_free);
  // The loops below index by the header's size, so a decoded size that differs must not get past
  // here.
  if (!rgba || std::uint32_t(w) != sw || std::uint32_t(h) != sh) {
    *out = DecodedImage{};
    return false;
  }
  stbi_uc* px = rgba.get();
  // The key is compared with all four channels, alpha included, so opaque magenta needs
  // 0xFFFF00FF. This runs before the resize, since filtering would blend key texels with their
  // neighbours and they would no longer match.
  if (load.color_key != 0) {
    for (std::size_t i = 0; i < std::size_t(sw) * sh; ++i) {
      stbi_uc* t = px + 4 * i;
      const std::uint32_t argb = std::uint32_t(t[3]) << 24 | std::uint32_t(t[0]) << 16 | std::uint32_t(t[1]) << 8 | t[2];
      if (argb == load.color_key) std::memset(t, 0, 4);
    }
  }
  std::vector<std::uint8_t> top = ResizeTexels(px, sw, sh, out->width, out->height, load.filter);
  // R, G, B, A bytes to the B, G, R, A of an ARGB word in memory.
  for (std::size_t i = 0; i < top.size(); i += 4) std::swap(top[i], top[i + 2]);
  // Alpha is still the fourth byte after the swap. Overwriting it also makes colour-keyed texels
  // opaque black in this format.
  if (out->format == Format::X8R8G8B8)
    for (std::size_t i = 3; i < top.size(); i += 4) top[i] = 0xFF;
  out->levels.push_back(std::move(top));
  return true;
}

}  // namespace gfx
