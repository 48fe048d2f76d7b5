// Measures (not a test: run it by hand under Wine, see the README's notes on
// csmt) how long a document's resource manager takes to turn twenty
// 1920 x 1080 pictures into textures on the real device, and how many bytes
// of files the manager still holds afterwards.
//   tools/wine.sh test build/win/tests/win/media/win_media_measure.exe

#include <stb_image_write.h>

#include <windows.h>

#include <chrono>
#include <cstdio>

#include "d3d9_fixture.h"
#include "document/resource_manager.h"
#include "core/scene_context.h"

namespace gfx::test {
namespace {

// A JPEG of w x h with a gradient and some grain, as photographs compress.
std::vector<std::uint8_t> Photo(int w, int h, int seed) {
  std::vector<std::uint8_t> pixels(std::size_t(w) * h * 3);
  std::uint32_t r = 12345u + seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      r = r * 1103515245u + 12345u;
      const int grain = (r >> 16) & 31;
      std::uint8_t* p = &pixels[(std::size_t(y) * w + x) * 3];
      p[0] = static_cast<std::uint8_t>((x * 255 / w + grain + seed * 10) & 255);
      p[1] = static_cast<std::uint8_t>((y * 255 / h + grain) & 255);
      p[2] = static_cast<std::uint8_t>(((x + y) * 128 / (w + h) + grain) & 255);
    }
  std::vector<std::uint8_t> out;
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
        o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, w, h, 3, pixels.data(), 90);
  return out;
}

std::size_t FileBytes(const std::map<ResourceKey, std::vector<LibraryFile>>& table) {
  std::size_t n = 0;
  for (const auto& [key, files] : table)
    for (const LibraryFile& f : files) n += f.size();
  return n;
}

using Measure = D3D9Test;

TEST_F(Measure, TwentyFullHdPicturesIntoTextures) {
  const core::ScopedSceneContext scene({.device = device.Get()});
  constexpr int kPictures = 20;
  std::vector<std::vector<std::uint8_t>> photos;
  std::size_t picture_bytes = 0;
  for (int i = 0; i < kPictures; ++i) {
    photos.push_back(Photo(1920, 1080, i));
    picture_bytes += photos.back().size();
  }
  constexpr int kRuns = 3;
  double best_ms = 1e30;
  std::size_t held = 0, held_images = 0;
  for (int run = 0; run < kRuns; ++run) {
    DS_DocResManager manager;
    for (int i = 0; i < kPictures; ++i) {
      LibraryFile file;
      file.file_name = u"picture" + std::u16string(1, char16_t(u'A' + i)) + u".jpg";
      file.SetData(photos[i]);
      manager.RawImages[ResourceKey(file.file_name, 1331467642 + i)] = {std::move(file)};
    }
    const auto start = std::chrono::steady_clock::now();
    manager.CreateMedia();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    best_ms = std::min(best_ms, ms);
    held = FileBytes(manager.RawFiles);
    held_images = FileBytes(manager.RawImages);
    for (const auto& [key, set] : manager.ImageSets) ASSERT_TRUE(set.textures.at(0).texture);
  }
  std::printf("pictures: %d x 1920x1080 JPEG, %zu bytes in all\n", kPictures, picture_bytes);
  std::printf("load into textures: best of %d runs %.1f ms (%.1f ms a picture)\n", kRuns, best_ms,
              best_ms / kPictures);
  std::printf("file bytes held afterwards: RawFiles %zu, RawImages %zu (pictures once: %s)\n", held, held_images,
              held + held_images == picture_bytes ? "yes" : "NO");
}

}  // namespace
}  // namespace gfx::test
