#pragma once
// The application: the screensaver framework with this product's title,
// registry path and device requirements, and its scene slots.

#include <memory>

#include "app/background_music.h"
#include "app/scene_slot.h"
#include "app/win32/sound_settings.h"
#include "host/win32/d3d_screensaver.h"
#include "platform/audio_player.h"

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
  // Until the scene slots draw, every unit's frame is a black back buffer.
  HRESULT DrawFrame() override;
  // Music stops and its graph goes with the device's volatile resources.
  HRESULT ReleaseVolatileResources() override;
  // A file played to its end starts the next one of the current slot.
  void OnMediaEvent(long event_code) override;
  void StartAudioGraph(HWND notify_window) override;
  long NextAudioEvent() override;

  const BackgroundMusic& music() const { return music_; }

  std::size_t current_slot() const { return current_slot_; }
  SceneSlot& slot(std::size_t index) { return (*slots_)[index]; }

  // Destroys the scene slots (the process entry does this before it returns).
  void DestroySlots() { slots_.reset(); }

 private:
  std::unique_ptr<SceneSlots> slots_;
  std::size_t current_slot_ = 0;
  std::unique_ptr<platform::AudioPlayer> audio_player_;  // full-screen and test runs only
  BackgroundMusic music_{ReadSoundSettings};
};

}  // namespace app
