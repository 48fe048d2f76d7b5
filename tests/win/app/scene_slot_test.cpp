// The application's scene slots under Wine with a real Direct3D device: a
// program that carries no scene document (this test program carries none)
// shows the missing-media error instead of a scene.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/win32/zedud_screensaver.h"
#include "core/errors.h"
#include "platform/win32/win32_module_resources.h"

namespace {

TEST(SceneSlots, AProgramWithoutItsDocumentEntersErrorModeWithTheMediaText) {
  host::g_process_instance = GetModuleHandleW(nullptr);
  platform::Win32ModuleResources resources;
  platform::SetModuleResources(&resources);
  {
    app::CZedudScreensaver saver;
    ASSERT_EQ(saver.StartWithCommandLine(GetModuleHandleW(nullptr), L"glimmersaver.scr /t"), S_OK);
    ASSERT_FALSE(saver.error_mode()) << std::hex << saver.error_code();
    saver.StartDevices();
    EXPECT_TRUE(saver.error_mode());
    EXPECT_EQ(static_cast<core::HResult>(saver.error_code()), core::kErrMissingMedia);
    wchar_t text[400] = L"";
    saver.ErrorText(saver.error_code(), text, 400);
    EXPECT_STREQ(text, L"Could not load required media.");
    // The loop's next idle pass stops the units; nothing is left to draw.
    saver.IdlePass();
    EXPECT_TRUE(saver.units().empty());
    // Closing the test window ends the run; its quit message must not reach
    // the next test's message loops.
    DestroyWindow(saver.main_window());
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    saver.DestroySlots();
  }
  platform::SetModuleResources(nullptr);
}

}  // namespace
