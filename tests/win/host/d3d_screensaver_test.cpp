// The host's shell against Wine: adapters and modes from the real Direct3D 9,
// device creation with the fallback to a smaller mode and its write-back to
// the real registry, device failures that lead to the error box, the input
// that ends a full-screen run, and the error texts of the string table.
//
// Every saver here starts from a command line of the test's own, never the
// test program's (which may carry GoogleTest's switches).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/win32/zedud_screensaver.h"
#include "core/errors.h"
#include "core/scene_context.h"
#include "platform/win32/win32_module_resources.h"

namespace {

using host::RunMode;

constexpr wchar_t kNoSwitch[] = L"glimmersaver.scr";  // the settings mode

// Starts a saver as the process entry would, from the given command line.
HRESULT StartSaver(host::CD3DScreensaver& saver, const wchar_t* command_line = kNoSwitch) {
  return saver.StartWithCommandLine(GetModuleHandleW(nullptr), command_line);
}

// The application with hooks for the tests: a run mode set directly, a
// registry path of the tests' own, and a mode check that refuses modes
// larger than the desktop.
class TestSaver : public app::CZedudScreensaver {
 public:
  static constexpr wchar_t kTestPath[] = L"Software\\GlimmerTests\\Host\\";

  TestSaver() {
    host::g_process_instance = GetModuleHandleW(nullptr);
    registry_path_ = kTestPath;
  }
  ~TestSaver() override { CloseWindows(); }

  void OpenSaverWindows() { OpenWindowsFor(RunMode::Saver); }
  void OpenWindowsFor(RunMode mode, HWND parent = nullptr) {
    run_mode_ = mode;
    parent_window_ = parent;
    ASSERT_EQ(OpenWindows(), S_OK);
  }
  // Closes the saver's windows and drops the quit message that closing a
  // preview or test window posts, so that it cannot reach a later test.
  void CloseWindows() {
    for (const host::ScreenRecord& screen : screens())
      if (screen.window && IsWindow(screen.window)) DestroyWindow(screen.window);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  // The settings dialog is the application's; here it is only counted.
  void ShowConfigDialog() override { ++config_dialogs; }

  HRESULT AcceptMode(IDirect3DDevice9* device) override {
    ++accept_mode_calls;
    if (refuse_every_mode) return E_FAIL;
    IDirect3DSurface9* back_buffer = nullptr;
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer))) {
      back_buffer->GetDesc(&desc);
      back_buffer->Release();
    }
    const auto& desktop = adapters()[0].record.desktop;
    return desc.Width <= desktop.width && desc.Height <= desktop.height ? S_OK : E_FAIL;
  }
  HRESULT RecreateVolatileResources() override {
    return refuse_volatile_resources ? E_FAIL : app::CZedudScreensaver::RecreateVolatileResources();
  }
  HRESULT AdvanceFrame() override {
    if (++frames == error_at_frame) EnterErrorMode(core::kErrMissingMedia);
    return S_OK;
  }

  int accept_mode_calls = 0;
  int config_dialogs = 0;
  bool refuse_every_mode = false;
  bool refuse_volatile_resources = false;
  int frames = 0;
  int error_at_frame = 0;  // 0: never

 private:
  static platform::Win32ModuleResources& ProgramResources() {
    static platform::Win32ModuleResources resources;
    return resources;
  }
  // The units play this program's scene document, the smallest one.
  const core::ScopedSceneContext scene_{{.modules = &ProgramResources()}};
};

// A top-level window standing in for the display control panel's preview.
class PreviewParent {
 public:
  PreviewParent()
      : window_(CreateWindowW(L"STATIC", L"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 240, 200,
                              nullptr, nullptr, nullptr, nullptr)) {}
  ~PreviewParent() { DestroyWindow(window_); }
  HWND get() const { return window_; }

 private:
  HWND window_;
};

// An application whose devices never qualify.
class PickySaver : public app::CZedudScreensaver {
 public:
  PickySaver() { host::g_process_instance = GetModuleHandleW(nullptr); }
  HRESULT AcceptDevice(const D3DCAPS9&, DWORD, D3DFORMAT) override { return E_FAIL; }
};

