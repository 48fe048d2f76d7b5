#pragma once
// The sound settings as the sound dialog stores them: DWORD values under the
// program's key in HKEY_CURRENT_USER.

#include "app/background_music.h"

namespace app {

// Registry key of the settings, under HKEY_CURRENT_USER.
inline constexpr wchar_t kRegistryPath[] = L"Software\\Veldmoor\\Glimmerforge\\Screensaver\\";

// Reads "SoundVolume", "SoundBalance" and "MuteSound" (the quotes belong to
// the value names); a value that is not stored keeps the one given.
SoundSettings ReadSoundSettings(const SoundSettings& defaults);

}  // namespace app
