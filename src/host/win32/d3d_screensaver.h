#pragma once
// The screensaver framework: run modes, screens and windows, Direct3D 9
// adapters, devices and display modes, the message and frame loop, and the
// error box. Applications derive from CD3DScreensaver and override the
// virtual operations they need. The decisions themselves live in the
// portable host code (command line, display modes, device units, error box,
// input); this class feeds them from Win32 and Direct3D 9 and acts on them.
//
// Direct3D 9 is loaded at run time, so a machine without it gets the
// program's own error message.

#include <windows.h>

#include <d3d9.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/device_units.h"
#include "host/display_modes.h"
#include "host/error_box.h"
#include "host/frame_clock.h"
#include "host/input.h"
#include "host/screen_settings.h"
#include "platform/win32/registry_store.h"

namespace host {

struct ScreenRecord {
  std::wstring adapter_description;  // at most 128 characters
  std::wstring monitor_description;  // at most 128 characters
  HMONITOR monitor = nullptr;        // null when not attached to the desktop
  RECT rect{};                       // virtual-desktop coordinates
  int adapter_index = -1;
  HWND window = nullptr;
  ErrorBox error_box;
};

// An adapter record with the platform's own records beside it.
struct Adapter {
  AdapterRecord record;
  D3DADAPTER_IDENTIFIER9 identifier{};
  std::array<D3DCAPS9, kMaxDeviceTypes> caps{};  // per entry of record.device_types
};

struct DeviceUnit {
  UnitState state;
  int adapter_index = -1;
  int screen_index = -1;
  D3DDEVTYPE device_type = D3DDEVTYPE_HAL;
  DWORD behavior = 0;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS present{};
  std::wstring device_label;
  std::wstring frame_rate_label;
};

// The instance handle of the program, remembered at process entry.
inline HINSTANCE g_process_instance = nullptr;

class CD3DScreensaver {
 public:
  CD3DScreensaver();
  virtual ~CD3DScreensaver();
  CD3DScreensaver(const CD3DScreensaver&) = delete;
  CD3DScreensaver& operator=(const CD3DScreensaver&) = delete;

  // Virtual operations, in this order.
  // Start reads the process's command line; StartWithCommandLine takes it
  // from the caller.
  virtual HRESULT Start(HINSTANCE instance);
  virtual int Execute();
  virtual void ShowConfigDialog();
  // Reads the per-screen display settings (and the host-wide flag).
  virtual void LoadSettings();
  virtual void PaintErrorBox(HWND window, HDC dc);
  virtual LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  virtual void BuildDeviceLabels();
  virtual void MeasureFrameRate();
  virtual bool ErrorText(HRESULT code, wchar_t* buffer, int capacity);
  virtual void SelectDevice(std::size_t unit_index);
  virtual HRESULT AddSoftwareRenderer();
  virtual HRESULT AcceptDevice(const D3DCAPS9& caps, DWORD behavior, D3DFORMAT adapter_format);
  virtual HRESULT AcceptMode(IDirect3DDevice9* device);
  virtual HRESULT PrepareScene();
  virtual HRESULT CreateDeviceResources();
  virtual HRESULT RecreateVolatileResources();
  virtual HRESULT AdvanceFrame();
  virtual HRESULT DrawFrame();
  virtual HRESULT ReleaseVolatileResources();
  virtual HRESULT DestroyDeviceResources();
  virtual HRESULT FinalRelease();
  virtual void OnMediaEvent(long event_code);
  // Background music: the graph is started in the full-screen and test runs
  // with the main window as the target of its event messages (WM_APP), and
  // each such message fetches the next event code.
  virtual void StartAudioGraph(HWND notify_window);
  virtual long NextAudioEvent();
  // A picture for the windows while their devices are being made (making
  // one takes a good part of a second): PrepareSplash runs once the windows
  // of a drawing run exist, before Direct3D is started; PaintSplash paints a
  // window's client area with it and answers whether it did (otherwise the
  // window is painted as without); ReleaseSplash lets it go once the first
  // frame has been presented, or the run shows its error instead.
  virtual void PrepareSplash();
  virtual bool PaintSplash(HWND window, HDC dc);
  virtual void ReleaseSplash();

  // The one host object of the process.
  static CD3DScreensaver* Instance() { return instance_object_; }

  HRESULT StartWithCommandLine(HINSTANCE instance, const wchar_t* command_line);
  RunMode ParseArguments(const wchar_t* command_line);
  HRESULT ShowErrorMessage(HRESULT code);

  // Per-screen display settings: writing them, and their modal dialog
  // (one page, or one tab per screen).
  void SaveSettings();
  void ShowDisplaySettings(HWND owner);
  std::vector<ScreenSettingsTarget> SettingsTargets();
  void ChangePassword();

  // Screens and windows.
  void ListScreens();
  HRESULT OpenWindows();

  // Adapters, devices and modes.
  HRESULT CollectAdapters();
  std::optional<Format> PickDepthFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format);
  int ChooseWindowAdapter() const;
  HRESULT CreateFullScreenUnit(DeviceUnit& unit);
  HRESULT CreateWindowedUnit(DeviceUnit& unit);
  // The present parameters of a unit's device; a windowed device takes its
  // size from the window (width and height 0).
  D3DPRESENT_PARAMETERS PresentParameters(bool windowed, UINT width, UINT height, Format format,
                                          Format depth_format, HWND window) const;