DWORD ReadDword(HKEY key, const wchar_t* name) {
  DWORD value = 0, size = sizeof(value);
  RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  return value;
}

TEST(Adapters, CollectedFromDirect3D) {
  TestSaver saver;
  ASSERT_EQ(StartSaver(saver), S_OK);
  ASSERT_FALSE(saver.error_mode()) << std::hex << saver.error_code();
  ASSERT_GE(saver.screens().size(), 1u);
  ASSERT_GE(saver.adapters().size(), 1u);
  const host::ScreenRecord& screen = saver.screens()[0];
  const host::AdapterRecord& adapter = saver.adapters()[0].record;
  // Screen and adapter are linked both ways.
  EXPECT_EQ(screen.adapter_index, 0);
  EXPECT_EQ(adapter.screen_index, 0);
  EXPECT_EQ(screen.rect.right - screen.rect.left, static_cast<LONG>(adapter.desktop.width));
  EXPECT_FALSE(adapter.description.empty());

  ASSERT_TRUE(adapter.has_usable_hardware);
  const host::DeviceTypeRecord& hal = adapter.device_types[0];
  EXPECT_EQ(hal.type, host::DeviceType::Hal);
  EXPECT_TRUE(hal.windowed_capable);
  ASSERT_FALSE(hal.modes.empty());
  for (const host::ModeEntry& m : hal.modes) {
    EXPECT_GE(m.width, 640u);
    EXPECT_GE(m.height, 400u);
    EXPECT_EQ(m.depth_format, gfx::Format::D16);  // the first of the order Wine supports
    EXPECT_NE(m.behavior, 0u);
  }
  EXPECT_EQ(saver.ChooseWindowAdapter(), 0);
  EXPECT_EQ(saver.Execute(), 0);
  EXPECT_EQ(saver.config_dialogs, 1);
}

TEST(Adapters, DevicesTheApplicationRefusesLeaveNothingUsable) {
  PickySaver saver;
  ASSERT_EQ(StartSaver(saver), S_OK);
  EXPECT_TRUE(saver.error_mode());
  EXPECT_EQ(static_cast<core::HResult>(saver.error_code()), core::kErrNoCompatibleDevices);
  ASSERT_GE(saver.adapters().size(), 1u);
  EXPECT_TRUE(saver.adapters()[0].record.has_hardware);
  EXPECT_FALSE(saver.adapters()[0].record.has_usable_hardware);
  EXPECT_TRUE(saver.adapters()[0].record.device_types.empty());
}

TEST(Adapters, ApplicationNeedsBumpMappingAndV8U8) {
  TestSaver saver;
  ASSERT_EQ(StartSaver(saver), S_OK);
  ASSERT_FALSE(saver.adapters().empty());
  const D3DCAPS9 caps = saver.adapters()[0].caps[0];
  const auto format = static_cast<D3DFORMAT>(saver.adapters()[0].record.desktop.format);
  EXPECT_EQ(saver.AcceptDevice(caps, D3DCREATE_HARDWARE_VERTEXPROCESSING, format), S_OK);
  D3DCAPS9 no_bump = caps;
  no_bump.TextureOpCaps &= ~D3DTEXOPCAPS_BUMPENVMAP;
  EXPECT_EQ(saver.AcceptDevice(no_bump, D3DCREATE_HARDWARE_VERTEXPROCESSING, format), E_FAIL);
  // An adapter format no texture can be made for.
  EXPECT_EQ(saver.AcceptDevice(caps, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_UNKNOWN), E_FAIL);
}

