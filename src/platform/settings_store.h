#pragma once
// The settings store: DWORD and binary values by name under a key path
// (under the current user's settings root). Failures are the caller's to
// ignore: a read that fails leaves the destination as it was.

#include <cstdint>
#include <span>
#include <string>

namespace platform {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Reads the first four bytes of the value; false when the key or the
  // value is missing (the type is not checked).
  virtual bool ReadDword(const std::u16string& key, const std::u16string& name,
                         std::uint32_t& value) = 0;
  // Reads a value of exactly out.size() bytes; false otherwise.
  virtual bool ReadBinary(const std::u16string& key, const std::u16string& name,
                          std::span<std::uint8_t> out) = 0;
  // Creates the key when needed and writes the value.
  virtual void WriteDword(const std::u16string& key, const std::u16string& name,
                          std::uint32_t value) = 0;
  virtual void WriteBinary(const std::u16string& key, const std::u16string& name,
                           std::span<const std::uint8_t> data) = 0;
};

}  // namespace platform
