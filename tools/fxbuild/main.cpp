// fxbuild: compiled effect data from an effect description.
//   fxbuild DESCRIPTION -o OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "effect_check.h"
#include "effect_description.h"
#include "effect_writer.h"

// Returns 2 for a bad command line, 1 when reading, building or writing fails, and 0 on success.
int main(int argc, char** argv) {
  std::string in, out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A trailing -o without a value falls through to the usage message, as does a second
    // description; a repeated -o replaces the earlier output.
    if (a == "-o" && i + 1 < argc) out = argv[++i];
    else if (in.empty() && a[0] != '-') in = a;
    else {
      std::cerr << "usage: fxbuild DESCRIPTION -o OUTPUT\n";
      return 2;
    }
  }
  if (in.empty() || out.empty()) {
    std::cerr << "usage: fxbuild DESCRIPTION -o OUTPUT\n";
    return 2;
  }
  std::ifstream file(in, std::ios::binary);
  if (!file) {
    std::cerr << in << ": cannot be read\n";
    return 1;
  }
  std::string text;
  // One byte beyond the limit is enough to detect an oversized file without reading the rest.
  text.resize(fxbuild::kMaxDescriptionBytes + 1);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (text.size() > fxbuild::kMaxDescriptionBytes) {
    std::cerr << in << ": larger than 4 MiB\n";
    return 1;
  }
  fxbuild::EffectDescription effect;
  std::string error;
  std::vector<std::uint8_t> data;
  // The steps run in this order and stop at the first failure, whose message is in error. The
  // output is opened only after all three succeed, so a bad description leaves an existing file
  // untouched.
  if (!fxbuild::ParseDescription(text, &effect, &error) || !fxbuild::BuildEffect(effect, &data, &error) ||
      !fxbuild::CheckEffect(data, effect, &error)) {
    std::cerr << in << ": " << error << "\n";
    return 1;
  }
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  o.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!o) {
    std::cerr << out << ": cannot be written\n";
    return 1;
  }
  return 0;
}
