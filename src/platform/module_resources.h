#pragma once
// Module resources: the bytes of a resource, by type and numeric id, from the
// program itself or from a resource library named by file name. Libraries
// are opened for their resources only: none of their code runs.
//
// The scene reads them through its scene context (core/scene_context.h): the
// Win32 ones in the saver, the scene source's in the player, in-memory ones
// in native tests; while none is set, nothing is found.

#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

// A resource type: a name ("DDS") or, when the name is empty, a number
// (RT_RCDATA is 10).
struct ResourceType {
  std::u16string_view name;
  std::uint16_t number = 0;
};
inline constexpr ResourceType kDdsResource{u"DDS", 0};
inline constexpr ResourceType kRcDataResource{{}, 10};

// Resource ids are 16-bit numbers from 1; any other value names no resource.
constexpr bool IsResourceId(std::int64_t id) { return id >= 1 && id <= 0xFFFF; }

// True for a library file name that names a file in one known folder: not
// empty, no drive or stream colon, no separator of either kind, no "..", no
// control characters. Every other name is refused before any file is looked
// at.
bool IsBareFileName(std::u16string_view name);

// An open library; null for none. Valid until its ModuleResources goes.
using LibraryHandle = const void*;

class ModuleResources {
 public:
  virtual ~ModuleResources() = default;

  // The bytes of the program's own resource; empty when it has none.
  virtual std::span<const std::uint8_t> ProgramResource(ResourceType type, std::int64_t id) = 0;
  // Opens the library of that bare file name, looked for in the program's
  // own folder only; null when the name is not bare or the library cannot
  // be opened. Opening the same name twice may return the same handle.
  virtual LibraryHandle OpenLibrary(std::u16string_view file_name) = 0;
  // The bytes of a resource of an open library; empty when it has none.
  virtual std::span<const std::uint8_t> LibraryResource(LibraryHandle library, ResourceType type,
                                                        std::int64_t id) = 0;
};

}  // namespace platform
