// libFuzzer target over the document loader, the writer and scenetool's dump.
// A malformed document may only fail with DocumentError; anything else (a
// crash, a sanitizer report, another exception, an allocation above the
// fuzzer's malloc limit, a hang) is a finding. A document that loads must
// write back to bytes that load again, and from then on writing is stable.
// (One round may change bytes: a stored text whose first unit is zero reads
// as an empty text, which is written with length 0, and a stored length of 0
// keeps the class's default on the next read.)

#include <cstdint>
#include <cstdlib>
#include <span>

#include "document/scene_document.h"
#include "scene_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    SceneDocument document = ReadSceneDocument(bytes);
    const std::vector<std::uint8_t> first = WriteSceneDocument(document);
    std::vector<std::uint8_t> second;
    try {
      SceneDocument again = ReadSceneDocument(first);
      second = WriteSceneDocument(again);
    } catch (const DocumentError&) {
      std::abort();  // the writer wrote what the reader cannot read
    }
    SceneDocument third = ReadSceneDocument(second);
    if (WriteSceneDocument(third) != second) std::abort();
  } catch (const DocumentError& e) {
    if (e.code() != 0x8200000B) std::abort();
  }
  try {
    const scenetool::Json dump = scenetool::DumpDocument(bytes);
    (void)dump.dump();
  } catch (const DocumentError&) {
  }
  return 0;
}
