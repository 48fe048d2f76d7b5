// The picture the windows show before their devices exist: which picture
// (the opening slide's, from the bytes its texture is to be made from),
// where it lies, and the document read for it going on to the first slot.
#include "app/splash.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/scene_slot.h"
#include "core/scene_context.h"
#include "document/texture_cache.h"
#include "gfx/image_decode.h"
#include "gfx/recording/recording_device.h"
#include "platform/memory/memory_module_resources.h"
#include "platform/memory/memory_temp_files.h"

namespace app {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Png(int width, int height, int channels, const std::uint8_t* pixels) {
  Bytes out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<Bytes*>(ctx);
        o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, width, height, channels, pixels, width * channels);
  return out;
}

// A 2 x 2 PNG: top row red, green; bottom row blue, then the given colour.
Bytes QuadPng(std::uint8_t r = 255, std::uint8_t g = 255, std::uint8_t b = 255) {
  const std::uint8_t rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, r, g, b};
  return Png(2, 2, 3, rgb);
}

// The pixels QuadPng(r, g, b) decodes to, as B, G, R, x.
Bytes QuadPixels(std::uint8_t r = 255, std::uint8_t g = 255, std::uint8_t b = 255) {
  return {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, b, g, r, 255};
}

LibraryFile File(const std::u16string& library, std::int32_t id, const Bytes& copy,
                 const std::u16string& file_name = {}) {
  LibraryFile file;
  file.library_name = library;
  file.resource_id = id;
  file.file_name = file_name;
  file.SetData(copy);
  return file;
}

// A show whose one slide's layer links to key.
std::unique_ptr<DS_SlideShow_Light> ShowLinkingTo(const ResourceKey& key) {
  auto show = std::make_unique<DS_SlideShow_Light>();
  show->slides.push_back(std::make_unique<DS_SlideContainer>());
  show->slides.back()->layer = std::make_unique<DS_2D_Light>();
  show->slides.back()->layer->image.key = key;
  return show;
}

TEST(SplashPlacement, FitsThePictureBetweenBarsOrStretchesItAsTheLayerDoes) {
  struct Case {
    const char* what;
    std::uint32_t picture_w, picture_h;
    int area_w, area_h;
    bool stretch;
    SplashRect expected;
  };
  const Case cases[] = {
      {"wider picture: bars above and below", 1600, 800, 1920, 1080, false, {0, 60, 1920, 1020}},
      {"taller picture: bars left and right", 600, 800, 800, 600, false, {175, 0, 625, 600}},
      {"same shape: the whole area", 1280, 720, 1920, 1080, false, {0, 0, 1920, 1080}},
      {"odd margins round to the nearest pixel", 3, 1, 10, 5, false, {0, 1, 10, 4}},
      {"stretched: the whole area", 600, 800, 800, 600, true, {0, 0, 800, 600}},
      {"picture without a size", 0, 800, 800, 600, false, {}},
      {"area without a size", 600, 800, 0, 600, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SplashPlacement(c.picture_w, c.picture_h, c.area_w, c.area_h, c.stretch), c.expected);
  }
}

// The opening picture is looked up without a device: nothing is current but
// the module resources.
struct OpeningPictureTest : ::testing::Test {
  platform::MemoryModuleResources modules;
  DS_DocResManager resources;
  const core::ScopedSceneContext scene{{.modules = &modules}};
};

