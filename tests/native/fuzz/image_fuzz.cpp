// libFuzzer target over the picture loader: DDS through our header reader,
// PNG, JPEG, BMP and TGA through stb_image, then the rescale to the
// texture's size. A malformed file may only be refused; anything else (a
// crash, a sanitizer report, a hang) is a finding. A picture that decodes
// must hold together: the header the loader reports is the one read alone,
// and every level holds exactly the bytes of its size and format.

#include <cstdint>
#include <cstdlib>

#include "gfx/dds_header.h"
#include "gfx/image_decode.h"
#include "gfx/image_header.h"

namespace {

void Decode(const std::uint8_t* data, std::size_t size, const gfx::TextureLoad& load) {
  gfx::DecodedImage image;
  if (!gfx::DecodeImage(data, size, load, &image)) return;
  gfx::ImageInfo info;
  if (!gfx::ReadImageHeader(data, size, &info)) std::abort();
  if (info.width != image.info.width || info.height != image.info.height || info.format != image.info.format)
    std::abort();
  if (image.levels.empty() || image.width == 0 || image.height == 0) std::abort();
  if (image.width > gfx::kMaxImageSide || image.height > gfx::kMaxImageSide) std::abort();
  if (image.levels.size() > image.level_count) std::abort();
  std::uint32_t w = image.width, h = image.height;
  for (const auto& level : image.levels) {
    if (level.size() != gfx::LevelBytes(image.format, w, h)) std::abort();
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A few bytes of run-length coded TGA make a picture of thousands of
  // pixels a side, whose decoding and rescaling take the better part of a
  // minute under the sanitizers: of those only the header is read, so that
  // the fuzzer's time goes to the parsers.
  gfx::ImageInfo info;
  if (gfx::ReadImageHeader(data, size, &info) && (info.width > 2048 || info.height > 2048)) return 0;
  // As the scene's pictures load: the file's format, sizes rounded up to
  // powers of two, a full chain of levels.
  Decode(data, size, gfx::TextureLoad{});
  // As sprites load: a size and format of their own and a colour key.
  gfx::TextureLoad sprite;
  sprite.width = 48;
  sprite.height = 20;
  sprite.mip_levels = 1;
  sprite.format = gfx::Format::A8R8G8B8;
  sprite.filter = gfx::ImageFilter::Box;
  sprite.color_key = 0xFF000000u;
  Decode(data, size, sprite);
  return 0;
}
