#pragma once
// Module resources held in memory, for native tests: the program's resources
// and named libraries are filled by the test, and every library request is
// counted so that tests can tell whether a library was asked for at all.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/module_resources.h"

namespace platform {

class MemoryModuleResources : public ModuleResources {
 public:
  // A library's (or the program's) resources by type and id.
  class Module {
   public:
    void Add(ResourceType type, std::uint16_t id, std::vector<std::uint8_t> bytes);
    std::span<const std::uint8_t> Find(ResourceType type, std::int64_t id) const;

   private:
    std::map<std::tuple<std::u16string, std::uint16_t, std::uint16_t>, std::vector<std::uint8_t>> resources_;
  };

  Module& Program() { return program_; }
  // Makes a library of that name openable and returns it.
  Module& AddLibrary(const std::u16string& file_name);

  std::span<const std::uint8_t> ProgramResource(ResourceType type, std::int64_t id) override;
  LibraryHandle OpenLibrary(std::u16string_view file_name) override;
  std::span<const std::uint8_t> LibraryResource(LibraryHandle library, ResourceType type, std::int64_t id) override;

  // Requests so far: OpenLibrary calls (found or not) and resource lookups
  // of the program and of libraries.
  int library_opens = 0;
  int program_lookups = 0;
  int library_lookups = 0;

 private:
  Module program_;
  std::map<std::u16string, std::unique_ptr<Module>> libraries_;
};

}  // namespace platform
