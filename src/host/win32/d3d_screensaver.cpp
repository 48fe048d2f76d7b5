#include "host/win32/d3d_screensaver.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/text.h"

namespace host {

CD3DScreensaver* CD3DScreensaver::instance_object_ = nullptr;

namespace {

constexpr UINT kDirect3DSdkVersion = 32;
constexpr UINT kPreviewStartTimer = 1;
constexpr UINT kPreviewStartDelayMs = 500;
constexpr DWORD kIdleSleepMs = 30;
constexpr int kErrorTextCapacity = 400;
constexpr int kMessageTextCapacity = 512;
constexpr wchar_t kWindowClass[] = L"D3DSaverWndClass";
constexpr int kIconId = 101;

using Direct3DCreate9Fn = IDirect3D9*(WINAPI*)(UINT);
using PwdChangePasswordFn = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, void*);

std::wstring Truncated(const wchar_t* text, std::size_t capacity) {
  std::wstring s(text);
  if (s.size() > capacity) s.resize(capacity);
  return s;
}

std::wstring FromAnsi(const char* text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1) return {};
  std::wstring s(n - 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, s.data(), n);
  return s;
}

RECT ToWindow(HWND window, RECT r) {
  POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
  MapWindowPoints(nullptr, window, pts, 2);
  return {pts[0].x, pts[0].y, pts[1].x, pts[1].y};
}

