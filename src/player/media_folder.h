#pragma once
// The default media of an installed player, as plain files: without a
// saver (.scr) there is no program image to carry the program's own
// resources and no shared_assets.dll beside a scene document, so the
// installation keeps them in a media folder:
//   MEDIA/program/DDS-2.png                the program's resource "DDS" 2
//   MEDIA/shared_assets.dll/DDS-5.jpg      resource "DDS" 5 of that library
//   MEDIA/shared_assets.dll/10-63.fxo      resource type 10 (RT_RCDATA), id 63
// One file per resource, named TYPE-ID with any extension; TYPE is the
// type's name or its number, names compare ignoring ASCII case. What the
// scene's own source has (the saver, a library beside the document) wins;
// the media folder only fills in what it lacks.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/module_resources.h"

namespace player {

// Files of the media folder larger than this are not read.
constexpr std::uintmax_t kMaxMediaFileBytes = 64u << 20;

class MediaFolderResources : public platform::ModuleResources {
 public:
  // first: the scene's own resources (may be null); folder: the media folder.
  MediaFolderResources(std::unique_ptr<platform::ModuleResources> first, std::filesystem::path folder);

  std::span<const std::uint8_t> ProgramResource(platform::ResourceType type, std::int64_t id) override;
  platform::LibraryHandle OpenLibrary(std::u16string_view file_name) override;
  std::span<const std::uint8_t> LibraryResource(platform::LibraryHandle library, platform::ResourceType type,
                                                std::int64_t id) override;

 private:
  // A library of the media folder: its folder's path and the files read.
  struct Folder {
    std::filesystem::path path;
    std::map<std::u16string, std::vector<std::uint8_t>> files;  // by lower-case TYPE-ID
  };
  std::span<const std::uint8_t> FromFolder(Folder& folder, platform::ResourceType type, std::int64_t id);

  std::unique_ptr<platform::ModuleResources> first_;
  std::filesystem::path folder_;
  Folder program_;
  std::map<std::u16string, std::unique_ptr<Folder>> libraries_;  // by lower-case name; null: none
  // The handles of the first resources that were found there (they were
  // handed out as they are).
  std::map<platform::LibraryHandle, bool> first_handles_;
};

}  // namespace player
