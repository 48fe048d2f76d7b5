/*
 * Lists the displays, creates the windows of the run mode and handles their messages. The entries
 * of screens_ tie these steps together: ListScreens stores rectangle and monitor, OpenWindows adds
 * the window, and ShowSplash paints the entries that have one. In the Saver mode the list must
 * therefore be filled before OpenWindows runs. The static WindowProc forwards to the object in
 * instance_object_ and falls back to default handling while that is null. Input and destruction
 * both end in stopping the devices, releasing and posting the quit message, in that order.
 */
#include "host/win32/d3d_screensaver.h"

#include "resource_ids.h"

// Screens, the windows of each run mode, and the window procedure: the
// input that ends the saver, the preview's start-up delay, and painting.

namespace host {

namespace {

constexpr UINT kPreviewStartTimer = 1;
constexpr UINT kPreviewStartDelayMs = 500;
constexpr wchar_t kWindowClass[] = L"D3DSaverWndClass";

std::wstring Truncated(const wchar_t* text, std::size_t capacity) {
  std::wstring s(text);
  if (s.size() > capacity) s.resize(capacity);
  return s;
}

}  // namespace

void CD3DScreensaver::ListScreens() {
  screens_.clear();
  DISPLAY_DEVICEW device{};
  device.cb = sizeof(device);
  // i counts devices and screens_.size() the kept ones, so a skipped device still advances the
  // search. The structure's size has to be set before each call.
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
      // The primary display is the origin of the desktop coordinates. A second display of 1280 x
      // 1024 at (1920, 0) gets {1920, 0, 3200, 1024}.
      const bool primary = device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE;
      const LONG x = primary ? 0 : mode.dmPosition.x;
      const LONG y = primary ? 0 : mode.dmPosition.y;
      screen.rect = {x, y, x + static_cast<LONG>(mode.dmPelsWidth),
                     y + static_cast<LONG>(mode.dmPelsHeight)};
      // Null when no monitor meets the rectangle; OpenWindows then makes no window for the screen.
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
  wc.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(IDI_GLIMMERSAVER));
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
        // main_window_ is null for the first window made, which then becomes the owner of the
        // later ones; they are destroyed along with it.
        screen.window = CreateWindowExW(WS_EX_TOPMOST, kWindowClass, window_title_.c_str(),
                                        WS_VISIBLE | WS_POPUP, r.left, r.top, r.right - r.left,
                                        r.bottom - r.top, main_window_, nullptr, instance_, nullptr);
        if (!screen.window) return E_FAIL;
        if (!main_window_) main_window_ = screen.window;
      }
      // Returns before the shared tail, so render_rect_ is not set here in this mode.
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
  // With a single window, entry 0 carries it and is added when the list is empty, so code that
  // walks screens_ finds the window.
  if (screens_.empty()) screens_.emplace_back();
  screens_[0].window = main_window_;
  GetClientRect(main_window_, &render_rect_);
  current_device_rect_ = render_rect_;
  return S_OK;
}

// Painted at once: the message loop starts only once the devices exist.
void CD3DScreensaver::ShowSplash() {
  // Preparation and the flag must precede UpdateWindow, which runs the WM_PAINT handler before it
  // returns.
  PrepareSplash();
  splash_showing_ = true;
  for (const ScreenRecord& screen : screens_) {
    if (!screen.window) continue;
    InvalidateRect(screen.window, nullptr, FALSE);
    UpdateWindow(screen.window);
  }
}

void CD3DScreensaver::EndSplash() {
  if (!splash_showing_) return;
  // Cleared before the release, so a paint in between cannot use the splash.
  splash_showing_ = false;
  ReleaseSplash();
}

LRESULT CALLBACK CD3DScreensaver::WindowProc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  // An exception must not pass through the system code that calls this procedure.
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
  // Also true for the preview, but EndOnInput ignores that mode, so clicking the preview does not
  // end it.
  const bool ends_on_input = run_mode_ != RunMode::Windowed;
  switch (message) {
    case WM_DESTROY:
      if (run_mode_ == RunMode::Preview || run_mode_ == RunMode::Windowed) EndOnDestroy();
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (!error_mode_ && splash_showing_ && PaintSplash(window, dc)) {
        // The splash covers the whole client area.
      } else if (error_mode_ || run_mode_ != RunMode::Preview) {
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
      // Reports the background as erased; WM_PAINT covers the area itself, which avoids flicker.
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
        // x and y are signed 16-bit halves: a low word of 0xFFFF means -1, not 65535.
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
        // The system uses the low four bits itself: 0xF063 must still match SC_CLOSE, 0xF060.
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
      // A timer repeats until it is killed; this one fires once, about 500 ms after WM_USER.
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

// Has no mode test, since EndOnInput would ignore the preview; the WM_DESTROY handler limits it to
// the preview and the windowed mode.
void CD3DScreensaver::EndOnDestroy() {
  StopDevices();
  FinalRelease();
  PostQuitMessage(0);
}

}  // namespace host
