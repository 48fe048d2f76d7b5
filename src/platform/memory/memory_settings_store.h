#pragma once
// Settings held in memory, for tests.

#include <map>
#include <utility>
#include <vector>

#include "platform/settings_store.h"

namespace platform::memory {

class MemorySettingsStore : public SettingsStore {
 public:
  bool ReadDword(const std::u16string& key, const std::u16string& name, std::uint32_t& value) override;
  bool ReadBinary(const std::u16string& key, const std::u16string& name,
                  std::span<std::uint8_t> out) override;
  void WriteDword(const std::u16string& key, const std::u16string& name, std::uint32_t value) override;
  void WriteBinary(const std::u16string& key, const std::u16string& name,
                   std::span<const std::uint8_t> data) override;

  // Every value by key and name, as stored bytes.
  std::map<std::pair<std::u16string, std::u16string>, std::vector<std::uint8_t>> values;
  bool fail_writes = false;  // a store that cannot be written
};

}  // namespace platform::memory
