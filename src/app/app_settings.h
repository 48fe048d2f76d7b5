#pragma once
// The application's own settings: whether the background picture is
// stretched, and the sound volume, balance and mute, as DWORD values in the
// settings store; and the maker's website, opened in the default browser.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/browser.h"
#include "platform/settings_store.h"

namespace app {

// Where the settings live, under the current user's root.
inline constexpr char16_t kSettingsPath[] = u"Software\\Veldmoor\\Glimmerforge\\Screensaver\\";

// Value names; the double quotes are part of each name.
inline constexpr char16_t kStretchPictureValue[] = u"\"StretchPicture\"";
inline constexpr char16_t kSoundVolumeValue[] = u"\"SoundVolume\"";
inline constexpr char16_t kSoundBalanceValue[] = u"\"SoundBalance\"";
inline constexpr char16_t kMuteSoundValue[] = u"\"MuteSound\"";

struct SoundSettings {
  std::uint32_t volume = 100;  // 0..100
  std::uint32_t balance = 50;  // stored only; playback does not use it
  bool muted = false;
  bool operator==(const SoundSettings&) const = default;
};

class AppSettings {
 public:
  explicit AppSettings(platform::SettingsStore& store, std::u16string path = kSettingsPath)
      : store_(store), path_(std::move(path)) {}

  // Whether the background picture is stretched over the screen (else it is
  // fitted with black bars). Read from the store on the first call only.
  bool StretchSetting();
  // Sets this object's copy and stores it.
  void SaveStretchSetting(bool stretch);

  // The stored sound values; a missing value leaves the field as given, and
  // a volume above 100 reads as 100.
  SoundSettings ReadSoundSettings(SoundSettings defaults = {}) const;
  void WriteSoundSettings(const SoundSettings& sound);

  platform::SettingsStore& store() const { return store_; }
  const std::u16string& path() const { return path_; }

 private:
  platform::SettingsStore& store_;
  std::u16string path_;
  std::optional<bool> stretch_;
};

// The sound dialog's vertical trackbar runs 0..100 with the loud end at the
// top, where a trackbar's position is 0.
int VolumeToTrackbar(std::uint32_t volume);
std::uint32_t TrackbarToVolume(int position);

// The website address with the query that tells the site where the visitor
// came from.
std::u16string WebsiteAddress(std::u16string_view base);

// The command line that opens `address` with the browser's registered
// command: a quoted %1 is replaced by the address inside its quotes, a bare
// %1 by the quoted address; without a placeholder the quoted address is
// appended after a space. The address always forms one argument: any
// quote, space or control character in it is percent-encoded.
std::u16string BrowserCommandLine(std::u16string_view command, std::u16string_view address);

// Starts the registered browser with the address; nothing happens when no
// browser is registered.
void OpenWebsite(platform::Browser& browser, std::u16string_view address);

}  // namespace app
