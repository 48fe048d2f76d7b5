/*
 * Runs the message loop and, whenever no message waits, draws a frame or advances the error box.
 * StartDevices makes one unit per eligible screen for the saver, or a single windowed unit
 * otherwise. RunFrame advances the time and then hands the units to the portable unit logic, which
 * calls back through Steps to select, test, reset, draw and present. EnterErrorMode only sets
 * state: the next IdlePass sees it and turns to AnimateErrorBox, which stops the units and
 * releases Direct3D before it shows anything. No step here leaves error mode again, so the run
 * then lasts until a quit message.
 */
#include "host/win32/d3d_screensaver.h"

#include <mmsystem.h>

#include <cstdlib>

#include "core/errors.h"

// The frame loop: starting and stopping the device units, one frame per
// idle pass, the frame clock, and the error box that replaces the drawing
// in error mode.

namespace host {

namespace {

constexpr DWORD kIdleSleepMs = 30;
constexpr int kErrorTextCapacity = 400;

// Converts screen coordinates to the window's client coordinates; the null source window stands
// for the screen. For a client area starting at (100, 50), the rectangle (100, 50, 300, 250)
// becomes (0, 0, 200, 200).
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
  std::size_t UnitCount() const override { return host_.units_.size(); }
  UnitState& State(std::size_t i) override { return host_.units_[i].state; }
  void SelectUnit(std::size_t i) override { host_.SelectUnit(i); }
  DeviceStatus TestDevice(std::size_t i) override {
    const HRESULT hr = host_.units_[i].device->TestCooperativeLevel();
    DeviceStatus status = DeviceStatus::Usable;
    if (hr == D3DERR_DEVICELOST) status = DeviceStatus::Lost;
    if (hr == D3DERR_DEVICENOTRESET) status = DeviceStatus::NotReset;
    // The real status passes through the drill, which can report a working device as lost and so
    // exercise the reset path.
    return host_.loss_drill_.Status(status);
  }
  void RefreshDesktopMode(std::size_t i) override {
    DeviceUnit& unit = host_.units_[i];
    D3DDISPLAYMODE mode{};
    // If the query fails, the desktop mode recorded earlier stays in place.
    if (SUCCEEDED(host_.d3d_->GetAdapterDisplayMode(unit.adapter_index, &mode)))
      host_.adapters_[unit.adapter_index].record.desktop = {mode.Width, mode.Height,
                                                            static_cast<Format>(mode.Format)};
  }
  core::HResult ResetDevice(std::size_t i) override {
    DeviceUnit& unit = host_.units_[i];
    // Reset writes the actual back buffer size into the parameters it is given. Working on a copy
    // keeps the zero width and height of a windowed unit, so the next reset takes the window's
    // size afresh.
    D3DPRESENT_PARAMETERS pp = unit.present;
    const HRESULT hr = unit.device->Reset(&pp);
    if (SUCCEEDED(hr)) ++host_.resets_done_;
    return static_cast<core::HResult>(hr);
  }
  void Present(std::size_t i) override {
    host_.units_[i].device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  void ReleaseDevice(std::size_t i) override {
    DeviceUnit& unit = host_.units_[i];
    if (unit.device) unit.device->Release();
    // Compared before the unit's pointer is nulled, so current_device_ is not left pointing at a
    // released device.
    if (host_.current_device_ == unit.device) host_.current_device_ = nullptr;
    unit.device = nullptr;
  }
  core::HResult CreateDeviceResources() override { return host_.CreateDeviceResources(); }
  core::HResult RecreateVolatileResources() override { return host_.RecreateVolatileResources(); }
  core::HResult ReleaseVolatileResources() override { return host_.ReleaseVolatileResources(); }
  core::HResult DestroyDeviceResources() override { return host_.DestroyDeviceResources(); }
  core::HResult DrawFrame() override { return host_.DrawFrame(); }
  void EnterErrorMode(core::HResult code) override {
    // kOk means the caller has no code of its own, so the stored one is entered again and its
    // cached text survives.
    host_.EnterErrorMode(code == core::kOk ? host_.error_code_ : static_cast<HRESULT>(code));
  }

 private:
  CD3DScreensaver& host_;
};

// Seconds from an arbitrary start, so only differences between two calls mean anything. RunLoop
// must have queried the counter first; until then the millisecond timer is used.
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
  // a second, the measured frame rate, the number of device units, the
  // longest interval between two frames of that second in milliseconds and
  // the number of device resets so far.
  wchar_t path[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"GLIMMER_FRAME_LOG", path, MAX_PATH);
  // The call returns 0 for an unset variable and the required size for a path that does not fit,
  // so both cases leave the log off.
  if (n > 0 && n < MAX_PATH) frame_log_ = _wfopen(path, L"w");
}

void CD3DScreensaver::ReadLossDrill() {
  // A test's switch: GLIMMER_RESET_EVERY=N makes every device go through a
  // loss and a reset every N frames, and N:M does so M times (see
  // DeviceLossDrill).
  char text[24];
  const DWORD n = GetEnvironmentVariableA("GLIMMER_RESET_EVERY", text, sizeof(text));
  // The same length test as for the log: an unset value, or one longer than 23 characters, gives a
  // default drill.
  loss_drill_ = n > 0 && n < sizeof(text) ? DeviceLossDrill::FromText(std::string_view(text, n)) : DeviceLossDrill();
}

HRESULT CD3DScreensaver::RunLoop() {
  // have_counter_ becomes true only with a positive frequency, because ClockSeconds divides by it.
  if (counter_frequency_.QuadPart == 0)
    have_counter_ = QueryPerformanceFrequency(&counter_frequency_) && counter_frequency_.QuadPart > 0;
  frame_clock_.Start(ClockSeconds());
  OpenFrameLog();
  ReadLossDrill();

  // An error from the start-up skips the scene and the devices, but the loop below still runs so
  // that the error box can be shown.
  if (!error_mode_) {
    const HRESULT hr = PrepareScene();
    if (FAILED(hr)) return ShowErrorMessage(hr);
    StartDevices();
  }
  if (run_mode_ == RunMode::Saver) SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);

