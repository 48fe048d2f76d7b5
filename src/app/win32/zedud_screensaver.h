#pragma once
// The application: the screensaver framework with this product's title,
// registry path and device requirements, and its scene slots.

#include <memory>

#include "app/scene_slot.h"
#include "host/win32/d3d_screensaver.h"

namespace app {

class CZedudScreensaver : public host::CD3DScreensaver {
 public:
  // Registry key of the settings, under HKEY_CURRENT_USER.
  static constexpr wchar_t kRegistryPath[] = L"Software\\Veldmoor\\Glimmerforge\\Screensaver\\";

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

  std::size_t current_slot() const { return current_slot_; }
  SceneSlot& slot(std::size_t index) { return (*slots_)[index]; }

  // Destroys the scene slots (the process entry does this before it returns).
  void DestroySlots() { slots_.reset(); }

 private:
  std::unique_ptr<SceneSlots> slots_;
  std::size_t current_slot_ = 0;
};

}  // namespace app
