// The application's scene slots under Wine with a real Direct3D device: a
// program that carries no scene document (this test program carries none)
// shows the missing-media error instead of a scene. One that carries a
// document shows its opening picture, painted with GDI, before any device
// exists, placed as the slide's layer places it; the first presented frame
// ends it, drawn from the same copy of the document.
#include <windows.h>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <string>
#include <vector>

#include "app/win32/zedud_screensaver.h"
#include "core/errors.h"
#include "core/scene_context.h"
#include "document/scene_document.h"
#include "platform/win32/win32_module_resources.h"
#include "resource_ids.h"
#include "scene/slide_show.h"

namespace {

// Closing the test window ends the run; its quit message must not reach the
// next test's message loops.
void EndRun(app::CZedudScreensaver& saver) {
  DestroyWindow(saver.main_window());
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  saver.DestroySlots();
}

TEST(SceneSlots, AProgramWithoutItsDocumentEntersErrorModeWithTheMediaText) {
  host::g_process_instance = GetModuleHandleW(nullptr);
  platform::Win32ModuleResources resources;
  const core::ScopedSceneContext scene({.modules = &resources});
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
    EndRun(saver);
  }
}

using Bytes = std::vector<std::uint8_t>;

constexpr wchar_t kTestRoot[] = L"Software\\GlimmerTests";
constexpr wchar_t kTestPath[] = L"Software\\GlimmerTests\\Splash\\";
constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kBlack = RGB(0, 0, 0);

// A 400 x 100 PNG, red on the left and blue on the right.
Bytes HalvesPng() {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 400; ++x) rgb.insert(rgb.end(), {std::uint8_t(x < 200 ? 255 : 0), 0, std::uint8_t(x < 200 ? 0 : 255)});
  Bytes out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<Bytes*>(ctx);
        o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, 400, 100, 3, rgb.data(), 400 * 3);
  return out;
}

// One slide whose plain layer shows HalvesPng, carried in the document.
Bytes OneSlideDocument() {
  const ResourceKey key(u"C:\\art\\halves.png", 1);
  SceneDocument document;
  auto show = std::make_unique<DS_SlideShow_Light>();
  show->slides.push_back(std::make_unique<DS_SlideContainer>());
  show->slides.back()->layer = std::make_unique<DS_2D_Light>();
  show->slides.back()->layer->image.key = key;
  document.root = std::move(show);
  document.resources = std::make_unique<DS_DocResManager>();
  LibraryFile file;
  file.file_name = u"halves.png";
  file.SetData(HalvesPng());
  document.resources->RawImages[key] = {file};
  return WriteSceneDocument(document);
}

// The program's resources as a saver carrying that document has them.
class DocumentResources : public platform::ModuleResources {
 public:
  explicit DocumentResources(Bytes document) : document_(std::move(document)) {}
  std::span<const std::uint8_t> ProgramResource(platform::ResourceType type, std::int64_t id) override {
    if (type.name == platform::kDdsResource.name && id == IDR_SCENE_DOCUMENT) return document_;
    return {};
  }
  platform::LibraryHandle OpenLibrary(std::u16string_view) override { return nullptr; }
  std::span<const std::uint8_t> LibraryResource(platform::LibraryHandle, platform::ResourceType,
                                                std::int64_t) override {
    return {};
  }

 private:
  Bytes document_;
};

class SplashSaver : public app::CZedudScreensaver {
 public:
  SplashSaver() { registry_path_ = kTestPath; }
};

struct Probe {
  int x, y;
  COLORREF colour;
};

TEST(Splash, TheTestWindowShowsTheOpeningPictureBeforeItsDeviceExists) {
  host::g_process_instance = GetModuleHandleW(nullptr);
  RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot);
  DocumentResources resources(OneSlideDocument());
  const core::ScopedSceneContext scene({.modules = &resources});
  struct Case {
    bool stretch;
    std::vector<Probe> probes;  // in the 600 x 400 client area
  };
  // Fitted, the 4:1 picture lies 600 x 150 from y = 125 between black bars.
  const Case cases[] = {
      {false, {{300, 60, kBlack}, {100, 130, kRed}, {150, 200, kRed}, {450, 200, kBlue}, {500, 268, kBlue},
               {300, 340, kBlack}}},
      {true, {{100, 10, kRed}, {150, 200, kRed}, {450, 200, kBlue}, {500, 390, kBlue}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stretch ? "stretched" : "fitted");
    SplashSaver saver;
    saver.app_settings().SaveStretchSetting(c.stretch);
    ASSERT_EQ(saver.StartWithCommandLine(GetModuleHandleW(nullptr), L"glimmersaver.scr /t"), S_OK);
    ASSERT_FALSE(saver.error_mode()) << std::hex << saver.error_code();
    EXPECT_TRUE(saver.splash_showing());
    EXPECT_TRUE(saver.units().empty());
    RECT client;
    GetClientRect(saver.main_window(), &client);
    ASSERT_EQ(client.right, 600);
    ASSERT_EQ(client.bottom, 400);
    HDC dc = GetDC(saver.main_window());
    for (const Probe& p : c.probes)
      EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
    ReleaseDC(saver.main_window(), dc);

    // The device's first frame replaces it; the slot plays the copy read
    // for the splash, so nothing fails on the way.
    saver.StartDevices();
    ASSERT_FALSE(saver.error_mode()) << std::hex << saver.error_code();
    EXPECT_TRUE(saver.splash_showing());
    saver.IdlePass();
    EXPECT_FALSE(saver.error_mode()) << std::hex << saver.error_code();
    EXPECT_FALSE(saver.splash_showing());

    saver.StopDevices();
    EndRun(saver);
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot);
}

TEST(Splash, ADocumentThatCannotBeReadPaintsNoSplashAndTheRunShowsTheError) {
  host::g_process_instance = GetModuleHandleW(nullptr);
  Bytes document = OneSlideDocument();
  document.resize(60);
  DocumentResources resources(document);
  const core::ScopedSceneContext scene({.modules = &resources});
  {
    SplashSaver saver;
    ASSERT_EQ(saver.StartWithCommandLine(GetModuleHandleW(nullptr), L"glimmersaver.scr /t"), S_OK);
    HDC dc = GetDC(saver.main_window());
    EXPECT_EQ(GetPixel(dc, 300, 200), kBlack);
    ReleaseDC(saver.main_window(), dc);
    saver.StartDevices();
    EXPECT_TRUE(saver.error_mode());
    EXPECT_EQ(static_cast<core::HResult>(saver.error_code()), core::kErrMissingMedia);
    saver.IdlePass();
    EXPECT_FALSE(saver.splash_showing());
    EndRun(saver);
  }
}

}  // namespace
