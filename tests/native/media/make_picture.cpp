// make_picture W H RRGGBB OUT: writes a W x H picture of one colour, as PNG,
// BMP or TGA by OUT's extension. The Windows tree's media tests build their
// resource library's pictures with it.

#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make_picture W H RRGGBB OUT.png|OUT.bmp|OUT.tga\n");
    return 2;
  }
  const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
  const unsigned long rgb = std::strtoul(argv[3], nullptr, 16);
  const std::string out = argv[4];
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192 || out.size() < 4) return 2;
  std::vector<unsigned char> pixels(std::size_t(w) * h * 3);
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = static_cast<unsigned char>(rgb >> 16);
    pixels[i + 1] = static_cast<unsigned char>(rgb >> 8);
    pixels[i + 2] = static_cast<unsigned char>(rgb);
  }
  const std::string ext = out.substr(out.size() - 4);
  int ok = 0;
  if (ext == ".png") ok = stbi_write_png(out.c_str(), w, h, 3, pixels.data(), w * 3);
  if (ext == ".bmp") ok = stbi_write_bmp(out.c_str(), w, h, 3, pixels.data());
  if (ext == ".tga") ok = stbi_write_tga(out.c_str(), w, h, 3, pixels.data());
  if (!ok) std::fprintf(stderr, "make_picture: cannot write %s\n", out.c_str());
  return ok ? 0 : 1;
}