TEST_F(OpeningPictureTest, ComesFromWhereTheTextureWouldComeFrom) {
  const std::filesystem::path on_disk = std::filesystem::temp_directory_path() / "splash_test_picture.png";
  {
    const Bytes png = QuadPng(1, 2, 3);
    std::ofstream(on_disk, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  }
  const std::u16string disk_name = on_disk.u16string();
  struct Case {
    const char* what;
    ResourceKey key;
    std::vector<LibraryFile> stored;  // the document's files under the key
    bool library_there;  // "pictures.dll": QuadPng(9, 9, 9) as id 7, no picture as id 8
    Bytes expected;                   // empty: no picture
  };
  const Case cases[] = {
      {"the document's own file", {u"C:\\art\\dusk.png", 5}, {File(u"", 0, QuadPng(), u"dusk.png")}, false,
       QuadPixels()},
      {"a named file without bytes, read from disk", {disk_name, 5}, {File(u"", 0, {}, disk_name)}, false,
       QuadPixels(1, 2, 3)},
      {"a library file: the library's picture first", {u"pictures.dll", 7}, {File(u"pictures.dll", 7, QuadPng(4, 4, 4))},
       true, QuadPixels(9, 9, 9)},
      {"a library file whose library is absent: the document's copy", {u"pictures.dll", 7},
       {File(u"pictures.dll", 7, QuadPng(4, 4, 4))}, false, QuadPixels(4, 4, 4)},
      {"a library link the document holds nothing for", {u"pictures.dll", 7}, {}, true, QuadPixels(9, 9, 9)},
      {"the first of an animated picture's frames", {u"C:\\art\\flame.png", 9},
       {File(u"", 0, QuadPng(5, 5, 5), u"a.png"), File(u"", 0, QuadPng(6, 6, 6), u"b.png")}, false,
       QuadPixels(5, 5, 5)},
      {"a library resource that is no picture: the document's copy", {u"pictures.dll", 8},
       {File(u"pictures.dll", 8, QuadPng(4, 4, 4))}, true, QuadPixels(4, 4, 4)},
      {"bytes that are no picture", {u"C:\\art\\broken.png", 5}, {File(u"", 0, {1, 2, 3, 4}, u"broken.png")}, false,
       {}},
      {"a link to nothing", {u"C:\\art\\gone.png", 5}, {}, false, {}},
  };
  platform::MemoryModuleResources::Module& library = modules.AddLibrary(u"pictures.dll");
  library.Add(platform::kDdsResource, 7, QuadPng(9, 9, 9));
  library.Add(platform::kDdsResource, 8, {1, 2, 3, 4});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::MemoryModuleResources no_library;
    const core::ScopedSceneContext case_scene({.modules = c.library_there ? &modules : &no_library});
    DS_DocResManager manager;
    if (!c.stored.empty()) manager.RawImages[c.key] = c.stored;
    manager.CreateMedia(MediaTiming::WhenAsked);
    const auto show = ShowLinkingTo(c.key);

    const std::optional<SplashPicture> picture = OpeningPicture(*show, manager);
    if (c.expected.empty()) {
      EXPECT_FALSE(picture);
      continue;
    }
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 2u);
    EXPECT_EQ(picture->height, 2u);
    EXPECT_EQ(picture->pixels, c.expected);
  }
  std::filesystem::remove(on_disk);
}

TEST_F(OpeningPictureTest, IsTheFirstReadSlidesAndNoneWithoutASlideOrLayer) {
  const ResourceKey first(u"C:\\art\\first.png", 1), second(u"C:\\art\\second.png", 2);
  resources.RawImages[first] = {File(u"", 0, QuadPng(1, 1, 1), u"first.png")};
  resources.RawImages[second] = {File(u"", 0, QuadPng(2, 2, 2), u"second.png")};
  resources.CreateMedia(MediaTiming::WhenAsked);

  // A slide that could not be read is passed over, as the show does.
  auto show = ShowLinkingTo(second);
  show->slides.insert(show->slides.begin(), nullptr);
  std::optional<SplashPicture> picture = OpeningPicture(*show, resources);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixels, QuadPixels(2, 2, 2));

  show->slides[1]->layer.reset();
  EXPECT_FALSE(OpeningPicture(*show, resources));
  show->slides.clear();
  EXPECT_FALSE(OpeningPicture(*show, resources));
  // Nothing was made on the way: the picture still waits for its texture.
  EXPECT_TRUE(resources.ImageSets.empty());
}

// The document read for the splash is the one the first slot plays.
struct SplashHandOverTest : ::testing::Test {
  platform::MemoryModuleResources modules;
  platform::MemoryTempFiles files;
  BackgroundMusic music{nullptr};
  int document_reads = 0;
  Bytes document_bytes;
  std::optional<SceneDocument>* read_already = nullptr;
  // Whatever the test selects, only the module resources are the scene's
  // before and after.
  const core::ScopedSceneContext scene{{.modules = &modules}};

  SplashHandOverTest() {
    SceneDocument document;
    const ResourceKey key(u"C:\\art\\dusk.png", 5);
    document.root = ShowLinkingTo(key);
    document.resources = std::make_unique<DS_DocResManager>();
    document.resources->RawImages[key] = {File(u"", 0, QuadPng(), u"dusk.png")};
    document_bytes = WriteSceneDocument(document);
  }
  SlotServices Services() {
    return {[this] {
              ++document_reads;
              return std::span<const std::uint8_t>(document_bytes);
            },
            files, music, nullptr, read_already};
  }
  void Select(SceneSlot& slot) {
    slot.device = gfx::MakeRef<gfx::RecordingDevice>(640, 480);
    slot.modules = &modules;
    SelectSceneSlot(slot, 640, 480);
  }
};

