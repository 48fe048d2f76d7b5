/*
 * Brings the host up, runs the selected mode and tears everything down. StartWithCommandLine
 * parses the mode, opens windows for the drawing modes, loads Direct3D and collects the adapters.
 * A failure on that path is stored by EnterErrorMode while the method still returns S_OK, so
 * Execute can report it in the way that suits the mode. Execute depends on the run mode and error
 * state left behind by the start-up and must therefore come second. The virtual operations at the
 * end are neutral defaults that let the sequence run without an application's overrides.
 */
#include "host/win32/d3d_screensaver.h"

#include <algorithm>

#include "core/errors.h"
#include "core/text.h"

// The host's life: the command line, the start-up sequence that defers
// every failure into error mode, the run modes, and the error texts.

namespace host {

CD3DScreensaver* CD3DScreensaver::instance_object_ = nullptr;

namespace {

constexpr UINT kDirect3DSdkVersion = 32;
constexpr int kMessageTextCapacity = 512;

using Direct3DCreate9Fn = IDirect3D9*(WINAPI*)(UINT);
using PwdChangePasswordFn = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, void*);

}  // namespace

CD3DScreensaver::CD3DScreensaver() { instance_object_ = this; }

CD3DScreensaver::~CD3DScreensaver() {
  if (frame_log_) std::fclose(frame_log_);
  // The interface goes before its module: the code behind Release lives in the DLL, so calling it
  // after FreeLibrary would jump into unmapped memory.
  ReleaseDirect3D();
  if (d3d9_module_) FreeLibrary(d3d9_module_);
  // Cleared only when it still points here, so destroying an older host leaves the pointer to a
  // newer one intact.
  if (instance_object_ == this) instance_object_ = nullptr;
}

// Every entry sets the code, so the message names the latest problem. A
// failed reset keeps the code it finds (see Steps::EnterErrorMode).
void CD3DScreensaver::EnterErrorMode(HRESULT code) {
  // A different code drops the cached text, and AnimateErrorBox loads it again once it finds it
  // empty. Repeating the same code keeps the text.
  if (code != error_code_) error_text_.clear();
  error_code_ = code;
  error_mode_ = true;
}

RunMode CD3DScreensaver::ParseArguments(const wchar_t* command_line) {
  const CommandLine parsed = host::ParseArguments(core::FromWide(command_line ? command_line : L""));
  parent_window_ = reinterpret_cast<HWND>(static_cast<INT_PTR>(parsed.parent));
  return parsed.mode;
}

HRESULT CD3DScreensaver::Start(HINSTANCE instance) {
  return StartWithCommandLine(instance, GetCommandLineW());
}

HRESULT CD3DScreensaver::StartWithCommandLine(HINSTANCE instance, const wchar_t* command_line) {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
  instance_ = instance;
  run_mode_ = ParseArguments(command_line);
  ListScreens();

  const bool drawing = run_mode_ == RunMode::Preview || run_mode_ == RunMode::Saver ||
                       run_mode_ == RunMode::Windowed;
  // Windows come before Direct3D so that a later failure has somewhere to be shown. A failed
  // OpenWindows does not end the start-up; the steps below still run and may replace its code.
  if (drawing) {
    const HRESULT hr = OpenWindows();
    if (FAILED(hr))
      EnterErrorMode(hr);
    else
      ShowSplash();
  }
  if (run_mode_ == RunMode::Preview) WaitForPreviewStart();

  CreateDirect3D();
  // CreateDirect3D returns nothing, so a null d3d_ is the sign of failure, whether the DLL, its
  // export or the interface itself was unavailable.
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
  // One adapter with usable hardware or software is enough. For an empty list any_of is false, so
  // having no adapters ends in the same error.
  const bool any_usable = std::any_of(adapters_.begin(), adapters_.end(), [](const Adapter& a) {
    return a.record.has_usable_hardware || a.record.has_usable_software;
  });
  if (!any_usable) {
    EnterErrorMode(core::kErrNoCompatibleDevices);
    return S_OK;
  }
  // Must follow CollectAdapters, because the settings are addressed through pointers to the
  // records in adapters_.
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
    // GetMessageW gives 0 for WM_QUIT and -1 on failure, for example when the window is gone. The
    // quit message has been taken from the queue by then, so it is posted again for RunLoop to
    // find.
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

// StopDevices, Execute and the destructor each call this; nulling the pointer makes the later
// calls do nothing.
void CD3DScreensaver::ReleaseDirect3D() {
  if (d3d_) d3d_->Release();
  d3d_ = nullptr;
}

bool CD3DScreensaver::ErrorText(HRESULT code, wchar_t* buffer, int capacity) {
  // With capacity 0 LoadStringW would store a resource pointer instead of text, and the fallback
  // below needs room for one character.
  if (capacity <= 0) return false;
  const auto hr = static_cast<core::HResult>(code);
  if (LoadStringW(instance_, core::ErrorStringId(hr), buffer, capacity) <= 0) buffer[0] = L'\0';
  // The answer depends on the code alone, not on whether the string was loaded.
  return core::HasOwnErrorText(hr);
}

HRESULT CD3DScreensaver::ShowErrorMessage(HRESULT code) {
  wchar_t text[kMessageTextCapacity];
  ErrorText(code, text, kMessageTextCapacity);
  MessageBoxW(main_window_, text, window_title_.c_str(), MB_OK | MB_ICONERROR);
  return code;
}

// Pairs each screen with its adapter's record, counting screens from 1: screens_[0] on adapter 2
// gives {1, &adapters_[2].record}. A skipped screen still uses up its number, so the others keep
// theirs. The pointers go stale as soon as adapters_ is resized or cleared.
std::vector<ScreenSettingsTarget> CD3DScreensaver::SettingsTargets() {
  std::vector<ScreenSettingsTarget> targets;
  for (std::size_t s = 0; s < screens_.size(); ++s) {
    const int a = screens_[s].adapter_index;
    if (a >= 0 && static_cast<std::size_t>(a) < adapters_.size())
      targets.push_back({static_cast<int>(s) + 1, &adapters_[a].record});
  }
  return targets;
}

void CD3DScreensaver::LoadSettings() {
  if (registry_path_.empty()) return;
  LoadScreenSettings(*settings_store_, core::FromWide(registry_path_), SettingsTargets(),
                     all_screens_same_);
}

void CD3DScreensaver::SaveSettings() {
  if (registry_path_.empty()) return;
  SaveScreenSettings(*settings_store_, core::FromWide(registry_path_), SettingsTargets(),
                     all_screens_same_);
}

void CD3DScreensaver::ChangePassword() {
  HMODULE mpr = LoadLibraryW(L"MPR.DLL");
  if (!mpr) return;
  auto change = reinterpret_cast<PwdChangePasswordFn>(
      reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA")));
  // The dialog's owner is the window parsed from the command line. Without the DLL or the export
  // this mode ends without doing anything.
  if (change) change("SCRSAVE", parent_window_, 0, nullptr);
  FreeLibrary(mpr);
}

// Framework defaults of the application's operations.
void CD3DScreensaver::ShowConfigDialog() {}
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
void CD3DScreensaver::PrepareSplash() {}
bool CD3DScreensaver::PaintSplash(HWND, HDC) { return false; }
void CD3DScreensaver::ReleaseSplash() {}

}  // namespace host
