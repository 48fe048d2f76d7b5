#include "app/win32/zedud_screensaver.h"

#include <commctrl.h>

#include "core/scene_context.h"
#include "core/text.h"
#include "gfx/d3d9/d3d9_device.h"
#include "platform/module_resources.h"
#include "platform/win32/directshow_audio_player.h"
#include "resource_ids.h"

namespace app {

namespace {
constexpr int kTitleCapacity = 200;

// The scene document the program carries; empty when it has none.
std::span<const std::uint8_t> ProgramDocument() {
  platform::ModuleResources* resources = core::CurrentScene().modules;
  return resources ? resources->ProgramResource(platform::kDdsResource, IDR_SCENE_DOCUMENT)
                   : std::span<const std::uint8_t>();
}

// Fills the client area outside rect with brush.
void FillAround(HDC dc, const RECT& client, const RECT& rect, HBRUSH brush) {
  const RECT bars[4] = {{client.left, client.top, client.right, rect.top},
                        {client.left, rect.bottom, client.right, client.bottom},
                        {client.left, rect.top, rect.left, rect.bottom},
                        {rect.right, rect.top, client.right, rect.bottom}};
  for (const RECT& bar : bars)
    if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, brush);
}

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

void CZedudScreensaver::DestroySlots() {
  // The music's thread reads the slots' play lists.
  music_.EndOwnThread();
  for (SceneSlot& slot : *slots_) LeaveSceneSlot(slot);
  slots_.reset();
}

void CZedudScreensaver::SelectDevice(std::size_t unit_index) {
  if (unit_index >= kSceneSlotCount) return;
  current_slot_ = unit_index;
  SceneSlot& slot = (*slots_)[current_slot_];
  // Every unit plays with the program's module resources, in the scene
  // context since the program's start.
  if (!slot.modules) slot.modules = core::CurrentScene().modules;
  SelectSceneSlot(slot, back_buffer_desc_.Width, back_buffer_desc_.Height);
}

HRESULT CZedudScreensaver::CreateDeviceResources() {
  SceneSlot& slot = (*slots_)[current_slot_];
  slot.device = current_device() ? gfx::d3d9::WrapDevice(current_device()) : nullptr;
  SelectSceneSlot(slot, back_buffer_desc_.Width, back_buffer_desc_.Height);
  return slot.device ? S_OK : E_FAIL;
}

// Runs before the host releases the unit's device, so the slot's reference
// is gone by then.
HRESULT CZedudScreensaver::DestroyDeviceResources() {
  SceneSlot& slot = (*slots_)[current_slot_];
  slot.device = nullptr;
  SelectSceneSlot(slot, back_buffer_desc_.Width, back_buffer_desc_.Height);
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

HRESULT CZedudScreensaver::RecreateVolatileResources() {
  const SlotServices services{ProgramDocument, temp_files_, music_, [this] { return StretchSetting(); },
                              &splash_.document};
  const core::HResult hr = PrepareSceneSlot((*slots_)[current_slot_], services);
  if (core::Failed(hr)) EnterErrorMode(static_cast<HRESULT>(hr));
  return S_OK;
}

HRESULT CZedudScreensaver::DrawFrame() {
  DrawSceneSlot((*slots_)[current_slot_], music_, time());
  return S_OK;
}

HRESULT CZedudScreensaver::ReleaseVolatileResources() {
  ReleaseSceneSlot((*slots_)[current_slot_], music_);
  return S_OK;
}

void CZedudScreensaver::OnMediaEvent(long event_code) {
  OnSlotMediaEvent((*slots_)[current_slot_], music_, event_code);
}

void CZedudScreensaver::StartAudioGraph(HWND notify_window) {
  audio_player_ = std::make_unique<platform::DirectShowAudioPlayer>(notify_window);
  // The settings are opened here, before the music's thread reads them.
  app_settings();
  // The graph is built, and files start, on the music's own thread, in a
  // multithreaded apartment (that thread runs no message loop); the events
  // it fetches come back to the window as the graph's own message.
  music_.RunOnOwnThread([] { CoInitializeEx(nullptr, COINIT_MULTITHREADED); },
                        [notify_window] { PostMessageW(notify_window, WM_APP, 0, 0); });
  music_.StartAudioGraphLater(*audio_player_);
}

long CZedudScreensaver::NextAudioEvent() { return music_.NextAudioEvent(); }

}  // namespace app

namespace app {

void CZedudScreensaver::PrepareSplash() { splash_ = ReadSplash(ProgramDocument()); }

// The picture where the slide's layer will draw it, black around it (the
// colour of the layer's bars), scaled with averaging as the device's
// filtered texture is.
bool CZedudScreensaver::PaintSplash(HWND window, HDC dc) {
  if (!splash_.picture) return false;
  const SplashPicture& picture = *splash_.picture;
  RECT client;
  if (!GetClientRect(window, &client)) return false;
  const SplashRect place =
      SplashPlacement(picture.width, picture.height, client.right, client.bottom, StretchSetting());
  const RECT rect = {place.left, place.top, place.right, place.bottom};
  FillAround(dc, client, rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (rect.right <= rect.left || rect.bottom <= rect.top) return true;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = static_cast<LONG>(picture.width);
  info.bmiHeader.biHeight = -static_cast<LONG>(picture.height);  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0,
                static_cast<int>(picture.width), static_cast<int>(picture.height), picture.pixels.data(), &info,
                DIB_RGB_COLORS, SRCCOPY);
  return true;
}

// The document copy goes too when no slot took it (the run ended in error).
void CZedudScreensaver::ReleaseSplash() { splash_ = Splash{}; }

}  // namespace app
