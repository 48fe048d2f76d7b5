#include "gfx/image_header.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "gfx/dds_header.h"

namespace gfx {

namespace {

// True unless a JPEG file holds a Huffman table that declares more than 256
// codes. The decoder we use fills a table of 256 codes without checking that
// count (it writes past the table), so such a file is refused before the
// decoder sees it. Every table of the file is checked, also those between
// the scans of a progressive file: markers are found by their 0xFF byte, in
// and between segments alike (coded data stuffs a 0 after each 0xFF).
bool JpegTablesFit(const unsigned char* p, std::size_t size) {
  constexpr unsigned char kDefineHuffmanTables = 0xC4;
  std::size_t pos = 0;
  while (pos + 1 < size) {
    if (p[pos] != 0xFF || p[pos + 1] != kDefineHuffmanTables) {
      ++pos;
      continue;
    }
    if (pos + 4 > size) return true;  // cut short: the decoder refuses it
    const std::size_t end = std::min(size, pos + 2 + (std::size_t(p[pos + 2]) << 8 | p[pos + 3]));
    // The decoder reads a table's class byte and 16 counts wherever the
    // segment has a byte left, even past the segment's stated end: so
    // does this check (bytes past the file's end read as 0, as it reads them).
    std::size_t at = pos + 4;
    while (at < end) {
      std::size_t codes = 0;
      for (std::size_t i = 1; i <= 16 && at + i < size; ++i) codes += p[at + i];
      if (codes > 256) return false;
      at += 17 + codes;
    }
    pos += 2;
  }
  return true;
}

// Whether the data starts as the JPEG decoder finds a JPEG file: the
// start-of-image marker, after one or more 0xFF bytes.
bool StartsAsJpeg(const unsigned char* p, std::size_t size) {
  std::size_t i = 0;
  while (i < size && p[i] == 0xFF) ++i;
  return i > 0 && i < size && p[i] == 0xD8;
}

// True unless a PNG file holds a chunk longer than what follows it. The
// decoder we use makes room for a chunk's stated length before it reads
// the chunk, so a few bytes could make it allocate a gigabyte.
bool PngChunksFit(const unsigned char* p, std::size_t size) {
  std::size_t pos = 8;  // after the signature
  while (pos + 8 <= size) {
    const std::size_t length = std::size_t(p[pos]) << 24 | std::size_t(p[pos + 1]) << 16 |
                               std::size_t(p[pos + 2]) << 8 | p[pos + 3];
    if (length > size - pos - 8) return false;  // its data (the check sum may be cut)
    if (std::memcmp(p + pos + 4, "IEND", 4) == 0) return true;
    pos += 12 + length;
  }
  return true;
}

}  // namespace

bool ReadImageHeader(const void* data, std::size_t size, ImageInfo* info) {
  if (!data || size == 0) return false;
  DdsHeader dds;
  if (ReadDdsHeader(data, size, &dds)) {
    info->width = dds.width;
    info->height = dds.height;
    info->depth = dds.depth;
    info->mip_levels = dds.mip_levels;
    info->format = dds.format;
    info->file_format = ImageFileFormat::Dds;
    return true;
  }
  const auto* p = static_cast<const unsigned char*>(data);
  if (size >= 4 && std::memcmp(p, "DDS ", 4) == 0) return false;  // a DDS file we cannot read
  if (size > INT_MAX) return false;
  const bool jpeg = StartsAsJpeg(p, size);
  if (jpeg && !JpegTablesFit(p, size)) return false;
  if (size >= 8 && std::memcmp(p, "\x89PNG", 4) == 0 && !PngChunksFit(p, size)) return false;
  int w = 0, h = 0, components = 0;
  if (!stbi_info_from_memory(p, static_cast<int>(size), &w, &h, &components) || w <= 0 || h <= 0) return false;
  info->width = static_cast<std::uint32_t>(w);
  info->height = static_cast<std::uint32_t>(h);
  info->depth = 1;
  info->mip_levels = 1;
  // Images with an alpha channel load as A8R8G8B8, others as X8R8G8B8.
  info->format = (components == 2 || components == 4) ? Format::A8R8G8B8 : Format::X8R8G8B8;
  if (size >= 8 && std::memcmp(p, "\x89PNG", 4) == 0) info->file_format = ImageFileFormat::Png;
  else if (jpeg) info->file_format = ImageFileFormat::Jpg;
  else if (size >= 2 && p[0] == 'B' && p[1] == 'M') info->file_format = ImageFileFormat::Bmp;
  else info->file_format = ImageFileFormat::Tga;
  return true;
}

}  // namespace gfx
