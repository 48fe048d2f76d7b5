#include "app/win32/zedud_screensaver.h"

#include <commctrl.h>

namespace app {

namespace {
constexpr UINT kTitleStringId = 1000;
constexpr int kTitleCapacity = 200;
}  // namespace

CZedudScreensaver::CZedudScreensaver() : slots_(std::make_unique<SceneSlots>()) {
  InitCommonControls();
  registry_path_ = kRegistryPath;
  wchar_t title[kTitleCapacity];
  if (LoadStringW(host::g_process_instance, kTitleStringId, title, kTitleCapacity) > 0)
    window_title_ = title;
  use_depth_buffer_ = true;
}

CZedudScreensaver::~CZedudScreensaver() = default;

void CZedudScreensaver::SelectDevice(std::size_t unit_index) {
  if (unit_index < kSceneSlotCount) current_slot_ = unit_index;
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
  IDirect3DDevice9* device = current_device();
  if (!device) return S_OK;
  if (SUCCEEDED(device->BeginScene())) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    device->EndScene();
  }
  return S_OK;
}

}  // namespace app
