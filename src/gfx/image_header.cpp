#include "gfx/image_header.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstring>

#include "gfx/dds_header.h"

namespace gfx {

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
  int w = 0, h = 0, components = 0;
  if (!stbi_info_from_memory(p, static_cast<int>(size), &w, &h, &components) || w <= 0 || h <= 0) return false;
  info->width = static_cast<std::uint32_t>(w);
  info->height = static_cast<std::uint32_t>(h);
  info->depth = 1;
  info->mip_levels = 1;
  // Images with an alpha channel load as A8R8G8B8, others as X8R8G8B8.
  info->format = (components == 2 || components == 4) ? Format::A8R8G8B8 : Format::X8R8G8B8;
  if (size >= 8 && std::memcmp(p, "\x89PNG", 4) == 0) info->file_format = ImageFileFormat::Png;
  else if (size >= 2 && p[0] == 0xFF && p[1] == 0xD8) info->file_format = ImageFileFormat::Jpg;
  else if (size >= 2 && p[0] == 'B' && p[1] == 'M') info->file_format = ImageFileFormat::Bmp;
  else info->file_format = ImageFileFormat::Tga;
  return true;
}

}  // namespace gfx
