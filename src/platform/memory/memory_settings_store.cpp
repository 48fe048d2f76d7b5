/*
 * Keeps each setting as raw bytes in one map, so both value kinds share an entry: a written dword
 * can be read back as four binary bytes. A failed read leaves the output untouched, and writes do
 * nothing while fail_writes is set.
 */
#include "platform/memory/memory_settings_store.h"

#include <algorithm>
#include <cstring>

namespace platform::memory {

bool MemorySettingsStore::ReadDword(const std::u16string& key, const std::u16string& name,
                                    std::uint32_t& value) {
  const auto it = values.find({key, name});
  // Longer entries pass and give their first four bytes; a 3-byte entry fails.
  if (it == values.end() || it->second.size() < sizeof(value)) return false;
  std::memcpy(&value, it->second.data(), sizeof(value));
  return true;
}

bool MemorySettingsStore::ReadBinary(const std::u16string& key, const std::u16string& name,
                                     std::span<std::uint8_t> out) {
  const auto it = values.find({key, name});
  // The size must match exactly here: 8 stored bytes do not fill a 4-byte buffer.
  if (it == values.end() || it->second.size() != out.size()) return false;
  std::copy(it->second.begin(), it->second.end(), out.begin());
  return true;
}

void MemorySettingsStore::WriteDword(const std::u16string& key, const std::u16string& name,
                                     std::uint32_t value) {
  if (fail_writes) return;
  std::vector<std::uint8_t> bytes(sizeof(value));
  std::memcpy(bytes.data(), &value, sizeof(value));
  values[{key, name}] = std::move(bytes);
}

void MemorySettingsStore::WriteBinary(const std::u16string& key, const std::u16string& name,
                                      std::span<const std::uint8_t> data) {
  if (fail_writes) return;
  values[{key, name}].assign(data.begin(), data.end());
}

}  // namespace platform::memory
