// libFuzzer target over scenetool's pack: manifest text in, document bytes
// out. A bad manifest may only be refused (a JSON parse or type error, a
// runtime_error naming its place, or DocumentError for an unknown class);
// anything else is a finding. What pack writes must load again.
//
// Files named by the manifest are read from the current folder: the test
// runs in a scratch folder holding a few small pictures. A name that leaves
// that folder is skipped, so that a mutation cannot make the fuzzer read
// /dev/zero or the machine's own files.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

#include "document/scene_document.h"
#include "scene_json.h"

namespace {

bool StaysHere(const scenetool::Json& j) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    return s.find('/') == std::string::npos && s.find('\\') == std::string::npos && s.find("..") == std::string::npos;
  }
  if (j.is_structured()) {
    for (const auto& item : j) {
      if (!StaysHere(item)) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const scenetool::Json manifest = scenetool::Json::parse(data, data + size, nullptr, false);
  if (manifest.is_discarded() || !StaysHere(manifest)) return 0;
  std::vector<std::uint8_t> document;
  try {
    document = scenetool::PackDocument(manifest, std::filesystem::current_path());
  } catch (const DocumentError&) {
    return 0;
  } catch (const scenetool::Json::exception&) {
    return 0;
  } catch (const std::runtime_error&) {
    return 0;
  }
  try {
    (void)ReadSceneDocument(document);
  } catch (const DocumentError&) {
    std::abort();  // pack wrote what the loader cannot read
  }
  return 0;
}
