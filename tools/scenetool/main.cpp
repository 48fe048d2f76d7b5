// scenetool: the scene document as JSON.
//   scenetool dump FILE             prints the document as JSON
//   scenetool pack JSON -o FILE     writes a document from that JSON

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "core/errors.h"
#include "core/text.h"
#include "document/archive.h"
#include "scene_json.h"

namespace {

int Usage() {
  std::cerr << "usage: scenetool dump FILE\n"
               "       scenetool pack JSON -o FILE\n";
  return 2;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void ReportDocumentError(const std::string& path, const DocumentError& e) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", e.code());
  std::cerr << path << ": error " << code << ": " << core::ErrorMessage(e.code()) << "\n"
            << "  at byte offset " << e.offset() << ": " << e.message() << "\n";
  if (!e.class_name().empty()) std::cerr << "  class name: " << core::Utf16ToUtf8(e.class_name()) << "\n";
}

int Dump(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(path, bytes)) {
    std::cerr << "scenetool: cannot read " << path << "\n";
    return 1;
  }
  try {
    std::cout << scenetool::DumpDocument(bytes).dump(2) << "\n";
    return 0;
  } catch (const DocumentError& e) {
    ReportDocumentError(path, e);
    return 1;
  }
}

int Pack(const std::string& json_path, const std::string& out_path) {
  std::ifstream in(json_path);
  if (!in) {
    std::cerr << "scenetool: cannot read " << json_path << "\n";
    return 1;
  }
  try {
    const scenetool::Json manifest = scenetool::Json::parse(in);
    const auto base_dir = std::filesystem::absolute(json_path).parent_path();
    const std::vector<std::uint8_t> bytes = scenetool::PackDocument(manifest, base_dir);
    std::ofstream out(out_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << "scenetool: cannot write " << out_path << "\n";
      return 1;
    }
    return 0;
  } catch (const DocumentError& e) {
    ReportDocumentError(json_path, e);
    return 1;
  } catch (const std::exception& e) {
    std::cerr << json_path << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  if (args.size() == 4 && args[0] == "pack" && args[2] == "-o") return Pack(args[1], args[3]);
  return Usage();
}
