// artgen: the procedural pictures of the demo scene and of the program.
//   artgen list                          names, sizes and descriptions
//   artgen NAME [--seed N] [--size WxH] -o FILE
//                                        paints NAME (at its own size, or
//                                        W x H); FILE ends in .png or .jpg
//   artgen MESH -o FILE.x                writes the mesh MESH as a text .x
//                                        file (see artgen list)

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "meshes.h"
#include "picture.h"

namespace {

// Status 2 stands for a bad command line or an unknown name; a failed write gives 1 instead.
int Usage() {
  std::cerr << "usage: artgen list\n"
               "       artgen NAME [--seed N] [--size WxH] -o FILE.png|FILE.jpg\n"
               "       artgen MESH -o FILE.x\n";
  return 2;
}

// The size test must come first, because the unsigned subtraction would wrap for a short s. An
// out_path left empty for want of -o fails every extension check below and so ends in Usage. Case
// counts: .PNG is refused.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "list") {
    for (const artgen::PictureKind& kind : artgen::PictureKinds()) {
      std::cout << kind.name << "  " << kind.width << "x" << kind.height << "  " << kind.description << "\n";
    }
    for (const artgen::MeshKind& kind : artgen::MeshKinds()) std::cout << kind.name << "  mesh  " << kind.description << "\n";
    return 0;
  }
  if (args.empty()) return Usage();

  std::string out_path;
  std::uint32_t seed = 1;
  int width = 0, height = 0;  // 0: the picture's own size
  // args[0] is the picture or mesh name, so options start at 1. An option standing last has no
  // value and falls through to Usage; a repeated one overwrites the earlier value.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      out_path = args[++i];
    } else if (args[i] == "--seed" && i + 1 < args.size()) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(args[++i].c_str(), &end, 10);
      // *end catches trailing text, as in 12x. Where unsigned long has 64 bits, the range test
      // keeps the cast from dropping high bits.
      if (*end != '\0' || value > 0xFFFFFFFFul) return Usage();
      seed = static_cast<std::uint32_t>(value);
    } else if (args[i] == "--size" && i + 1 < args.size()) {
      unsigned w = 0, h = 0;
      char tail = 0;
      // The %c is there to catch a tail: 640x480 converts two items, 640x480p three.
      if (std::sscanf(args[++i].c_str(), "%ux%u%c", &w, &h, &tail) != 2 || w == 0 || h == 0 || w > 8192 || h > 8192)
        return Usage();
      width = static_cast<int>(w);
      height = static_cast<int>(h);
    } else {
      return Usage();
    }
  }
  // Meshes are looked up before pictures; for them --seed and --size are parsed but have no
  // effect.
  if (const artgen::MeshKind* mesh = artgen::FindMesh(args[0])) {
    if (!EndsWith(out_path, ".x")) return Usage();
    const std::string text = artgen::XFileText(mesh->make());
    std::ofstream out(out_path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
      std::cerr << "artgen: cannot write " << out_path << "\n";
      return 1;
    }
    return 0;
  }
  const artgen::PictureKind* kind = artgen::FindPicture(args[0]);
  if (!kind) {
    std::cerr << "artgen: no picture named " << args[0] << " (see artgen list)\n";
    return 2;
  }
  artgen::FileFormat format;
  if (EndsWith(out_path, ".png")) {
    format = artgen::FileFormat::kPng;
  } else if (EndsWith(out_path, ".jpg") || EndsWith(out_path, ".jpeg")) {
    format = artgen::FileFormat::kJpeg;
  } else {
    return Usage();
  }

  // Zero sizes were refused above, so a nonzero width means --size set both numbers. Encoding
  // finishes before the output file is opened and truncated.
  const std::vector<std::uint8_t> file = artgen::Encode(
      width ? artgen::Paint(*kind, seed, width, height) : artgen::Paint(*kind, seed), format, seed);
  std::ofstream out(out_path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // A failed open leaves the stream failed too, so one test covers opening and writing.
  if (!out || file.empty()) {
    std::cerr << "artgen: cannot write " << out_path << "\n";
    return 1;
  }
  return 0;
}