TEST(FullScreenUnit, FallsBackToASmallerModeAndStoresIt) {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\GlimmerTests");
  TestSaver saver;
  ASSERT_EQ(StartSaver(saver), S_OK);
  ASSERT_FALSE(saver.error_mode());
  // Ask for a mode larger than the desktop; the device refuses it, and the
  // next smaller mode, the desktop's, is used and written back.
  host::AdapterRecord& adapter = saver.adapters()[0].record;
  const host::DisplayMode desktop = adapter.desktop;
  host::DeviceTypeRecord& hal = adapter.device_types[0];
  host::ModeEntry big = hal.modes.back();
  big.width = desktop.width + 640;
  big.height = desktop.height + 360;
  hal.modes.push_back(big);
  adapter.requested = {big.width, big.height, big.format};

  saver.OpenSaverWindows();
  saver.StartDevices();
  ASSERT_FALSE(saver.error_mode()) << std::hex << saver.error_code();
  ASSERT_EQ(saver.units().size(), 1u);
  // Wine refuses to create the device in a mode the display lacks, or
  // AcceptMode refuses it; either way the desktop's mode is the one used.
  EXPECT_EQ(saver.units()[0].present.BackBufferWidth, desktop.width);
  EXPECT_EQ(saver.units()[0].present.BackBufferHeight, desktop.height);
  EXPECT_EQ(adapter.requested, desktop);

  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\GlimmerTests\\Host\\Screen 1", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadDword(key, L"Width"), desktop.width);
  EXPECT_EQ(ReadDword(key, L"Height"), desktop.height);
  EXPECT_EQ(ReadDword(key, L"Format"), static_cast<DWORD>(desktop.format));
  BYTE id[16] = {};
  DWORD size = sizeof(id), type = 0;
  EXPECT_EQ(RegQueryValueExW(key, L"Adapter ID", nullptr, &type, id, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(0, memcmp(id, adapter.device_id.data(), 16));
  RegCloseKey(key);

  saver.StopDevices();
  EXPECT_TRUE(saver.units().empty());
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\GlimmerTests");
}

TEST(FullScreenUnit, NoWriteBackWithoutAFallback) {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\GlimmerTests");
  TestSaver saver;
  ASSERT_EQ(StartSaver(saver), S_OK);
  saver.OpenSaverWindows();
  saver.StartDevices();
  ASSERT_EQ(saver.units().size(), 1u);
  EXPECT_EQ(saver.accept_mode_calls, 1);
  // Reading the settings may create the screen's key, but no mode is written.
  DWORD width = 0, size = sizeof(width);
  EXPECT_NE(RegGetValueW(HKEY_CURRENT_USER, L"Software\\GlimmerTests\\Host\\Screen 1", L"Width",
                         RRF_RT_REG_DWORD, nullptr, &width, &size),
            ERROR_SUCCESS);
  // A frame runs on the unit.
  saver.RunFrame();
  EXPECT_FALSE(saver.error_mode());
  saver.StopDevices();
}

TEST(Loop, AQuitFromElsewhereStillStopsTheDevices) {
  HWND window = nullptr;
  {
    TestSaver saver;
    ASSERT_EQ(StartSaver(saver), S_OK);
    ASSERT_FALSE(saver.error_mode());
    saver.OpenWindowsFor(RunMode::Windowed);
    window = saver.main_window();
    // A quit message that no input or closed window posted: the loop starts
    // the device unit (without error mode) and ends at once.
    PostQuitMessage(0);
    EXPECT_EQ(saver.RunLoop(), S_OK);
    EXPECT_FALSE(saver.error_mode()) << std::hex << saver.error_code();
    EXPECT_TRUE(saver.units().empty());
    EXPECT_EQ(saver.slot(0).device, nullptr);
    EXPECT_EQ(saver.current_device(), nullptr);
  }
  // Closed once the host is gone, so that its closing posts no quit message.
  DestroyWindow(window);
}

// Every way device creation can fail leads to error mode with its own code;
// the next idle pass stops what was started and places the error box.
TEST(DeviceFailures, EachLeadsToTheErrorBox) {
  enum Knob { kRefuseModes, kNoWindowedType, kRefuseResources };
  const struct {
    const char* name;
    RunMode mode;
    Knob knob;
    core::HResult code;
  } cases[] = {
      {"full screen, every mode refused", RunMode::Saver, kRefuseModes, core::kErrCreateDevice},
      {"test window, no device for a window", RunMode::Windowed, kNoWindowedType, core::kErrCreateDevice},
      {"preview, no device for a window", RunMode::Preview, kNoWindowedType, core::kErrNoPreview},
      {"full screen, resources refused", RunMode::Saver, kRefuseResources, core::kErrDeviceResources},
      {"test window, resources refused", RunMode::Windowed, kRefuseResources, core::kErrDeviceResources},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewParent parent;
    TestSaver saver;
    ASSERT_EQ(StartSaver(saver), S_OK);
    ASSERT_FALSE(saver.error_mode());
    saver.OpenWindowsFor(c.mode, c.mode == RunMode::Preview ? parent.get() : nullptr);
    switch (c.knob) {
      case kRefuseModes: {
        // One mode, the desktop's, so that the refusal cannot step down.
        host::AdapterRecord& adapter = saver.adapters()[0].record;
        auto& modes = adapter.device_types[0].modes;
        std::erase_if(modes, [&](const host::ModeEntry& m) {
          return m.width != adapter.desktop.width || m.height != adapter.desktop.height ||
                 m.format != adapter.desktop.format;
        });
        ASSERT_EQ(modes.size(), 1u);
        saver.refuse_every_mode = true;
        break;
      }
      case kRefuseResources: saver.refuse_volatile_resources = true; break;
      case kNoWindowedType:
        for (host::Adapter& a : saver.adapters())
          for (host::DeviceTypeRecord& t : a.record.device_types) t.windowed_capable = false;
        break;
    }
    saver.StartDevices();
    EXPECT_TRUE(saver.error_mode());
    EXPECT_EQ(static_cast<core::HResult>(saver.error_code()), c.code);
    // A unit whose resources failed keeps its device until the next idle
    // pass; then nothing is left and the box is placed.
    EXPECT_EQ(saver.units().size(), c.knob == kRefuseResources ? 1u : 0u);
    saver.IdlePass();
    EXPECT_TRUE(saver.units().empty());
    EXPECT_EQ(saver.slot(0).device, nullptr);
    ASSERT_FALSE(saver.screens().empty());
    EXPECT_TRUE(saver.screens()[0].error_box.placed());
  }
}

TEST(Loop, ErrorModeWhileRunningStopsTheDevicesAtTheNextIdlePass) {
  TestSaver saver;
  ASSERT_EQ(StartSaver(saver), S_OK);
  saver.OpenSaverWindows();
  saver.error_at_frame = 3;
  saver.StartDevices();
  ASSERT_EQ(saver.units().size(), 1u);
  saver.IdlePass();
  saver.IdlePass();
  EXPECT_FALSE(saver.error_mode());
  saver.IdlePass();  // the application enters error mode during this frame
  EXPECT_TRUE(saver.error_mode());
  EXPECT_EQ(saver.units().size(), 1u);
  saver.IdlePass();
  EXPECT_TRUE(saver.units().empty());
  EXPECT_EQ(saver.slot(0).device, nullptr);
  EXPECT_EQ(saver.current_device(), nullptr);
  EXPECT_EQ(saver.frames, 3);  // no frame after the error
  EXPECT_EQ(static_cast<core::HResult>(saver.error_code()), core::kErrMissingMedia);
}

// The per-screen choices, read from the registry at start, keep a screen's
// device from being made.
TEST(FullScreenUnit, LeaveBlackAndDisableHardwareReachTheDevices) {
  const struct {
    const char* name;
    DWORD leave_black, disable_hardware;
  } cases[] = {
      {"neither", 0, 0},
      {"leave black", 1, 0},
      {"disable hardware", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\GlimmerTests");
    const wchar_t* key = L"Software\\GlimmerTests\\Host\\Screen 1";
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"Leave Black", REG_DWORD, &c.leave_black, sizeof(DWORD));
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"Disable Hardware", REG_DWORD, &c.disable_hardware,
                    sizeof(DWORD));
    TestSaver saver;
    ASSERT_EQ(StartSaver(saver), S_OK);
    const host::AdapterRecord& adapter = saver.adapters()[0].record;
    saver.OpenSaverWindows();
    saver.StartDevices();
    EXPECT_FALSE(saver.error_mode()) << std::hex << saver.error_code();
    // Without hardware only a usable software device could serve the screen.
    const bool served = !c.leave_black && (!c.disable_hardware || adapter.has_usable_software);
    ASSERT_EQ(saver.units().size(), served ? 1u : 0u);
    if (served) {
      EXPECT_EQ(saver.units()[0].device_type, c.disable_hardware ? D3DDEVTYPE_SW : D3DDEVTYPE_HAL);
    }
    saver.StopDevices();
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\GlimmerTests");
}

// The messages that end a full-screen run, and one that must not.
TEST(Input, DeactivationAndTheMiddleButtonEndTheFullScreenRun) {
  const struct {
    const char* name;
    UINT message;
    WPARAM wparam;
    bool ends;
  } cases[] = {
      {"deactivation", WM_ACTIVATEAPP, FALSE, true},
      {"middle button", WM_MBUTTONDOWN, MK_MBUTTON, true},
      {"activation", WM_ACTIVATEAPP, TRUE, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestSaver saver;
    ASSERT_EQ(StartSaver(saver), S_OK);
    saver.OpenSaverWindows();
    saver.StartDevices();
    ASSERT_EQ(saver.units().size(), 1u);
    SendMessageW(saver.main_window(), c.message, c.wparam, 0);
    MSG msg;
    EXPECT_EQ(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE, c.ends);
    EXPECT_EQ(saver.units().empty(), c.ends);
    saver.StopDevices();
  }
}

TEST(Input, TheCursorIsHiddenOverTheFullScreenWindowOnly) {
  for (RunMode mode : {RunMode::Saver, RunMode::Windowed}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TestSaver saver;
    ASSERT_EQ(StartSaver(saver), S_OK);
    saver.OpenWindowsFor(mode);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    const HWND w = saver.main_window();
    SendMessageW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor() == nullptr, mode == RunMode::Saver);
  }
}

TEST(ErrorMode, TheLatestCodeIsTheOneShown) {
  // The preview window cannot open without a parent (E_FAIL), and then no
  // adapter qualifies: the message names the adapters.
  PickySaver saver;
  ASSERT_EQ(StartSaver(saver, L"glimmersaver.scr /p 0"), S_OK);
  EXPECT_TRUE(saver.error_mode());
  EXPECT_EQ(static_cast<core::HResult>(saver.error_code()), core::kErrNoCompatibleDevices);
  wchar_t text[400];
  saver.ErrorText(saver.error_code(), text, 400);
  EXPECT_EQ(std::wstring(text), L"Could not find any compatible Direct3D devices.");
}

TEST(ErrorText, OwnTextsAndTheGenericOne) {
  TestSaver saver;
  StartSaver(saver);
  const struct {
    HRESULT code;
    bool own;
    const wchar_t* start;
  } cases[] = {
      {static_cast<HRESULT>(0x82000001), true, L"Direct3D 8.0 could not be initialized."},
      {static_cast<HRESULT>(0x8200000F), true, L"No preview available"},
      {static_cast<HRESULT>(0x8200000D), false, L"There was an unspecified problem"},
      {E_FAIL, false, L"There was an unspecified problem"},
      {static_cast<HRESULT>(0x12345678), false, L"There was an unspecified problem"},
  };
  for (const auto& c : cases) {
    wchar_t text[400];
    EXPECT_EQ(saver.ErrorText(c.code, text, 400), c.own) << std::hex << c.code;
    EXPECT_EQ(std::wstring(text).rfind(c.start, 0), 0u) << std::hex << c.code;
  }
  wchar_t tiny[8];
  saver.ErrorText(E_FAIL, tiny, 8);  // cut to the buffer, terminated
  EXPECT_EQ(std::wstring(tiny), L"There w");
}

}  // namespace
