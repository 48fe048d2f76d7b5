#pragma once
// The player's settings: the saver's values under the saver's names, kept
// in a small text file in the user's configuration folder
// ($XDG_CONFIG_HOME/glimmersaver/glimmerplayer.conf, or ~/.config/...),
// one "Name=value" a line, # for comments:
//   StretchPicture=1
//   SoundVolume=100
//   SoundBalance=50
//   MuteSound=0
// Values are decimal DWORDs. A missing file or value leaves the saver's
// default; lines the store does not understand are kept as they are when it
// writes. The key path of the settings store is not used: there is one set
// of values.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings_store.h"

namespace player {

// Where the file lives for this user; empty when neither XDG_CONFIG_HOME
// nor HOME is set.
std::filesystem::path DefaultConfigPath();

class ConfigFileStore : public platform::SettingsStore {
 public:
  explicit ConfigFileStore(std::filesystem::path path);

  bool ReadDword(const std::u16string& key, const std::u16string& name, std::uint32_t& value) override;
  // Binary values are not kept in the file.
  bool ReadBinary(const std::u16string& key, const std::u16string& name, std::span<std::uint8_t> out) override;
  void WriteDword(const std::u16string& key, const std::u16string& name, std::uint32_t value) override;
  void WriteBinary(const std::u16string& key, const std::u16string& name,
                   std::span<const std::uint8_t> data) override {}

 private:
  std::vector<std::string> ReadLines() const;
  std::filesystem::path path_;
};

}  // namespace player
