#include "document/resource_manager.h"

#include <utility>

namespace {

constexpr std::size_t kMinKeyBytes = kMinStringBytes + 8;

// One table entry while it is transferred: a key and its list.
template <class T>
struct TableEntry {
  ResourceKey key;
  std::vector<T> values;
};

// Transfers a key-to-list table as its stored count of entries.
template <class T, class Value>
void TransferTable(FieldIO& io, const char* name, const char* values_name,
                   std::map<ResourceKey, std::vector<T>>& table, std::size_t min_value_bytes, Value&& value) {
  std::vector<TableEntry<T>> entries;
  if (!io.Reading()) {
    entries.reserve(table.size());
    for (auto& [key, values] : table) entries.push_back({key, values});
  }
  Array(io, name, entries, kMinKeyBytes + 4, [&](TableEntry<T>& entry) {
    TransferKey(io, entry.key);
    Array(io, values_name, entry.values, min_value_bytes, [&](T& v) { value(v); });
  });
  if (io.Reading()) {
    table.clear();
    for (auto& entry : entries) table[std::move(entry.key)] = std::move(entry.values);
  }
}

}  // namespace

DS_DocResManager::DS_DocResManager() = default;

DS_DocResManager::~DS_DocResManager() {
  if (CurrentResourceManager() == this) CurrentResourceManager() = nullptr;
}

void DS_DocResManager::Transfer(FieldIO& io) {
  Header(io, header_);
  const std::int32_t v = header_.version;
  TransferTable(io, "RawImages", "files", RawImages, kMinLibraryFileBytes, [&](LibraryFile& f) { io.LibraryFile("", f); });
  TransferTable(io, "FrameDurations", "durations", FrameDurations, 4, [&](float& f) { io.Float("", f); });
  if (v != 1) {
    TransferTable(io, "RawModels", "files", RawModels, kMinLibraryFileBytes, [&](LibraryFile& f) { io.LibraryFile("", f); });
  }
  if (v != 1 && v != 2) {
    std::vector<GuidFile> files;
    if (!io.Reading()) {
      for (auto& [guid, file] : GuidFiles) files.push_back(file);
    }
    Array(io, "GuidFiles", files, 2 * kMinStringBytes + 1 + kMinDataBlockBytes, [&](GuidFile& f) {
      io.String("guid", f.guid);
      io.String("name", f.name);
      io.Byte("flag", f.flag);
      io.DataBlock("file", f.file);
    });
    if (io.Reading()) {
      GuidFiles.clear();
      for (auto& f : files) {
        std::u16string guid = f.guid;
        GuidFiles[std::move(guid)] = std::move(f);
      }
    }
  }
}

DS_DocResManager*& CurrentResourceManager() {
  static DS_DocResManager* current = nullptr;
  return current;
}
