// Writes the seeds of the .x mesh fuzz target into the folder given: the
// test pyramid in every form the reader takes.
#include <cstdio>
#include <string>

#include "../../common/x_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using namespace gfx::test;
  const XMeshSource pyramid = Pyramid();
  const Bytes text = ToBytes(XText(pyramid)), binary = XBinary(pyramid);
  const std::pair<const char*, Bytes> seeds[] = {
      {"pyramid.txt.x", text},
      {"pyramid.bin32.x", binary},
      {"pyramid.bin64.x", XBinary(pyramid, 64)},
      {"pyramid.tzip.x", XCompress(text)},
      {"pyramid.bzip.x", XCompress(binary, 200, true)},
  };
  for (const auto& [name, bytes] : seeds) {
    const std::string path = std::string(argv[1]) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
    std::fclose(f);
  }
  return 0;
}
