/*
 * Each call opens its key, creating it if it is missing even for a read, and closes it again; a
 * read succeeds only when the stored size equals the requested one, and a failed write goes
 * unreported.
 */
#pragma once
// Settings in the registry under HKEY_CURRENT_USER.

#include "platform/settings_store.h"

namespace platform::win32 {

class RegistryStore : public SettingsStore {
 public:
  bool ReadDword(const std::u16string& key, const std::u16string& name, std::uint32_t& value) override;
  bool ReadBinary(const std::u16string& key, const std::u16string& name,
                  std::span<std::uint8_t> out) override;
  void WriteDword(const std::u16string& key, const std::u16string& name, std::uint32_t value) override;
  void WriteBinary(const std::u16string& key, const std::u16string& name,
                   std::span<const std::uint8_t> data) override;
};

}  // namespace platform::win32
