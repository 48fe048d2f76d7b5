#include "app/win32/sound_settings.h"

#include <windows.h>

namespace app {

namespace {

// Four bytes of a stored value into `value`; nothing changes when the key or
// the value is missing or holds fewer bytes.
void ReadDword(HKEY key, const wchar_t* name, std::uint32_t& value) {
  DWORD stored = 0;
  DWORD size = sizeof stored;
  if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&stored), &size) ==
          ERROR_SUCCESS &&
      size == sizeof stored)
    value = stored;
}

}  // namespace

SoundSettings ReadSoundSettings(const SoundSettings& defaults) {
  SoundSettings settings = defaults;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRegistryPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return settings;
  std::uint32_t muted = settings.muted ? 1 : 0;
  ReadDword(key, L"\"SoundVolume\"", settings.volume);
  ReadDword(key, L"\"SoundBalance\"", settings.balance);
  ReadDword(key, L"\"MuteSound\"", muted);
  settings.muted = muted != 0;
  RegCloseKey(key);
  return settings;
}

}  // namespace app
