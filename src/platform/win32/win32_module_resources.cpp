/*
 * Finds resources in a loaded module and returns views of their bytes in place, without copying.
 * Lookups in the program and in a library share FindIn. A library is first opened by its bare name
 * from the program's folder; its handle is then remembered under that name and passed back in for
 * lookups. An empty span or a null handle stands for failure.
 */
#include "platform/win32/win32_module_resources.h"

#include <windows.h>

#include <string>

#include "core/text.h"

namespace platform {

namespace {

std::span<const std::uint8_t> FindIn(HMODULE module, ResourceType type, std::int64_t id) {
  if (!module || !IsResourceId(id)) return {};
  const std::wstring type_name = core::ToWide(type.name);
  // A type with an empty name is looked up by number. type_name has to stay alive until the search
  // is done, as type_arg may point into it.
  const wchar_t* type_arg = type.name.empty() ? MAKEINTRESOURCEW(type.number) : type_name.c_str();
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(id)), type_arg);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return {};
  return {static_cast<const std::uint8_t*>(bytes), size};
}

// The folder of the running program, with its closing separator.
std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut and the buffer's full size returned, so only a smaller
    // result is complete. The buffer doubles from 260 to 520, 1040 and so on; a path that still
    // fails to fit at 33280 gives an empty result.
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

std::span<const std::uint8_t> Win32ModuleResources::ProgramResource(ResourceType type, std::int64_t id) {
  return FindIn(GetModuleHandleW(nullptr), type, id);
}

LibraryHandle Win32ModuleResources::OpenLibrary(std::u16string_view file_name) {
  if (!IsBareFileName(file_name)) return nullptr;
  const std::u16string name(file_name);
  if (const auto it = opened_.find(name); it != opened_.end()) return it->second;
  const std::wstring folder = ProgramFolder();
  if (folder.empty()) return nullptr;
  const std::wstring path = folder + core::ToWide(file_name);
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return nullptr;  // not remembered: the next request tries again
  opened_[name] = module;
  return module;
}

std::span<const std::uint8_t> Win32ModuleResources::LibraryResource(LibraryHandle library, ResourceType type,
                                                                    std::int64_t id) {
  return FindIn(static_cast<HMODULE>(const_cast<void*>(library)), type, id);
}

}  // namespace platform
