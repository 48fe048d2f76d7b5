#pragma once
// Pictures for the drawing tests of both devices: a PNG file of w x h
// pixels made in memory, each pixel's colour (0xAARRGGBB) given by argb.
// stb_image_write's code comes from the test program (or its library).

#include <stb_image_write.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfx::test {

inline std::vector<std::uint8_t> MakePng(int w, int h, std::uint32_t (*argb)(int x, int y, int w, int h)) {
  std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = argb(x, y, w, h);
      std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
      p[0] = std::uint8_t(c >> 16);
      p[1] = std::uint8_t(c >> 8);
      p[2] = std::uint8_t(c);
      p[3] = std::uint8_t(c >> 24);
    }
  std::vector<std::uint8_t> out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
        o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

}  // namespace gfx::test
