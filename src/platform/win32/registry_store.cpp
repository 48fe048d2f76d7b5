#include "platform/win32/registry_store.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "core/text.h"

namespace platform::win32 {

namespace {

// Opens the key, creating it when it is missing (with full access, as the
// settings dialog also writes through it); null on failure.
HKEY OpenKey(const std::u16string& key) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, core::ToWide(key).c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS)
    return nullptr;
  return handle;
}

// Reads up to size bytes; the number of bytes the value holds, or -1.
long long Read(const std::u16string& key, const std::u16string& name, void* out, DWORD size) {
  HKEY handle = OpenKey(key);
  if (!handle) return -1;
  DWORD got = size;
  const LSTATUS status = RegQueryValueExW(handle, core::ToWide(name).c_str(), nullptr, nullptr,
                                          static_cast<BYTE*>(out), &got);
  RegCloseKey(handle);
  return status == ERROR_SUCCESS ? static_cast<long long>(got) : -1;
}

void Write(const std::u16string& key, const std::u16string& name, DWORD type, const void* data,
           DWORD size) {
  HKEY handle = OpenKey(key);
  if (!handle) return;
  RegSetValueExW(handle, core::ToWide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(handle);
}

}  // namespace

bool RegistryStore::ReadDword(const std::u16string& key, const std::u16string& name,
                              std::uint32_t& value) {
  // A value longer than four bytes fails to read rather than being cut.
  DWORD read = 0;
  if (Read(key, name, &read, sizeof(read)) != sizeof(read)) return false;
  value = read;
  return true;
}

bool RegistryStore::ReadBinary(const std::u16string& key, const std::u16string& name,
                               std::span<std::uint8_t> out) {
  std::vector<std::uint8_t> buffer(out.size());
  if (Read(key, name, buffer.data(), static_cast<DWORD>(buffer.size())) !=
      static_cast<long long>(out.size()))
    return false;
  std::copy(buffer.begin(), buffer.end(), out.begin());
  return true;
}

void RegistryStore::WriteDword(const std::u16string& key, const std::u16string& name,
                               std::uint32_t value) {
  const DWORD v = value;
  Write(key, name, REG_DWORD, &v, sizeof(v));
}

void RegistryStore::WriteBinary(const std::u16string& key, const std::u16string& name,
                                std::span<const std::uint8_t> data) {
  Write(key, name, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
}

}  // namespace platform::win32
