// Process entry of glimmersaver.scr.

#include <windows.h>

#include "app/win32/zedud_screensaver.h"
#include "core/scene_context.h"
#include "platform/win32/win32_module_resources.h"

namespace {

// GDI+ is started for the process and never shut down; nothing is drawn with
// it. It is loaded at run time, and its absence changes nothing.
void StartGdiPlus() {
  struct StartupInput {
    UINT32 version;
    void* debug_event_callback;
    BOOL suppress_background_thread;
    BOOL suppress_external_codecs;
  };
  using StartupFn = int(WINAPI*)(ULONG_PTR*, const StartupInput*, void*);
  HMODULE gdiplus = LoadLibraryW(L"gdiplus.dll");
  if (!gdiplus) return;
  auto startup =
      reinterpret_cast<StartupFn>(reinterpret_cast<void*>(GetProcAddress(gdiplus, "GdiplusStartup")));
  if (!startup) return;
  static ULONG_PTR token = 0;
  const StartupInput input = {1, nullptr, FALSE, FALSE};
  startup(&token, &input, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  host::g_process_instance = instance;
  StartGdiPlus();
  static platform::Win32ModuleResources module_resources;
  const core::ScopedSceneContext scene({.modules = &module_resources});
  app::CZedudScreensaver saver;
  int exit_code = 0;
  const HRESULT hr = saver.Start(instance);
  if (FAILED(hr))
    saver.ShowErrorMessage(hr);
  else
    exit_code = saver.Execute();
  saver.DestroySlots();
  return exit_code;
}
