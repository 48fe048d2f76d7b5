/*
 * Looks a resource up in the wrapped source first, then among the files of a folder, keeping what
 * it reads in memory. OpenLibrary passes handles of the wrapped source through unchanged, while
 * the handle of a folder library is the address of its Folder; LibraryResource uses the recorded
 * handles to send each request to the right side. Spans served from the folder point into the
 * cached bytes and last as long as this object.
 */
#include "player/media_folder.h"

#include <fstream>
#include <system_error>

namespace player {
namespace {

std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

// "dds-5" for resource "DDS" 5, "10-63" for type 10, id 63.
std::u16string FileStem(platform::ResourceType type, std::int64_t id) {
  std::u16string stem = type.name.empty() ? std::u16string() : Lower(type.name);
  if (type.name.empty())
    for (char c : std::to_string(type.number)) stem += static_cast<char16_t>(c);
  stem += u'-';
  for (char c : std::to_string(id)) stem += static_cast<char16_t>(c);
  return stem;
}

}  // namespace

MediaFolderResources::MediaFolderResources(std::unique_ptr<platform::ModuleResources> first,
                                           std::filesystem::path folder)
    : first_(std::move(first)), folder_(std::move(folder)) {
  if (!folder_.empty()) program_.path = folder_ / "program";
}

std::span<const std::uint8_t> MediaFolderResources::FromFolder(Folder& folder, platform::ResourceType type,
                                                               std::int64_t id) {
  if (!platform::IsResourceId(id) || folder.path.empty()) return {};
  const std::u16string stem = FileStem(type, id);
  auto it = folder.files.find(stem);
  if (it == folder.files.end()) {
    std::vector<std::uint8_t> bytes;
    std::error_code error;
    for (std::filesystem::directory_iterator file(folder.path, error), end; !error && file != end;
         file.increment(error)) {
      // The extension plays no part, so with both DDS-5.jpg and DDS-5.png present the one the
      // directory lists first is used, and that order is unspecified. The search ends at the first
      // match even if its size or contents cannot be used.
      if (Lower(file->path().stem().u16string()) != stem || !file->is_regular_file(error)) continue;
      const std::uintmax_t size = file->file_size(error);
      if (error || size == 0 || size > kMaxMediaFileBytes) break;
      bytes.resize(static_cast<std::size_t>(size));
      std::ifstream in(file->path(), std::ios::binary);
      if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) bytes.clear();
      break;
    }
    // Misses are stored too, as empty vectors, so the folder is not searched again for them and a
    // file added later is not noticed. Map entries do not move, which keeps earlier spans valid as
    // others are added.
    it = folder.files.emplace(stem, std::move(bytes)).first;
  }
  return it->second;
}

std::span<const std::uint8_t> MediaFolderResources::ProgramResource(platform::ResourceType type, std::int64_t id) {
  if (first_) {
    if (auto bytes = first_->ProgramResource(type, id); !bytes.empty()) return bytes;
  }
  return FromFolder(program_, type, id);
}

platform::LibraryHandle MediaFolderResources::OpenLibrary(std::u16string_view file_name) {
  if (!platform::IsBareFileName(file_name)) return nullptr;
  if (first_) {
    // A library opened here is used whole: resources it lacks are not looked for in the media
    // folder.
    if (platform::LibraryHandle handle = first_->OpenLibrary(file_name)) {
      first_handles_[handle] = true;
      return handle;
    }
  }
  const std::u16string key = Lower(file_name);
  auto it = libraries_.find(key);
  if (it == libraries_.end()) {
    std::unique_ptr<Folder> folder;
    std::error_code error;
    // The path is built from the lower-case key, so on a case-sensitive file system the folder's
    // name must be in lower case.
    const std::filesystem::path path = folder_ / std::filesystem::path(key);
    if (!folder_.empty() && std::filesystem::is_directory(path, error)) {
      folder = std::make_unique<Folder>();
      folder->path = path;
    }
    it = libraries_.emplace(key, std::move(folder)).first;
  }
  return it->second.get();
}

std::span<const std::uint8_t> MediaFolderResources::LibraryResource(platform::LibraryHandle library,
                                                                    platform::ResourceType type, std::int64_t id) {
  if (!library) return {};
  // The handle is compared by address and not dereferenced, since it may belong to the first
  // source and be no Folder at all.
  for (auto& [name, folder] : libraries_)
    if (folder.get() == library) return FromFolder(*folder, type, id);
  if (first_ && first_handles_.count(library)) return first_->LibraryResource(library, type, id);
  return {};
}

}  // namespace player