IntRect ToIntRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT ToRect(const IntRect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

// The device-unit steps, performed by the host for the portable unit logic.
class CD3DScreensaver::Steps : public UnitSteps {
 public:
  explicit Steps(CD3DScreensaver& host) : host_(host) {}
  void SelectUnit(std::size_t i) override { host_.SelectUnit(i); }
  DeviceStatus TestDevice(std::size_t i) override {
    const HRESULT hr = host_.units_[i].device->TestCooperativeLevel();
    if (hr == D3DERR_DEVICELOST) return DeviceStatus::Lost;
    if (hr == D3DERR_DEVICENOTRESET) return DeviceStatus::NotReset;
    return DeviceStatus::Usable;
  }
  void RefreshDesktopMode(std::size_t i) override {
    DeviceUnit& unit = host_.units_[i];
    D3DDISPLAYMODE mode{};
    if (SUCCEEDED(host_.d3d_->GetAdapterDisplayMode(unit.adapter_index, &mode)))
      host_.adapters_[unit.adapter_index].record.desktop = {mode.Width, mode.Height, mode.Format};
  }
  core::HResult ResetDevice(std::size_t i) override {
    DeviceUnit& unit = host_.units_[i];
    D3DPRESENT_PARAMETERS pp = unit.present;
    return static_cast<core::HResult>(unit.device->Reset(&pp));
  }
  void Present(std::size_t i) override {
    host_.units_[i].device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  void ReleaseDevice(std::size_t i) override {
    DeviceUnit& unit = host_.units_[i];
    if (unit.device) unit.device->Release();
    if (host_.current_device_ == unit.device) host_.current_device_ = nullptr;
    unit.device = nullptr;
  }
  core::HResult CreateDeviceResources() override { return host_.CreateDeviceResources(); }
  core::HResult RecreateVolatileResources() override { return host_.RecreateVolatileResources(); }
  core::HResult ReleaseVolatileResources() override { return host_.ReleaseVolatileResources(); }
  core::HResult DestroyDeviceResources() override { return host_.DestroyDeviceResources(); }
  core::HResult DrawFrame() override { return host_.DrawFrame(); }
  void EnterErrorMode(core::HResult code) override {
    host_.EnterErrorMode(code == core::kOk ? host_.error_code_ : static_cast<HRESULT>(code));
  }

 private:
  CD3DScreensaver& host_;
};

CD3DScreensaver::CD3DScreensaver() { instance_object_ = this; }

CD3DScreensaver::~CD3DScreensaver() {
  if (frame_log_) std::fclose(frame_log_);
  ReleaseDirect3D();
  if (d3d9_module_) FreeLibrary(d3d9_module_);
  if (instance_object_ == this) instance_object_ = nullptr;
}

void CD3DScreensaver::EnterErrorMode(HRESULT code) {
  if (!error_mode_) error_code_ = code;
  error_mode_ = true;
}

// ---------------------------------------------------------------------------
// Run modes and the process lifecycle.

RunMode CD3DScreensaver::ParseArguments(const wchar_t* command_line) {
  const CommandLine parsed = host::ParseArguments(core::FromWide(command_line ? command_line : L""));
  parent_window_ = reinterpret_cast<HWND>(static_cast<INT_PTR>(parsed.parent));
  return parsed.mode;
}

HRESULT CD3DScreensaver::Start(HINSTANCE instance) {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
  instance_ = instance;
  run_mode_ = ParseArguments(GetCommandLineW());
  ListScreens();

  const bool drawing = run_mode_ == RunMode::Preview || run_mode_ == RunMode::Saver ||
                       run_mode_ == RunMode::Windowed;
  if (drawing) {
    const HRESULT hr = OpenWindows();
    if (FAILED(hr)) EnterErrorMode(hr);
  }
  if (run_mode_ == RunMode::Preview) WaitForPreviewStart();

  CreateDirect3D();
  if (!d3d_) {
    EnterErrorMode(core::kErrNoDirect3D);
    return S_OK;
  }
  HRESULT hr = AddSoftwareRenderer();
  if (SUCCEEDED(hr)) hr = CollectAdapters();
  if (FAILED(hr)) {
    EnterErrorMode(hr);
    return S_OK;
  }
  const bool any_usable = std::any_of(adapters_.begin(), adapters_.end(), [](const Adapter& a) {
    return a.record.has_usable_hardware || a.record.has_usable_software;
  });
  if (!any_usable) {
    EnterErrorMode(core::kErrNoCompatibleDevices);
    return S_OK;
  }
  LoadSettings();
  if (run_mode_ == RunMode::Saver || run_mode_ == RunMode::Windowed) StartAudioGraph(main_window_);
  return S_OK;
}

// The preview draws about half a second after launch: WM_USER starts a timer
// whose first tick ends the wait. Without a preview window there is nothing
// to wait for; the loop then shows the error.
void CD3DScreensaver::WaitForPreviewStart() {
  if (!main_window_) return;
  waiting_for_preview_start_ = true;
  PostMessageW(main_window_, WM_USER, 0, 0);
  MSG msg;
  while (waiting_for_preview_start_) {
    const BOOL got = GetMessageW(&msg, main_window_, 0, 0);
    if (got == 0 || got == -1) {
      PostQuitMessage(0);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int CD3DScreensaver::Execute() {
  switch (run_mode_) {
    case RunMode::Configure:
      if (error_mode_)
        ShowErrorMessage(error_code_);
      else
        ShowConfigDialog();
      break;
    case RunMode::Preview:
    case RunMode::Saver:
    case RunMode::Windowed: {
      const HRESULT hr = RunLoop();
      if (FAILED(hr)) ShowErrorMessage(hr);
      break;
    }
    case RunMode::PasswordChange:
      ChangePassword();
      break;
    case RunMode::SetupOnlyR:
    case RunMode::SetupOnlyN:
      break;
  }
  adapters_.clear();
  ReleaseDirect3D();
  return 0;
}

void CD3DScreensaver::CreateDirect3D() {
  d3d9_module_ = LoadLibraryW(L"d3d9.dll");
  if (!d3d9_module_) return;
  auto create = reinterpret_cast<Direct3DCreate9Fn>(
      reinterpret_cast<void*>(GetProcAddress(d3d9_module_, "Direct3DCreate9")));
  if (create) d3d_ = create(kDirect3DSdkVersion);
}

void CD3DScreensaver::ReleaseDirect3D() {
  if (d3d_) d3d_->Release();
  d3d_ = nullptr;
}

bool CD3DScreensaver::ErrorText(HRESULT code, wchar_t* buffer, int capacity) {
  if (capacity <= 0) return false;
  const auto hr = static_cast<core::HResult>(code);
  if (LoadStringW(instance_, core::ErrorStringId(hr), buffer, capacity) <= 0) buffer[0] = L'\0';
  return core::HasOwnErrorText(hr);
}

HRESULT CD3DScreensaver::ShowErrorMessage(HRESULT code) {
  wchar_t text[kMessageTextCapacity];
  ErrorText(code, text, kMessageTextCapacity);
  MessageBoxW(main_window_, text, window_title_.c_str(), MB_OK | MB_ICONERROR);
  return code;
}

void CD3DScreensaver::ChangePassword() {
  HMODULE mpr = LoadLibraryW(L"MPR.DLL");
  if (!mpr) return;
  auto change = reinterpret_cast<PwdChangePasswordFn>(
      reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA")));
  if (change) change("SCRSAVE", parent_window_, 0, nullptr);
  FreeLibrary(mpr);
}

// Framework defaults of the application's operations.
void CD3DScreensaver::ShowConfigDialog() {}
void CD3DScreensaver::LoadSettings() {}
INT_PTR CD3DScreensaver::SettingsDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
void CD3DScreensaver::SelectDevice(std::size_t) {}
HRESULT CD3DScreensaver::AddSoftwareRenderer() { return S_OK; }
HRESULT CD3DScreensaver::AcceptDevice(const D3DCAPS9&, DWORD, D3DFORMAT) { return S_OK; }
HRESULT CD3DScreensaver::AcceptMode(IDirect3DDevice9*) { return S_OK; }
HRESULT CD3DScreensaver::PrepareScene() { return S_OK; }
HRESULT CD3DScreensaver::CreateDeviceResources() { return S_OK; }
HRESULT CD3DScreensaver::RecreateVolatileResources() { return S_OK; }
HRESULT CD3DScreensaver::AdvanceFrame() { return S_OK; }
HRESULT CD3DScreensaver::DrawFrame() { return S_OK; }
HRESULT CD3DScreensaver::ReleaseVolatileResources() { return S_OK; }
HRESULT CD3DScreensaver::DestroyDeviceResources() { return S_OK; }
HRESULT CD3DScreensaver::FinalRelease() { return S_OK; }
void CD3DScreensaver::OnMediaEvent(long) {}
void CD3DScreensaver::StartAudioGraph(HWND) {}
long CD3DScreensaver::NextAudioEvent() { return -1; }

// ---------------------------------------------------------------------------
// Screens and windows.

void CD3DScreensaver::ListScreens() {
  screens_.clear();
  DISPLAY_DEVICEW device{};
  device.cb = sizeof(device);
  for (DWORD i = 0; screens_.size() < kMaxScreens && EnumDisplayDevicesW(nullptr, i, &device, 0);
       ++i, device.cb = sizeof(device)) {
    if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) continue;
    DISPLAY_DEVICEW monitor{};
    monitor.cb = sizeof(monitor);
    EnumDisplayDevicesW(device.DeviceName, 0, &monitor, 0);
    ScreenRecord screen;
    screen.adapter_description = Truncated(device.DeviceString, 128);
    screen.monitor_description = Truncated(monitor.DeviceString, 128);
    if (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
      DEVMODEW mode{};
      mode.dmSize = sizeof(mode);
      EnumDisplaySettingsW(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode);
      const bool primary = device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE;
      const LONG x = primary ? 0 : mode.dmPosition.x;
      const LONG y = primary ? 0 : mode.dmPosition.y;
      screen.rect = {x, y, x + static_cast<LONG>(mode.dmPelsWidth),
                     y + static_cast<LONG>(mode.dmPelsHeight)};
      screen.monitor = MonitorFromRect(&screen.rect, MONITOR_DEFAULTTONULL);
    }
    screens_.push_back(std::move(screen));
  }
}

HRESULT CD3DScreensaver::OpenWindows() {
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance_;
  wc.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(kIconId));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kWindowClass;
  RegisterClassW(&wc);  // a failure shows when the windows are created

  switch (run_mode_) {
    case RunMode::Preview: {
      RECT rc{};
      if (parent_window_) GetClientRect(parent_window_, &rc);
      const DWORD style = WS_VISIBLE | WS_CHILD;
      AdjustWindowRect(&rc, style, FALSE);
      main_window_ = CreateWindowW(kWindowClass, window_title_.c_str(), style, rc.left, rc.top,
                                   rc.right - rc.left, rc.bottom - rc.top, parent_window_, nullptr,
                                   instance_, nullptr);
      break;
    }
    case RunMode::Saver: {
      for (ScreenRecord& screen : screens_) {
        if (!screen.monitor) continue;
        const RECT& r = screen.rect;
        screen.window = CreateWindowExW(WS_EX_TOPMOST, kWindowClass, window_title_.c_str(),
                                        WS_VISIBLE | WS_POPUP, r.left, r.top, r.right - r.left,
                                        r.bottom - r.top, main_window_, nullptr, instance_, nullptr);
        if (!screen.window) return E_FAIL;
        if (!main_window_) main_window_ = screen.window;
      }
      return main_window_ ? S_OK : E_FAIL;
    }
    case RunMode::Windowed: {
      RECT rc = {50, 50, 650, 450};
      const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
      AdjustWindowRect(&rc, style, FALSE);
      main_window_ = CreateWindowW(kWindowClass, window_title_.c_str(), style, rc.left, rc.top,
                                   rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr,
                                   instance_, nullptr);
      break;
    }
    default:
      return S_OK;
  }
  if (!main_window_) return E_FAIL;
  if (screens_.empty()) screens_.emplace_back();
  screens_[0].window = main_window_;
  GetClientRect(main_window_, &render_rect_);
  current_device_rect_ = render_rect_;
  return S_OK;
}

LRESULT CALLBACK CD3DScreensaver::WindowProc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  try {
    if (instance_object_)
      return instance_object_->HandleWindowMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
  } catch (...) {
    return 1;
  }
}

LRESULT CD3DScreensaver::HandleWindowMessage(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  const bool ends_on_input = run_mode_ != RunMode::Windowed;
  switch (message) {
    case WM_DESTROY:
      if (run_mode_ == RunMode::Preview || run_mode_ == RunMode::Windowed) EndOnDestroy();
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (error_mode_ || run_mode_ != RunMode::Preview) {
        PaintErrorBox(window, dc);
      } else {
        RECT rc;
        GetClientRect(window, &rc);
        FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_ACTIVATEAPP:
      if (wparam == FALSE && ends_on_input) EndOnInput();
      break;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (ends_on_input) EndOnInput();
      break;
    case WM_MOUSEMOVE:
      if (ends_on_input) {
        const auto value = static_cast<std::uint32_t>(lparam);
        if (mouse_moves_.OnMove(LowWordSigned(value), HighWordSigned(value))) EndOnInput();
      }
      break;
    case WM_SETCURSOR:
      if (run_mode_ == RunMode::Saver) {
        SetCursor(nullptr);
        return 1;
      }
      break;
    case WM_SYSCOMMAND:
      if (run_mode_ == RunMode::Saver) {
        switch (wparam & 0xFFF0) {
          case SC_CLOSE:
          case SC_NEXTWINDOW:
          case SC_PREVWINDOW:
          case SC_SCREENSAVE:
            return 0;
        }
      }
      break;
    case WM_POWERBROADCAST:
      if (wparam == PBT_APMSUSPEND) EndOnInput();
      break;
    case WM_TIMER:
      waiting_for_preview_start_ = false;
      KillTimer(window, kPreviewStartTimer);
      break;
    case WM_USER:
      SetTimer(window, kPreviewStartTimer, kPreviewStartDelayMs, nullptr);
      break;
    case WM_APP:
      OnMediaEvent(NextAudioEvent());
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void CD3DScreensaver::EndOnInput() {
  if (run_mode_ != RunMode::Saver && run_mode_ != RunMode::Windowed) return;
  if (run_mode_ == RunMode::Saver) SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
  StopDevices();
  FinalRelease();
  PostQuitMessage(0);
}

void CD3DScreensaver::EndOnDestroy() {
  StopDevices();
  FinalRelease();
  PostQuitMessage(0);
}

// ---------------------------------------------------------------------------
// Adapters, devices and display modes.

std::optional<Format> CD3DScreensaver::PickDepthFormat(UINT adapter, D3DDEVTYPE type,
                                                       D3DFORMAT adapter_format) {
  return host::PickDepthFormat(min_depth_bits_, min_stencil_bits_, [&](Format f) {
    const auto depth = static_cast<D3DFORMAT>(f);
    return SUCCEEDED(d3d_->CheckDeviceFormat(adapter, type, adapter_format, D3DUSAGE_DEPTHSTENCIL,
                                             D3DRTYPE_SURFACE, depth)) &&
           SUCCEEDED(d3d_->CheckDepthStencilMatch(adapter, type, adapter_format, adapter_format,
                                                  depth));
  });
}

HRESULT CD3DScreensaver::CollectAdapters() {
  adapters_.clear();
  std::vector<DeviceType> types = {DeviceType::Hal, DeviceType::Sw};
  if (allow_reference_rasterizer_) types.push_back(DeviceType::Ref);

  const UINT count = std::min<UINT>(d3d_->GetAdapterCount(), kMaxAdapters);
  for (UINT a = 0; a < count; ++a) {
    try {
      adapters_.emplace_back();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    Adapter& adapter = adapters_.back();
    AdapterRecord& rec = adapter.record;
    d3d_->GetAdapterIdentifier(a, 0, &adapter.identifier);
    rec.description = FromAnsi(adapter.identifier.Description);
    static_assert(sizeof(GUID) == 16);
    std::memcpy(rec.device_id.data(), &adapter.identifier.DeviceIdentifier, 16);
    D3DDISPLAYMODE desktop{};
    d3d_->GetAdapterDisplayMode(a, &desktop);
    rec.desktop = {desktop.Width, desktop.Height, desktop.Format};

    const HMONITOR monitor = d3d_->GetAdapterMonitor(a);
    for (std::size_t s = 0; s < screens_.size(); ++s) {
      if (screens_[s].monitor && screens_[s].monitor == monitor) {
        screens_[s].adapter_index = static_cast<int>(a);
        rec.screen_index = static_cast<int>(s);
        break;
      }
    }

    std::vector<DisplayMode> enumerated;
    const UINT mode_count = d3d_->GetAdapterModeCount(a, D3DFMT_X8R8G8B8);
    for (UINT m = 0; m < mode_count; ++m) {
      D3DDISPLAYMODE mode{};
      if (SUCCEEDED(d3d_->EnumAdapterModes(a, D3DFMT_X8R8G8B8, m, &mode)))
        enumerated.push_back({mode.Width, mode.Height, mode.Format});
    }
    const ModeList list = BuildModeList(enumerated, rec.desktop.format);

    for (DeviceType type : types) {
      const auto d3d_type = static_cast<D3DDEVTYPE>(type);
      D3DCAPS9 caps{};
      if (FAILED(d3d_->GetDeviceCaps(a, d3d_type, &caps))) continue;
      std::vector<ConfirmedFormat> confirmed;
      for (Format f : list.formats) {
        const auto format = static_cast<D3DFORMAT>(f);
        if (FAILED(d3d_->CheckDeviceType(a, d3d_type, format, format, FALSE))) continue;
        if (type == DeviceType::Hal) rec.has_hardware = true;
        if (type == DeviceType::Sw) rec.has_software = true;
        const auto c = ConfirmFormat(
            f, caps.DevCaps, multithreaded_, use_depth_buffer_,
            [&](std::uint32_t b) { return SUCCEEDED(AcceptDevice(caps, b, format)); },
            [&] { return PickDepthFormat(a, d3d_type, format); });
        if (c) confirmed.push_back(*c);
      }
      DeviceTypeRecord t;
      t.type = type;
      t.dev_caps = caps.DevCaps;
      t.modes = BuildModeTable(list.modes, confirmed);
      t.mode_in_use = DefaultModeIndex(t.modes);
      t.windowed_capable = std::any_of(confirmed.begin(), confirmed.end(), [&](const ConfirmedFormat& c) {
        return c.format == rec.desktop.format;
      });
      if (t.modes.empty() || rec.device_types.size() >= kMaxDeviceTypes) continue;
      adapter.caps[rec.device_types.size()] = caps;
      rec.device_types.push_back(std::move(t));
      if (type == DeviceType::Hal) rec.has_usable_hardware = true;
      if (type == DeviceType::Sw) rec.has_usable_software = true;
    }
  }
  return S_OK;
}

int CD3DScreensaver::ChooseWindowAdapter() const {
  std::vector<int> screen_adapters;
  for (const ScreenRecord& s : screens_) screen_adapters.push_back(s.adapter_index);
  std::vector<AdapterRecord> records;
  for (const Adapter& a : adapters_) records.push_back(a.record);
  return host::ChooseWindowAdapter(screen_adapters, records);
}

void CD3DScreensaver::StoreModeInUse(Adapter& adapter, const ModeEntry& mode) {
  AdapterRecord& rec = adapter.record;
  rec.requested = {mode.width, mode.height, mode.format};
  if (registry_path_.empty() || rec.screen_index < 0) return;
  const std::wstring key_path = registry_path_ + L"Screen " + std::to_wstring(rec.screen_index + 1);
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  const DWORD values[3] = {mode.width, mode.height, mode.format};
  const wchar_t* names[3] = {L"Width", L"Height", L"Format"};
  for (int i = 0; i < 3; ++i)
    RegSetValueExW(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[i]), sizeof(DWORD));
  RegSetValueExW(key, L"Adapter ID", 0, REG_BINARY, rec.device_id.data(), 16);
  RegCloseKey(key);
}

HRESULT CD3DScreensaver::CreateFullScreenUnit(DeviceUnit& unit) {
  if (unit.adapter_index < 0 || static_cast<std::size_t>(unit.adapter_index) >= adapters_.size())
    return E_FAIL;
  Adapter& adapter = adapters_[unit.adapter_index];
  AdapterRecord& rec = adapter.record;
  if (rec.device_types.empty()) return E_FAIL;
  const int type_index = ChooseFullScreenDeviceType(rec, allow_reference_rasterizer_);
  if (type_index < 0) return core::kErrNoHardwareDevice;
  rec.device_type_in_use = type_index;
  DeviceTypeRecord& type = rec.device_types[type_index];
  type.mode_in_use = ChooseFullScreenMode(type, rec.requested, rec.desktop.width, rec.desktop.height);
  if (type.mode_in_use == kNoMode) return E_FAIL;

  unit.device_type = static_cast<D3DDEVTYPE>(type.type);
  bool failed_before = false;
  for (;;) {
    const ModeEntry& mode = type.modes[type.mode_in_use];
    D3DPRESENT_PARAMETERS& pp = unit.present;
    pp = {};
    pp.BackBufferWidth = mode.width;
    pp.BackBufferHeight = mode.height;
    pp.BackBufferFormat = static_cast<D3DFORMAT>(mode.format);
    pp.BackBufferCount = 1;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.SwapEffect = full_screen_swap_effect_;
    pp.hDeviceWindow = static_cast<HWND>(rec.window);
    pp.Windowed = FALSE;
    pp.EnableAutoDepthStencil = use_depth_buffer_;
    pp.AutoDepthStencilFormat = static_cast<D3DFORMAT>(mode.depth_format);
    pp.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    unit.behavior = mode.behavior;

    D3DPRESENT_PARAMETERS used = pp;
    IDirect3DDevice9* device = nullptr;
    HRESULT hr = d3d_->CreateDevice(unit.adapter_index, unit.device_type, main_window_,
                                    unit.behavior, &used, &device);
    if (SUCCEEDED(hr)) {
      hr = AcceptMode(device);
      if (FAILED(hr)) device->Release();
    }
    if (SUCCEEDED(hr)) {
      unit.device = device;
      if (failed_before) StoreModeInUse(adapter, mode);
      return hr;
    }
    failed_before = true;
    if (!StepDownMode(type)) return hr;
  }
}

bool CD3DScreensaver::CheckWindowedFormat(const Adapter& adapter, int type_index,
                                          D3DFORMAT format, ConfirmedFormat& found) {
  const AdapterRecord& rec = adapter.record;
  const auto adapter_index = static_cast<UINT>(&adapter - adapters_.data());
  const auto type = static_cast<D3DDEVTYPE>(rec.device_types[type_index].type);
  const auto desktop = static_cast<D3DFORMAT>(rec.desktop.format);
  if (FAILED(d3d_->CheckDeviceType(adapter_index, type, desktop, format, TRUE))) return false;
  const D3DCAPS9& caps = adapter.caps[type_index];
  const auto c = ConfirmFormat(
      format, caps.DevCaps, multithreaded_, use_depth_buffer_,
      [&](std::uint32_t b) { return SUCCEEDED(AcceptDevice(caps, b, desktop)); },
      [&] { return PickDepthFormat(adapter_index, type, desktop); });
  if (!c) return false;
  found = *c;
  return true;
}

HRESULT CD3DScreensaver::CreateWindowedUnit(DeviceUnit& unit) {
  if (unit.adapter_index < 0 || static_cast<std::size_t>(unit.adapter_index) >= adapters_.size())
    return E_FAIL;
  Adapter& adapter = adapters_[unit.adapter_index];
  AdapterRecord& rec = adapter.record;
  const int type_index = ChooseWindowedDeviceType(rec, allow_reference_rasterizer_);
  if (type_index < 0) return core::kErrNoHardwareDevice;
  rec.device_type_in_use = type_index;

  ConfirmedFormat found;
  bool have_format = false;
  for (Format f : WindowedBackBufferFormats(rec.desktop.format)) {
    if (CheckWindowedFormat(adapter, type_index, static_cast<D3DFORMAT>(f), found)) {
      have_format = true;
      break;
    }
  }
  if (!have_format) return E_FAIL;

  unit.device_type = static_cast<D3DDEVTYPE>(rec.device_types[type_index].type);
  unit.behavior = found.behavior;
  D3DPRESENT_PARAMETERS& pp = unit.present;
  pp = {};
  pp.BackBufferFormat = static_cast<D3DFORMAT>(found.format);
  pp.BackBufferCount = 1;
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  pp.SwapEffect = windowed_swap_effect_;
  pp.hDeviceWindow = static_cast<HWND>(rec.window);
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = use_depth_buffer_;
  pp.AutoDepthStencilFormat = static_cast<D3DFORMAT>(found.depth_format);
  pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
  D3DPRESENT_PARAMETERS used = pp;
  return d3d_->CreateDevice(unit.adapter_index, unit.device_type, main_window_, unit.behavior,
                            &used, &unit.device);
}

void CD3DScreensaver::BuildDeviceLabels() {
  for (DeviceUnit& unit : units_) {
    unit.device_label = DeviceLabel(static_cast<DeviceType>(unit.device_type), unit.behavior,
                                    adapters_[unit.adapter_index].record.description);
  }
}

// ---------------------------------------------------------------------------
// The loop.

double CD3DScreensaver::ClockSeconds() {
  if (have_counter_) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(counter_frequency_.QuadPart);
  }
  return timeGetTime() * 0.001;
}

void CD3DScreensaver::OpenFrameLog() {
  // A developer's switch: GLIMMER_FRAME_LOG names a file that receives, once
  // a second, the measured frame rate and the number of device units.
  wchar_t path[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"GLIMMER_FRAME_LOG", path, MAX_PATH);
  if (n > 0 && n < MAX_PATH) frame_log_ = _wfopen(path, L"w");
}

HRESULT CD3DScreensaver::RunLoop() {
  if (counter_frequency_.QuadPart == 0)
    have_counter_ = QueryPerformanceFrequency(&counter_frequency_) && counter_frequency_.QuadPart > 0;
  clock_start_ = ClockSeconds();
  last_frame_ = last_rate_time_ = 0;
  OpenFrameLog();

  if (!error_mode_) {
    const HRESULT hr = PrepareScene();
    if (FAILED(hr)) return ShowErrorMessage(hr);
    StartDevices();
  }
  if (run_mode_ == RunMode::Saver) SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);

  MSG msg{};
  for (;;) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    Sleep(kIdleSleepMs);
    if (error_mode_)
      AnimateErrorBox();
    else
      RunFrame();
  }
  // Input and closed windows stop the devices before they post the quit
  // message; a quit from anywhere else must not leave them (and the scene
  // slots' references to them) behind.
  if (!units_.empty()) StopDevices();
  return S_OK;
}

void CD3DScreensaver::StartDevices() {
  if (run_mode_ == RunMode::Saver) {
    windowed_ = false;
    if (one_screen_only_) {
      for (Adapter& a : adapters_) a.record.leave_black = true;
      const int chosen = ChooseWindowAdapter();
      if (chosen < 0)
        EnterErrorMode(core::kErrNoCompatibleDevices);
      else
        adapters_[chosen].record.leave_black = false;
    }
    for (std::size_t s = 0; s < screens_.size() && !error_mode_; ++s) {
      ScreenRecord& screen = screens_[s];
      if (screen.adapter_index < 0) continue;
      AdapterRecord& rec = adapters_[screen.adapter_index].record;
      if (rec.disable_hardware && !rec.has_usable_software && !allow_reference_rasterizer_)
        rec.leave_black = true;
      if (rec.leave_black || !(rec.has_usable_hardware || rec.has_usable_software)) continue;
      if (units_.size() >= kMaxDeviceUnits) break;
      rec.window = screen.window;
      DeviceUnit unit;
      unit.adapter_index = screen.adapter_index;
      unit.screen_index = static_cast<int>(s);
      if (FAILED(CreateFullScreenUnit(unit))) {
        EnterErrorMode(core::kErrCreateDevice);
        continue;
      }
      units_.push_back(unit);
      unit_states_.push_back({true, false, false});
    }
  } else {
    windowed_ = true;
    GetClientRect(main_window_, &render_rect_);
    current_device_rect_ = render_rect_;
    const int chosen = ChooseWindowAdapter();
    if (chosen < 0)
      EnterErrorMode(core::kErrCreateDevice);
    else
      adapters_[chosen].record.window = main_window_;
    if (!error_mode_) {
      DeviceUnit unit;
      unit.adapter_index = chosen;
      unit.screen_index = adapters_[chosen].record.screen_index;
      if (FAILED(CreateWindowedUnit(unit))) {
        EnterErrorMode(run_mode_ == RunMode::Preview ? core::kErrNoPreview : core::kErrCreateDevice);
      } else {
        units_.push_back(unit);
        unit_states_.push_back({true, false, false});
      }
    }
  }

  for (ScreenRecord& screen : screens_) {
    if (!screen.monitor) continue;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(screen.monitor, &info)) screen.rect = info.rcMonitor;
    if (run_mode_ == RunMode::Saver && screen.window) {
      const RECT& r = screen.rect;
      SetWindowPos(screen.window, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOACTIVATE);
    }
  }
  if (run_mode_ == RunMode::Saver && !units_.empty()) {
    render_rect_ = screens_[units_[0].screen_index].rect;
    for (const DeviceUnit& unit : units_)
      UnionRect(&render_rect_, &render_rect_, &screens_[unit.screen_index].rect);
  }
  if (!error_mode_) {
    Steps steps(*this);
    StartUnitResources(unit_states_, steps);
    BuildDeviceLabels();
  }
  mouse_moves_.Reset();
}

void CD3DScreensaver::SelectUnit(std::size_t index) {
  DeviceUnit& unit = units_[index];
  current_device_ = unit.device;
  if (run_mode_ == RunMode::Saver && unit.screen_index >= 0)
    current_device_rect_ = screens_[unit.screen_index].rect;
  if (current_device_) {
    IDirect3DSurface9* back_buffer = nullptr;
    if (SUCCEEDED(current_device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer))) {
      back_buffer->GetDesc(&back_buffer_desc_);
      back_buffer->Release();
    }
  }
  SelectDevice(index);
}

void CD3DScreensaver::RunFrame() {
  const double now = ClockSeconds() - clock_start_;
  time_ = static_cast<float>(now);
  elapsed_time_ = static_cast<float>(now - last_frame_);
  last_frame_ = now;
  AdvanceFrame();
  MeasureFrameRate();
  Steps steps(*this);
  RunUnitsFrame(unit_states_, windowed_, steps);
}

void CD3DScreensaver::MeasureFrameRate() {
  ++frames_since_rate_;
  const double now = ClockSeconds() - clock_start_;
  const double passed = now - last_rate_time_;
  if (passed <= 1.0) return;
  frame_rate_ = static_cast<float>(frames_since_rate_ / passed);
  frames_since_rate_ = 0;
  last_rate_time_ = now;
  const std::wstring label = std::to_wstring(static_cast<int>(frame_rate_ + 0.5f)) + L" fps";
  for (DeviceUnit& unit : units_) unit.frame_rate_label = label;
  if (frame_log_) {
    std::fprintf(frame_log_, "%.2f %zu\n", frame_rate_, units_.size());
    std::fflush(frame_log_);
  }
}

void CD3DScreensaver::StopDevices() {
  Steps steps(*this);
  StopUnits(unit_states_, steps);
  units_.clear();
  unit_states_.clear();
  current_device_ = nullptr;
  ReleaseDirect3D();
}

void CD3DScreensaver::AnimateErrorBox() {
  if (!units_.empty()) StopDevices();
  const DWORD now = timeGetTime();
  if (error_box_timestamp_ == 0) error_box_timestamp_ = now;
  const float elapsed = (now - error_box_timestamp_) / 1000.0f;
  error_box_timestamp_ = now;
  if (error_text_.empty()) {
    wchar_t text[kErrorTextCapacity];
    ErrorText(error_code_, text, kErrorTextCapacity);
    error_text_ = text;
  }

  const bool preview = run_mode_ == RunMode::Preview;
  bool any_window = false;
  for (ScreenRecord& screen : screens_) {
    if (!screen.window || !IsWindow(screen.window)) continue;
    any_window = true;
    const RECT bounds = run_mode_ == RunMode::Saver ? ToWindow(screen.window, screen.rect) : render_rect_;
    const ErrorBoxRepaint r = StepErrorBox(screen.error_box, ToIntRect(bounds), preview, elapsed);
    if (r.whole_window) {
      InvalidateRect(screen.window, nullptr, FALSE);
      UpdateWindow(screen.window);
    } else if (r.box_moved) {
      const RECT old_rect = ToRect(r.old_rect), new_rect = ToRect(r.new_rect);
      InvalidateRect(screen.window, &old_rect, FALSE);
      InvalidateRect(screen.window, &new_rect, FALSE);
      UpdateWindow(screen.window);
    }
  }
  // With no window to show the error in, the run cannot end by input or by
  // closing a window: end it here instead of running on unseen.
  if (!any_window) PostQuitMessage(0);
}

void CD3DScreensaver::PaintErrorBox(HWND window, HDC dc) {
  const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  const ScreenRecord* screen = nullptr;
  for (const ScreenRecord& s : screens_)
    if (s.monitor && s.monitor == monitor) screen = &s;
  if (!screen) return;

  RECT box = ToRect(screen->error_box.rect());
  FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT text = box;
  DrawTextW(dc, error_text_.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
  const int height = text.bottom - text.top;
  text.left = box.left;
  text.right = box.right;
  text.top = (box.top + box.bottom - height) / 2;
  text.bottom = text.top + height;
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, error_text_.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK);
  ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
  const RECT screen_rect = ToWindow(window, screen->rect);
  FillRect(dc, &screen_rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

}  // namespace host
