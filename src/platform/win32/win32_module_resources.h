#pragma once
// Module resources of a Windows program: FindResourceW, LoadResource,
// LockResource and SizeofResource over the program's own module and over
// libraries opened as data files (LoadLibraryExW with
// LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE), so that a
// library's start-up code never runs. Libraries are looked for in the
// program's own folder only and stay open until the process ends.

#include <map>
#include <string>

#include "platform/module_resources.h"

namespace platform {

class Win32ModuleResources : public ModuleResources {
 public:
  std::span<const std::uint8_t> ProgramResource(ResourceType type, std::int64_t id) override;
  LibraryHandle OpenLibrary(std::u16string_view file_name) override;
  std::span<const std::uint8_t> LibraryResource(LibraryHandle library, ResourceType type, std::int64_t id) override;

 private:
  std::map<std::u16string, LibraryHandle> opened_;
};

}  // namespace platform