  MSG msg{};
  for (;;) {
    // Waiting messages are all handled before the next frame, so input is not held up behind
    // drawing.
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    // Sleeping 30 ms before each pass leaves the processor to others and caps the rate at about 33
    // frames a second (1000 / 30).
    Sleep(kIdleSleepMs);
    IdlePass();
  }
  // Input and closed windows stop the devices before they post the quit
  // message; a quit from anywhere else must not leave them (and the scene
  // slots' references to them) behind.
  if (!units_.empty()) StopDevices();
  return S_OK;
}

void CD3DScreensaver::IdlePass() {
  if (error_mode_) {
    EndSplash();
    AnimateErrorBox();
  } else {
    RunFrame();
  }
}

void CD3DScreensaver::StartDevices() {
  if (run_mode_ == RunMode::Saver)
    StartFullScreenUnits();
  else
    StartWindowedUnit();

  // Full-screen devices may have switched display modes and with them the monitor rectangles. The
  // rectangles are therefore read again after the units exist, and the saver's windows are fitted
  // to them.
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
    // Only screens that have a unit count. Units on (0, 0, 1920, 1080) and (1920, 0, 3200, 1024)
    // give (0, 0, 3200, 1080).
    render_rect_ = screens_[units_[0].screen_index].rect;
    for (const DeviceUnit& unit : units_)
      UnionRect(&render_rect_, &render_rect_, &screens_[unit.screen_index].rect);
  }
  // Checked again because making the units may just have failed.
  if (!error_mode_) {
    Steps steps(*this);
    StartUnitResources(steps);
    BuildDeviceLabels();
  }
  // Counting starts afresh here, so mouse messages caused by moving windows and switching modes do
  // not add up towards ending the run.
  mouse_moves_.Reset();
}

// One unit per screen whose adapter may show the saver, each full screen.
void CD3DScreensaver::StartFullScreenUnits() {
  windowed_ = false;
  if (one_screen_only_) {
    // Every adapter is blacked out and the chosen one released again, so the loop below makes
    // units only for screens on that adapter.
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
    // With hardware ruled out, a unit needs software rendering or the permitted reference
    // rasterizer. If neither is there, the screen stays black rather than going against the
    // setting.
    if (rec.disable_hardware && !rec.has_usable_software && !allow_reference_rasterizer_)
      rec.leave_black = true;
    if (rec.leave_black || !(rec.has_usable_hardware || rec.has_usable_software)) continue;
    if (units_.size() >= kMaxDeviceUnits) break;
    rec.window = screen.window;
    DeviceUnit unit;
    unit.adapter_index = screen.adapter_index;
    unit.screen_index = static_cast<int>(s);
    if (FAILED(CreateFullScreenUnit(unit))) {
      // Error mode also ends the loop through its condition. Units made before the failure stay in
      // units_ until AnimateErrorBox stops them.
      EnterErrorMode(core::kErrCreateDevice);
      continue;
    }
    unit.state.has_device = true;
    units_.push_back(std::move(unit));
  }
}