  // The loop.
  HRESULT RunLoop();
  // What the loop does when no message waits: a frame, or in error mode a
  // step of the error box (which first stops any device units).
  void IdlePass();
  // Creates the device units of the run mode and their resources.
  void StartDevices();
  void StartFullScreenUnits();
  void StartWindowedUnit();
  void StopDevices();
  void RunFrame();
  void SelectUnit(std::size_t index);
  void AnimateErrorBox();
  void EndOnInput();
  void EndOnDestroy();

  void EnterErrorMode(HRESULT code);
  // Whether the windows show the splash (from their opening to the first
  // presented frame).
  bool splash_showing() const { return splash_showing_; }

  // State the application and tests read.
  RunMode run_mode() const { return run_mode_; }
  bool error_mode() const { return error_mode_; }
  HRESULT error_code() const { return error_code_; }
  HWND main_window() const { return main_window_; }
  IDirect3D9* direct3d() const { return d3d_; }
  IDirect3DDevice9* current_device() const { return current_device_; }
  const std::vector<ScreenRecord>& screens() const { return screens_; }
  const std::vector<Adapter>& adapters() const { return adapters_; }
  std::vector<Adapter>& adapters() { return adapters_; }
  const std::vector<DeviceUnit>& units() const { return units_; }
  float time() const { return time_; }
  float elapsed_time() const { return elapsed_time_; }
  float frame_rate() const { return frame_rate_; }
  const std::wstring& window_title() const { return window_title_; }
  const std::wstring& registry_path() const { return registry_path_; }
  bool all_screens_same() const { return all_screens_same_; }
  platform::SettingsStore& settings_store() { return *settings_store_; }

 protected:
  // Set by the application's constructor.
  std::wstring window_title_ = L"Screen Saver";  // at most 200 characters
  std::wstring registry_path_;                   // under HKEY_CURRENT_USER, at most 200
  bool use_depth_buffer_ = false;
  bool allow_reference_rasterizer_ = false;
  bool one_screen_only_ = false;
  bool multithreaded_ = false;
  int min_depth_bits_ = 16;
  int min_stencil_bits_ = 0;
  D3DSWAPEFFECT full_screen_swap_effect_ = D3DSWAPEFFECT_DISCARD;
  D3DSWAPEFFECT windowed_swap_effect_ = D3DSWAPEFFECT_COPY;

  // Where settings are kept: the registry, unless a test sets another store.
  platform::SettingsStore* settings_store_ = &registry_store_;
  bool all_screens_same_ = false;  // "AllScreensSame"

  HINSTANCE instance_ = nullptr;
  RunMode run_mode_ = RunMode::Configure;
  HWND parent_window_ = nullptr;
  HWND main_window_ = nullptr;
  bool waiting_for_preview_start_ = false;
  bool error_mode_ = false;
  HRESULT error_code_ = S_OK;
  std::wstring error_text_;  // at most 400 characters, filled when first shown

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* current_device_ = nullptr;
  D3DSURFACE_DESC back_buffer_desc_{};
  RECT render_rect_{};          // total render rectangle
  RECT current_device_rect_{};  // rectangle of the current unit
  bool windowed_ = false;
  float time_ = 0;
  float elapsed_time_ = 0;
  float frame_rate_ = 0;
  float longest_interval_ms_ = 0;  // between two frames of the last measured span

 private:
  class Steps;
  friend class Steps;
  class DisplaySettingsDialog;
  friend class DisplaySettingsDialog;

  void CreateDirect3D();
  void ReleaseDirect3D();
  void WaitForPreviewStart();
  // Prepares the splash and paints every window with it at once.
  void ShowSplash();
  void EndSplash();
  bool CheckWindowedFormat(const Adapter& adapter, int type_index, D3DFORMAT format,
                           ConfirmedFormat& found);
  void StoreModeInUse(Adapter& adapter, const ModeEntry& mode);
  double ClockSeconds();
  void OpenFrameLog();
  void ReadLossDrill();
  // Every unit's frame-rate label, and the frame log, after a measurement.
  void ShowFrameRate();

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static CD3DScreensaver* instance_object_;

  platform::win32::RegistryStore registry_store_;
  HMODULE d3d9_module_ = nullptr;
  std::vector<ScreenRecord> screens_;  // at most kMaxScreens
  std::vector<Adapter> adapters_;      // at most kMaxAdapters
  std::vector<DeviceUnit> units_;      // at most kMaxDeviceUnits
  MouseMoveCounter mouse_moves_;
  DWORD error_box_timestamp_ = 0;      // milliseconds, 0 = unset
  bool splash_showing_ = false;

  // Clock.
  LARGE_INTEGER counter_frequency_{};
  bool have_counter_ = false;
  FrameClock frame_clock_;
  FILE* frame_log_ = nullptr;  // GLIMMER_FRAME_LOG: one frame rate per line
  DeviceLossDrill loss_drill_;  // GLIMMER_RESET_EVERY: off unless a test sets it
  unsigned long resets_done_ = 0;  // device resets that succeeded
};

}  // namespace host
