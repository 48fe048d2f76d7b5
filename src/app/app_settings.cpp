/*
 * Keeps typed settings in step with DWORD values in the store, and builds the command line that
 * opens a web address. The stretch flag is cached after its first read, while sound values go to
 * the store on each call. For the website, the address is percent-encoded, put into the browser's
 * registered command and passed to the browser to start.
 */
#include "app/app_settings.h"

#include <algorithm>

namespace app {

bool AppSettings::StretchSetting() {
  if (!stretch_) {
    // The starting 1 means stretched when the store supplies no value.
    std::uint32_t value = 1;
    store_.ReadDword(path_, kStretchPictureValue, value);
    stretch_ = value != 0;
  }
  return *stretch_;
}

void AppSettings::SaveStretchSetting(bool stretch) {
  stretch_ = stretch;
  store_.WriteDword(path_, kStretchPictureValue, stretch ? 1 : 0);
}

SoundSettings AppSettings::ReadSoundSettings(SoundSettings sound) const {
  store_.ReadDword(path_, kSoundVolumeValue, sound.volume);
  // Anything above full level (written by hand, or by another program) is
  // full level: the player takes no level above 0 dB.
  sound.volume = std::min<std::uint32_t>(sound.volume, 100);
  store_.ReadDword(path_, kSoundBalanceValue, sound.balance);
  std::uint32_t muted = sound.muted ? 1 : 0;
  // The flag changes only when the read reports success; any non-zero value counts as muted.
  if (store_.ReadDword(path_, kMuteSoundValue, muted)) sound.muted = muted != 0;
  return sound;
}

void AppSettings::WriteSoundSettings(const SoundSettings& sound) {
  store_.WriteDword(path_, kSoundVolumeValue, sound.volume);
  store_.WriteDword(path_, kSoundBalanceValue, sound.balance);
  store_.WriteDword(path_, kMuteSoundValue, sound.muted ? 1 : 0);
}

// Limiting comes before the cast, so a huge volume cannot turn negative: 30 gives position 70, 250
// gives 0.
int VolumeToTrackbar(std::uint32_t volume) { return 100 - static_cast<int>(std::min<std::uint32_t>(volume, 100)); }

std::uint32_t TrackbarToVolume(int position) { return static_cast<std::uint32_t>(100 - std::clamp(position, 0, 100)); }

std::u16string WebsiteAddress(std::u16string_view base) {
  return std::u16string(base) +
         u"?utm_source=screensaver&utm_medium=website&utm_campaign=customer_content&utm_nooverride=1";
}

namespace {

// The address as one command-line argument: characters that would end a
// quoted argument or split an unquoted one are percent-encoded.
std::u16string ArgumentSafe(std::u16string_view address) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  for (char16_t c : address) {
    // Each character encoded here is below 0x80, so two hex digits are enough: a space becomes
    // %20. A percent sign passes unchanged, which keeps existing escapes intact.
    if (c == u'"' || c == u' ' || c == u'\t' || c < 0x20 || c == 0x7F) {
      out += u'%';
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::u16string BrowserCommandLine(std::u16string_view command, std::u16string_view address) {
  const std::u16string safe = ArgumentSafe(address);
  std::u16string line(command);
  const std::size_t quoted = line.find(u"\"%1\"");
  // The quoted form is tried first, because the bare search would also match inside the quotes and
  // double them. Starting at quoted + 1 replaces just the two characters of %1.
  if (quoted != std::u16string::npos) return line.replace(quoted + 1, 2, safe);
  const std::size_t bare = line.find(u"%1");
  if (bare != std::u16string::npos) return line.replace(bare, 2, u"\"" + safe + u"\"");
  return line + u" \"" + safe + u"\"";
}

void OpenWebsite(platform::Browser& browser, std::u16string_view address) {
  const std::optional<std::u16string> command = browser.RegisteredCommand();
  if (!command) return;
  browser.Start(BrowserCommandLine(*command, address));
}

}  // namespace app