// One unit for the preview or test window, on the adapter chosen for it.
void CD3DScreensaver::StartWindowedUnit() {
  windowed_ = true;
  GetClientRect(main_window_, &render_rect_);
  // The single unit covers the whole client area. SelectUnit changes this rectangle only in Saver
  // mode, so it has to be set here.
  current_device_rect_ = render_rect_;
  const int chosen = ChooseWindowAdapter();
  if (chosen < 0) {
    EnterErrorMode(core::kErrCreateDevice);
    return;
  }
  adapters_[chosen].record.window = main_window_;
  if (error_mode_) return;
  DeviceUnit unit;
  unit.adapter_index = chosen;
  unit.screen_index = adapters_[chosen].record.screen_index;
  if (FAILED(CreateWindowedUnit(unit))) {
    EnterErrorMode(run_mode_ == RunMode::Preview ? core::kErrNoPreview : core::kErrCreateDevice);
    return;
  }
  unit.state.has_device = true;
  units_.push_back(std::move(unit));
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
      // GetBackBuffer added a reference. Keeping it would make a later Reset of the device fail.
      back_buffer->Release();
    }
  }
  // The application is told last, when the current device, its rectangle and the back buffer
  // description already belong to this unit.
  SelectDevice(index);
}

// Time and scene advance once per frame however many units there are, so every screen draws the
// same moment.
void CD3DScreensaver::RunFrame() {
  const FrameClock::Tick tick = frame_clock_.Advance(ClockSeconds());
  time_ = tick.time;
  elapsed_time_ = tick.elapsed;
  AdvanceFrame();
  MeasureFrameRate();
  loss_drill_.NextFrame();
  Steps steps(*this);
  // Without units nothing has reached a screen, whatever the outcome says, so the splash stays.
  if (RunUnitsFrame(windowed_, steps) == FrameOutcome::Presented && !units_.empty()) EndSplash();
}

void CD3DScreensaver::MeasureFrameRate() {
  // A rate comes back only when a measuring span is complete; in between, the last figures and
  // labels stand.
  const std::optional<FrameClock::Rate> rate = frame_clock_.CountFrame(ClockSeconds());
  if (!rate) return;
  frame_rate_ = rate->frames_per_second;
  longest_interval_ms_ = rate->longest_interval_ms;
  ShowFrameRate();
}

void CD3DScreensaver::ShowFrameRate() {
  // Adding 0.5 before the cut rounds to the nearest whole number: 59.6 becomes 60 and 29.4 becomes
  // 29.
  const std::wstring label = std::to_wstring(static_cast<int>(frame_rate_ + 0.5f)) + L" fps";
  for (DeviceUnit& unit : units_) unit.frame_rate_label = label;
  if (frame_log_) {
    std::fprintf(frame_log_, "%.2f %zu %.1f %lu\n", frame_rate_, units_.size(), longest_interval_ms_, resets_done_);
    // Flushed line by line so the log can be read during the run and survives an abrupt end.
    std::fflush(frame_log_);
  }
}

// StopUnits reaches the units through Steps, so they must still be in units_ when it runs.
// Direct3D goes last, after its devices, and leaves d3d_ null: no further unit can be made until
// CreateDirect3D runs again.
void CD3DScreensaver::StopDevices() {
  Steps steps(*this);
  StopUnits(steps);
  units_.clear();
  current_device_ = nullptr;
  ReleaseDirect3D();
}

void CD3DScreensaver::AnimateErrorBox() {
  if (!units_.empty()) StopDevices();
  const DWORD now = timeGetTime();
  if (error_box_timestamp_ == 0) error_box_timestamp_ = now;
  // The first pass has just set the timestamp and gets 0. The unsigned subtraction also survives
  // the timer's wrap: from 4294967286 to 5 is 15 ms.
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
    // The box is stepped and painted in client coordinates, so the saver's screen rectangle is
    // converted first.
    const RECT bounds = run_mode_ == RunMode::Saver ? ToWindow(screen.window, screen.rect) : render_rect_;
    const ErrorBoxRepaint r = StepErrorBox(screen.error_box, ToIntRect(bounds), preview, elapsed);
    if (r.whole_window) {
      InvalidateRect(screen.window, nullptr, FALSE);
      UpdateWindow(screen.window);
    } else if (r.box_moved) {
      const RECT old_rect = ToRect(r.old_rect), new_rect = ToRect(r.new_rect);
      // The old place has to be blackened and the new one drawn, so both are invalidated.
      // UpdateWindow paints them at once instead of when the queue runs empty.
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
  // The box belongs to the screen whose monitor holds the window; without a match nothing is
  // painted.
  if (!screen) return;

  RECT box = ToRect(screen->error_box.rect());
  FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT text = box;
  // DT_CALCRECT only measures, and it may change the width as well, so left and right are restored
  // from the box below.
  DrawTextW(dc, error_text_.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
  const int height = text.bottom - text.top;
  text.left = box.left;
  text.right = box.right;
  // Centres the text vertically: a box from 100 to 200 with text 40 high puts it at 130 to 170.
  text.top = (box.top + box.bottom - height) / 2;
  text.bottom = text.top + height;
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, error_text_.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK);
  // Taking the finished box out of the clip region lets the black fill cover everything else
  // without painting over it, which avoids flicker.
  ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
  const RECT screen_rect = ToWindow(window, screen->rect);
  FillRect(dc, &screen_rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

}  // namespace host