TEST_F(SplashHandOverTest, TheFirstSlotTakesTheDocumentReadAndTheNextReadsItsOwn) {
  Splash splash = ReadSplash(document_bytes);
  ASSERT_TRUE(splash.document);
  ASSERT_TRUE(splash.picture);
  EXPECT_EQ(splash.picture->pixels, QuadPixels());
  const DS_DocResManager* read = splash.document->resources.get();
  read_already = &splash.document;

  SceneSlots slots;
  Select(slots[0]);
  ASSERT_EQ(PrepareSceneSlot(slots[0], Services()), core::kOk);
  EXPECT_EQ(document_reads, 0);
  EXPECT_EQ(slots[0].resources.get(), read);
  EXPECT_EQ(core::CurrentScene().resources, read);
  EXPECT_FALSE(splash.document);
  // The opening slide's picture is made from the same file.
  DS_2D_Light& layer = *slots[0].slide_show->slides[0]->layer;
  EXPECT_TRUE(layer.ImageQuad().texture);
  EXPECT_EQ(layer.imageWidth, 2);

  Select(slots[1]);
  ASSERT_EQ(PrepareSceneSlot(slots[1], Services()), core::kOk);
  EXPECT_EQ(document_reads, 1);
  EXPECT_NE(slots[1].resources.get(), read);
}

TEST_F(SplashHandOverTest, TheOpeningPictureIsDecodedOnceForTheSplashAndTheSlidesTexture) {
  // 3 x 2 with alpha: the texture is 4 x 2, rescaled with the triangle filter.
  const std::uint8_t rgba[24] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                 10, 20, 30, 40, 200, 100, 50, 255, 90, 90, 90, 90};
  const Bytes png = Png(3, 2, 4, rgba);
  SceneDocument document;
  const ResourceKey key(u"C:\\art\\dusk.png", 5);
  document.root = ShowLinkingTo(key);
  document.resources = std::make_unique<DS_DocResManager>();
  document.resources->RawImages[key] = {File(u"", 0, png, u"dusk.png")};
  document_bytes = WriteSceneDocument(document);

  Splash splash = ReadSplash(document_bytes);
  ASSERT_TRUE(splash.picture);
  read_already = &splash.document;
  SceneSlots slots;
  for (SceneSlot* slot : {&slots[0], &slots[1]}) {
    Select(*slot);
    ASSERT_EQ(PrepareSceneSlot(*slot, Services()), core::kOk);
  }
  const auto log = [&](SceneSlot& slot) {
    return static_cast<gfx::RecordingDevice&>(*slot.device).Log();
  };
  const auto decoded_by_device = [](const std::vector<std::string>& lines) {
    return std::ranges::count_if(lines, [](const std::string& line) {
      return line.starts_with("CreateTextureFromFileInMemory");
    });
  };
  // The slot that plays the splash's document makes the picture from the
  // splash's texels; the next slot, reading its own copy, decodes it.
  EXPECT_EQ(decoded_by_device(log(slots[0])), 0);
  EXPECT_EQ(decoded_by_device(log(slots[1])), 1);

  gfx::DecodedImage expected;
  ASSERT_TRUE(gfx::DecodeImage(png.data(), png.size(), PictureLoad(), &expected));
  ASSERT_EQ(expected.width, 4u);
  // (The recording device makes no texels of a file; the first slot's
  // texture holds what decoding the file to its size gives.)
  {
    gfx::Texture& texture = *slots[0].slide_show->slides[0]->layer->ImageQuad().texture;
    gfx::SurfaceDesc desc;
    ASSERT_TRUE(core::Succeeded(texture.GetLevelDesc(0, &desc)));
    EXPECT_EQ(desc.format, gfx::Format::A8R8G8B8);
    gfx::LockedRect locked;
    ASSERT_TRUE(core::Succeeded(texture.LockRect(0, &locked, gfx::LockFlags::ReadOnly)));
    const auto* bits = static_cast<const std::uint8_t*>(locked.bits);
    Bytes texels;
    for (std::uint32_t y = 0; y < desc.height; ++y)
      texels.insert(texels.end(), bits + y * locked.pitch, bits + y * locked.pitch + desc.width * 4);
    texture.UnlockRect(0);
    EXPECT_EQ(texels, expected.levels[0]);
  }
}

TEST_F(SplashHandOverTest, ADocumentThatCannotBeReadGivesNoSplashAndTheSlotReportsIt) {
  for (const Bytes& bad : {Bytes{}, Bytes(document_bytes.begin(), document_bytes.begin() + 40)}) {
    SCOPED_TRACE(bad.size());
    document_bytes = bad;
    Splash splash = ReadSplash(document_bytes);
    EXPECT_FALSE(splash.document);
    EXPECT_FALSE(splash.picture);
    read_already = &splash.document;
    SceneSlot slot;
    Select(slot);
    EXPECT_EQ(PrepareSceneSlot(slot, Services()), core::kErrMissingMedia);
    EXPECT_FALSE(slot.slide_show);
  }
}

}  // namespace
}  // namespace app
