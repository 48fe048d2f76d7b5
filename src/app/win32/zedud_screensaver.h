#pragma once
// The application: the screensaver framework with this product's title,
// registry path and device requirements, and its scene slots.

#include <memory>
#include <optional>

#include "app/background_music.h"
#include "app/app_settings.h"
#include "app/scene_slot.h"
#include "app/splash.h"
#include "host/win32/d3d_screensaver.h"
#include "platform/audio_player.h"
#include "platform/win32/win32_temp_files.h"
#include "platform/win32/process_browser.h"

namespace app {

class CZedudScreensaver : public host::CD3DScreensaver {
 public:
  CZedudScreensaver();
  ~CZedudScreensaver() override;

  void SelectDevice(std::size_t unit_index) override;
  // Devices must offer bump-environment mapping and V8U8 textures.
  HRESULT AcceptDevice(const D3DCAPS9& caps, DWORD behavior, D3DFORMAT adapter_format) override;
  // The selected unit's device becomes its slot's drawing device.
  HRESULT CreateDeviceResources() override;
  HRESULT DestroyDeviceResources() override;
  // Prepares the current unit's scene slot: the first time it loads the
  // program's scene document; a document that is missing or cannot be read
  // puts every window into error mode. Always succeeds.
  HRESULT RecreateVolatileResources() override;
  // The current slot's slide show moves to the host time and draws.
  HRESULT DrawFrame() override;
  // Music stops (the next file plays once the device is back) and the
  // slides' volatile resources go.
  HRESULT ReleaseVolatileResources() override;
  // A file played to its end starts the next one of the current slot.
  void OnMediaEvent(long event_code) override;
  // Music plays in this run, driven from a thread of its own; its graph is
  // built there when the first file is to play, after the first frame.
  void StartAudioGraph(HWND notify_window) override;
  long NextAudioEvent() override;
  // The opening slide's picture in the windows until the first frame: the
  // program's document is read here, once; the first slot to load plays
  // this copy.
  void PrepareSplash() override;
  bool PaintSplash(HWND window, HDC dc) override;
  void ReleaseSplash() override;

  const BackgroundMusic& music() const { return music_; }

  std::size_t current_slot() const { return current_slot_; }
  SceneSlot& slot(std::size_t index) { return (*slots_)[index]; }

  // Ends the music and destroys the scene slots (the process entry does this
  // before it returns).
  void DestroySlots();

  // The settings dialog (the configure mode) and the sound settings dialog.
  void ShowConfigDialog() override;
  INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) override;

  // The application's values in the settings store; the stretch choice is
  // read once per process.
  AppSettings& app_settings();
  bool StretchSetting() { return app_settings().StretchSetting(); }
  // Opens the maker's website in the registered browser.
  void OpenWebsite();

 protected:
  // Where the website button's command goes (a test may set another).
  platform::Browser* browser_ = &process_browser_;

 private:
  INT_PTR ConfigDialogProc(HWND dialog, UINT message, WPARAM wparam);
  static INT_PTR CALLBACK ConfigDialogThunk(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  static INT_PTR CALLBACK SoundDialogThunk(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

  platform::win32::ProcessBrowser process_browser_;
  std::optional<AppSettings> app_settings_;
  SoundSettings sound_dialog_values_;  // the sound dialog's copy
  Splash splash_;
  std::unique_ptr<SceneSlots> slots_;
  std::size_t current_slot_ = 0;
  platform::Win32TempFiles temp_files_;
  std::unique_ptr<platform::AudioPlayer> audio_player_;  // full-screen and test runs only
  BackgroundMusic music_{[this](const SoundSettings& s) { return app_settings().ReadSoundSettings(s); }};
};

}  // namespace app
