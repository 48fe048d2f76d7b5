/*
 * Answers resource lookups from maps that the caller fills through Add. AddLibrary creates a named
 * module, OpenLibrary hands out that module's address as the handle, and LibraryResource casts the
 * handle back to search it. The counters go up before any check, so refused requests count too.
 */
#include "platform/memory/memory_module_resources.h"

namespace platform {

void MemoryModuleResources::Module::Add(ResourceType type, std::uint16_t id, std::vector<std::uint8_t> bytes) {
  resources_[{std::u16string(type.name), type.number, id}] = std::move(bytes);
}

std::span<const std::uint8_t> MemoryModuleResources::Module::Find(ResourceType type, std::int64_t id) const {
  // Must come before the cast to 16 bits: 65537 would wrap to 1 and find another resource.
  if (!IsResourceId(id)) return {};
  const auto it = resources_.find({std::u16string(type.name), type.number, static_cast<std::uint16_t>(id)});
  if (it == resources_.end()) return {};
  return it->second;
}

MemoryModuleResources::Module& MemoryModuleResources::AddLibrary(const std::u16string& file_name) {
  auto& module = libraries_[file_name];
  // A repeated name keeps its module and contents, so handles already given out stay valid.
  if (!module) module = std::make_unique<Module>();
  return *module;
}

std::span<const std::uint8_t> MemoryModuleResources::ProgramResource(ResourceType type, std::int64_t id) {
  ++program_lookups;
  return program_.Find(type, id);
}

LibraryHandle MemoryModuleResources::OpenLibrary(std::u16string_view file_name) {
  ++library_opens;
  if (!IsBareFileName(file_name)) return nullptr;
  const auto it = libraries_.find(std::u16string(file_name));
  return it == libraries_.end() ? nullptr : it->second.get();
}

std::span<const std::uint8_t> MemoryModuleResources::LibraryResource(LibraryHandle library, ResourceType type,
                                                                     std::int64_t id) {
  ++library_lookups;
  if (!library) return {};
  return static_cast<const Module*>(library)->Find(type, id);
}

}  // namespace platform
