#pragma once
// The procedural pictures of the demo scene and of the program's own media.
//
// A picture is painted in floating point, one pixel at a time, from a seed,
// then quantised with a seeded dither (smooth skies would band otherwise)
// and written as PNG or JPEG by stb_image_write. The same name and seed
// give the same bytes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace artgen {

struct Color {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

// A painted picture: width × height pixels, rows top to bottom.
struct Canvas {
  int width = 0;
  int height = 0;
  bool alpha = false;  // written with an alpha channel
  std::vector<Color> pixels;

  Canvas(int w, int h, bool with_alpha) : width(w), height(h), alpha(with_alpha), pixels(std::size_t(w) * h) {}
  Color& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
};

struct PictureKind {
  const char* name;
  const char* description;
  int width;
  int height;
  bool alpha;
  void (*paint)(Canvas& canvas, std::uint32_t seed);
};

std::span<const PictureKind> PictureKinds();
const PictureKind* FindPicture(std::string_view name);

Canvas Paint(const PictureKind& kind, std::uint32_t seed);
// The same picture at another size (the painters work in fractions of the
// canvas): small copies for examples and tests.
Canvas Paint(const PictureKind& kind, std::uint32_t seed, int width, int height);

enum class FileFormat { kPng, kJpeg };

// The 8-bit encoding of the canvas. JPEG at quality 90 drops alpha.
std::vector<std::uint8_t> Encode(const Canvas& canvas, FileFormat format, std::uint32_t dither_seed);

}  // namespace artgen
