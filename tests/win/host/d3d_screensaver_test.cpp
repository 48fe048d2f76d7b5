// The host's shell against Wine: adapters and modes from the real Direct3D 9,
// device creation with the fallback to a smaller mode and its write-back to
// the real registry, and the error texts of the string table.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/win32/zedud_screensaver.h"
#include "core/errors.h"

namespace {

using host::RunMode;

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
  void OpenSaverWindows() { OpenWindowsFor(RunMode::Saver); }
  void OpenWindowsFor(RunMode mode) {
    run_mode_ = mode;
    ASSERT_EQ(OpenWindows(), S_OK);
  }
  HRESULT AcceptMode(IDirect3DDevice9* device) override {
    ++accept_mode_calls;
    IDirect3DSurface9* back_buffer = nullptr;
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer))) {
      back_buffer->GetDesc(&desc);
      back_buffer->Release();
    }
    const auto& desktop = adapters()[0].record.desktop;
    return desc.Width <= desktop.width && desc.Height <= desktop.height ? S_OK : E_FAIL;
  }
  int accept_mode_calls = 0;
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
  ASSERT_EQ(saver.Start(GetModuleHandleW(nullptr)), S_OK);  // no switch: the settings mode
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
    EXPECT_EQ(m.depth_format, host::fmt::kD16);  // the first of the order Wine supports
    EXPECT_NE(m.behavior, 0u);
  }
  EXPECT_EQ(saver.ChooseWindowAdapter(), 0);
  EXPECT_EQ(saver.Execute(), 0);
}

TEST(Adapters, DevicesTheApplicationRefusesLeaveNothingUsable) {
  PickySaver saver;
  ASSERT_EQ(saver.Start(GetModuleHandleW(nullptr)), S_OK);
  EXPECT_TRUE(saver.error_mode());
  EXPECT_EQ(static_cast<core::HResult>(saver.error_code()), core::kErrNoCompatibleDevices);
  ASSERT_GE(saver.adapters().size(), 1u);
  EXPECT_TRUE(saver.adapters()[0].record.has_hardware);
  EXPECT_FALSE(saver.adapters()[0].record.has_usable_hardware);
  EXPECT_TRUE(saver.adapters()[0].record.device_types.empty());
}

TEST(Adapters, ApplicationNeedsBumpMappingAndV8U8) {
  TestSaver saver;
  ASSERT_EQ(saver.Start(GetModuleHandleW(nullptr)), S_OK);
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
  ASSERT_EQ(saver.Start(GetModuleHandleW(nullptr)), S_OK);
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
  EXPECT_EQ(ReadDword(key, L"Format"), desktop.format);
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
  ASSERT_EQ(saver.Start(GetModuleHandleW(nullptr)), S_OK);
  saver.OpenSaverWindows();
  saver.StartDevices();
  ASSERT_EQ(saver.units().size(), 1u);
  EXPECT_EQ(saver.accept_mode_calls, 1);
  HKEY key;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\GlimmerTests\\Host\\Screen 1", 0, KEY_READ, &key),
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
    ASSERT_EQ(saver.Start(GetModuleHandleW(nullptr)), S_OK);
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

TEST(ErrorText, OwnTextsAndTheGenericOne) {
  TestSaver saver;
  saver.Start(GetModuleHandleW(nullptr));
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
