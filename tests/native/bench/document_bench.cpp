// Loading a 2 MB scene document from memory: time per load and bytes
// allocated per load. The document has the shape of the shipped one: a
// slide show, then a resource manager whose embedded files make up nearly
// all of its bytes. Run: build/native/tests/native/bench/document_bench

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "alloc_counter.h"
#include "document/scene_document.h"

namespace {


// The loop writes through the pointer AllocateData returns. Byte i is fill + 7 * i cut to eight
// bits: with fill 1 the bytes run 1, 8, 15 and start over after 256, so the content is the same on
// each run.
LibraryFile File(std::int32_t id, std::u16string library, std::size_t size, std::uint8_t fill, std::u16string name) {
  LibraryFile f;
  f.resource_id = id;
  f.library_name = std::move(library);
  std::uint8_t* data = f.AllocateData(static_cast<std::uint32_t>(size));
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(fill + i * 7);
  f.file_name = std::move(name);
  return f;
}

// The embedded files add up to 2,089,751 bytes: 417,445 in the two pictures, 889,000 in the
// library images, 84,000 in the models and 699,306 in the two masks.
std::vector<std::uint8_t> ShippedSizeDocument() {
  SceneDocument document;
  document.root = CreateSlideShow();
  auto& m = *(document.resources = std::make_unique<DS_DocResManager>());
  m.RawImages[ResourceKey(u"C:\\Users\\author\\Pictures\\forest.png", 1331467642)] = {
      File(0, u"", 38267, 1, u"C:\\Users\\author\\Pictures\\forest.png")};
  m.RawImages[ResourceKey(u"C:\\Users\\author\\Pictures\\lake.jpg", 1331467700)] = {
      File(0, u"", 379178, 2, u"C:\\Users\\author\\Pictures\\lake.jpg")};
  int n = 0;
  // n steps the size by 9000 per file, from 100000 for id 6 to 154000 for id 103.
  for (int id : {6, 26, 27, 42, 44, 89, 103}) {
    m.RawImages[ResourceKey(u"shared_assets.dll", id)] = {File(id, u"shared_assets.dll", 100000 + 9000 * n++, 3, u"")};
  }
  for (int id : {68, 69}) m.RawModels[ResourceKey(u"shared_assets.dll", id)] = {File(id, u"shared_assets.dll", 30000, 4, u"")};
  for (int id : {12, 13}) m.RawModels[ResourceKey(u"shared_assets.dll", id)] = {File(id, u"shared_assets.dll", 12000, 5, u"")};
  for (int i = 0; i < 2; ++i) {
    GuidFile g;
    // The guid is the map key, so the two must differ (here in the last digit) or the second file
    // would replace the first.
    g.guid = i == 0 ? u"{9D8B6C95-CF81-4F5F-8914-7EB55BED6FBA}" : u"{9D8B6C95-CF81-4F5F-8914-7EB55BED6FBB}";
    g.flag = 1;
    // Assigns only the EmbeddedFile part of what File returns.
    static_cast<EmbeddedFile&>(g.file) = File(0, u"", 349653, 6, u"mask.dds");
    m.GuidFiles[g.guid] = g;
  }
  return WriteSceneDocument(document);
}

void BM_ReadSceneDocument(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = ShippedSizeDocument();
  std::size_t bytes_per_load = 0;
  std::size_t allocations_per_load = 0;
  // The counters start from zero on each pass, so the figures reported are those of the last load,
  // not a sum. Counting is on only around the read itself; destroying the document at the end of
  // the pass is still in the measured time.
  for (auto _ : state) {
    allocated_bytes = 0;
    allocations = 0;
    counting = true;
    SceneDocument document = ReadSceneDocument(bytes);
    counting = false;
    bytes_per_load = allocated_bytes;
    allocations_per_load = allocations;
    benchmark::DoNotOptimize(document.resources.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["document_bytes"] = static_cast<double>(bytes.size());
  state.counters["allocated_bytes"] = static_cast<double>(bytes_per_load);
  state.counters["allocations"] = static_cast<double>(allocations_per_load);
}
BENCHMARK(BM_ReadSceneDocument)->Unit(benchmark::kMicrosecond);

// The floor: one copy of the document's bytes.
void BM_MemcpyDocumentSize(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = ShippedSizeDocument();
  // Allocated before the loop, so the passes time the copying alone.
  std::vector<std::uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemcpyDocumentSize)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
