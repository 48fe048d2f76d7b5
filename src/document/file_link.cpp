#include "document/file_link.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace {
std::atomic<std::int64_t> generated_stamps{0};
}  // namespace

ResourceKey ResourceKey::FromLibrary(std::u16string library_name, std::int64_t resource_id) {
  return ResourceKey(std::move(library_name), resource_id);
}

ResourceKey ResourceKey::FromPath(std::u16string path) {
  std::error_code error;
  const std::filesystem::path p(path);
  const auto modified = std::filesystem::last_write_time(p, error);
  std::int64_t stamp = 0;
  if (!error) {
    const auto system = std::chrono::file_clock::to_sys(modified);
    stamp = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
  }
  return ResourceKey(std::move(path), stamp);
}

ResourceKey ResourceKey::FromLibraryFile(const LibraryFile& file) {
  if (file.resource_id != 0) return FromLibrary(file.library_name, file.resource_id);
  return ResourceKey(file.file_name, NextGeneratedStamp());
}

std::int64_t ResourceKey::NextGeneratedStamp() { return ++generated_stamps; }

bool ResourceKey::IsLibraryName() const {
  const auto dot = name.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  std::u16string extension = name.substr(dot);
  for (char16_t& c : extension) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return extension == u".dll";
}

void TransferKey(FieldIO& io, ResourceKey& key) {
  io.String("name", key.name);
  io.Int64("stamp", key.stamp);
}

DS_FileLink3::~DS_FileLink3() = default;

void DS_FileLink3::Transfer(FieldIO& io, const char* name) {
  io.BeginGroup(name);
  if (io.Reading()) {
    ResourceKey fresh;
    TransferKey(io, fresh);
    key = std::move(fresh);
  } else {
    TransferKey(io, key);
  }
  io.EndGroup();
}

void ReadFileLink(DS_IOF_Virtual& ar, DS_FileLink3& link) {
  FieldReader reader(ar);
  link.Transfer(reader, "");
}
