#include "app/win32/zedud_screensaver.h"

#include <commctrl.h>

#include "core/text.h"
#include "gfx/current_device.h"
#include "gfx/d3d9/d3d9_device.h"
#include "platform/win32/directshow_audio_player.h"
#include "resource_ids.h"

namespace app {

namespace {
constexpr int kTitleCapacity = 200;
}  // namespace

CZedudScreensaver::CZedudScreensaver() : slots_(std::make_unique<SceneSlots>()) {
  InitCommonControls();
  registry_path_ = core::ToWide(kSettingsPath);
  wchar_t title[kTitleCapacity];
  if (LoadStringW(host::g_process_instance, IDS_WINDOW_TITLE, title, kTitleCapacity) > 0)
    window_title_ = title;
  use_depth_buffer_ = true;
}

CZedudScreensaver::~CZedudScreensaver() = default;

void CZedudScreensaver::SelectDevice(std::size_t unit_index) {
  if (unit_index >= kSceneSlotCount) return;
  current_slot_ = unit_index;
  gfx::SetCurrentDevice((*slots_)[current_slot_].device.Get());
}

HRESULT CZedudScreensaver::CreateDeviceResources() {
  SceneSlot& slot = (*slots_)[current_slot_];
  slot.device = current_device() ? gfx::d3d9::WrapDevice(current_device()) : nullptr;
  gfx::SetCurrentDevice(slot.device.Get());
  return slot.device ? S_OK : E_FAIL;
}

// Runs before the host releases the unit's device, so the slot's reference
// is gone by then.
HRESULT CZedudScreensaver::DestroyDeviceResources() {
  SceneSlot& slot = (*slots_)[current_slot_];
  if (gfx::CurrentDevice() == slot.device.Get()) gfx::SetCurrentDevice(nullptr);
  slot.device = nullptr;
  return S_OK;
}

HRESULT CZedudScreensaver::AcceptDevice(const D3DCAPS9& caps, DWORD, D3DFORMAT adapter_format) {
  if (!(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP)) return E_FAIL;
  if (!direct3d()) return E_FAIL;
  return SUCCEEDED(direct3d()->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType,
                                                 adapter_format, 0, D3DRTYPE_TEXTURE, D3DFMT_V8U8))
             ? S_OK
             : E_FAIL;
}

HRESULT CZedudScreensaver::DrawFrame() {
  gfx::Device* device = gfx::CurrentDevice();
  if (!device) return S_OK;
  if (core::Succeeded(device->BeginScene())) {
    device->Clear(gfx::ClearFlags::Target, 0xFF000000u, 1.0f, 0);
    device->EndScene();
  }
  return S_OK;
}

HRESULT CZedudScreensaver::ReleaseVolatileResources() {
  music_.StopAudio();
  music_.ReleaseAudioGraph();
  return S_OK;
}

void CZedudScreensaver::OnMediaEvent(long event_code) {
  OnSlotMediaEvent((*slots_)[current_slot_], music_, event_code);
}

void CZedudScreensaver::StartAudioGraph(HWND notify_window) {
  audio_player_ = std::make_unique<platform::DirectShowAudioPlayer>(notify_window);
  music_.StartAudioGraph(*audio_player_);
}

long CZedudScreensaver::NextAudioEvent() { return music_.NextAudioEvent(); }

}  // namespace app
