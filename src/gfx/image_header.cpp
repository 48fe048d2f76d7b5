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

// True unless a scan of a JPEG file codes a component with a Huffman table
// that no table segment before it defined. The decoder we use leaves its
// tables in memory it never clears until a segment defines them, so such a
// scan would decode through whatever that memory held and read far outside
// its tables. The file is walked as the decoder reads it: segments by their
// lengths, a scan's coded data up to the next marker, anything else up to
// the next 0xFF byte. Which tables a scan
// uses: both of each component's in a sequential file; in a progressive one
// the DC table in a first DC scan and the AC table in an AC scan (a DC
// refinement reads bits alone). Where the walk cannot go on, the decoder
// refuses the file itself.
bool JpegScansUseDefinedTables(const unsigned char* p, std::size_t size) {
  constexpr unsigned char kDefineHuffmanTables = 0xC4, kProgressiveFrame = 0xC2, kStartOfScan = 0xDA,
                          kEndOfImage = 0xD9;
  const auto restart = [](unsigned char marker) { return marker >= 0xD0 && marker <= 0xD7; };
  bool defined[2][4] = {};  // [DC, AC][table id]
  bool progressive = false;
  std::size_t pos = 0;
  while (pos < size && p[pos] == 0xFF) ++pos;
  ++pos;  // the start-of-image marker
  for (;;) {
    // Bytes where a marker should be are passed over, as the decoder
    // passes them over looking for the next marker.
    while (pos < size && p[pos] != 0xFF) ++pos;
    while (pos < size && p[pos] == 0xFF) ++pos;
    if (pos + 2 >= size) return true;
    const unsigned char marker = p[pos++];
    if (marker == kEndOfImage) return true;
    if (restart(marker) || marker == 0x01) continue;  // markers without a segment
    const std::size_t length = std::size_t(p[pos]) << 8 | p[pos + 1];
    if (length < 2) return true;
    const std::size_t end = std::min(size, pos + length);
    if (marker == kProgressiveFrame) progressive = true;
    if (marker == kDefineHuffmanTables) {
      for (std::size_t at = pos + 2; at < end;) {
        const unsigned kind = p[at] >> 4, id = p[at] & 15;
        if (kind > 1 || id > 3) return true;
        defined[kind][id] = true;
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16 && at + i < size; ++i) codes += p[at + i];
        at += 17 + codes;
      }
    } else if (marker == kStartOfScan) {
      if (pos + 3 > size) return true;
      const std::size_t components = p[pos + 2];
      const std::size_t spectral = pos + 3 + 2 * components;  // first, last, approximation
      if (spectral + 3 > size) return true;
      const bool dc_scan = !progressive || (p[spectral] == 0 && (p[spectral + 2] >> 4) == 0);
      const bool ac_scan = !progressive || p[spectral] != 0;
      for (std::size_t i = 0; i < components; ++i) {
        const unsigned dc = p[pos + 4 + 2 * i] >> 4, ac = p[pos + 4 + 2 * i] & 15;
        if ((dc_scan && dc <= 3 && !defined[0][dc]) || (ac_scan && ac <= 3 && !defined[1][ac])) return false;
      }
      // The coded data: up to a marker other than a restart (0xFF 0x00 is
      // a coded 0xFF byte).
      pos = end;
      while (pos + 1 < size && !(p[pos] == 0xFF && p[pos + 1] != 0x00 && p[pos + 1] != 0xFF &&
                                 !restart(p[pos + 1])))
        ++pos;
      continue;
    }
    pos += length;
  }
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
  if (jpeg && (!JpegTablesFit(p, size) || !JpegScansUseDefinedTables(p, size))) return false;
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
