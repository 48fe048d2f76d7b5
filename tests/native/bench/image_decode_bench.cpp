// What making a slide's picture costs the shared image decoder (both devices
// use it for pictures): a 1920x1080 JPEG decoded and rounded up to a
// 2048x2048 texture, with the filter a picture loads with (triangle) and,
// for comparison, the point filter.
//  - BM_DecodePicture/triangle|point: decode and resize.
//  - BM_DecodePictureOnly: the same picture loaded at its own size (no
//    resize), the decoding alone.
// Run: build/native/tests/native/bench/image_decode_bench

#include <benchmark/benchmark.h>

#include <stb/stb_image_write.h>

#include <cstdint>
#include <vector>

#include "gfx/image_decode.h"

namespace {

using namespace gfx;

// A picture with detail everywhere, so the JPEG is of a realistic size.
const std::vector<std::uint8_t>& Jpeg() {
  static const std::vector<std::uint8_t> file = [] {
    constexpr int w = 1920, h = 1080;
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = &rgb[(std::size_t(y) * w + x) * 3];
        p[0] = std::uint8_t(x * 255 / w);
        p[1] = std::uint8_t((x ^ y) & 0xFF);
        p[2] = std::uint8_t(y * 255 / h);
      }
    std::vector<std::uint8_t> out;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) {
          auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
          o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, w, h, 3, rgb.data(), 90);
    return out;
  }();
  return file;
}

void Decode(benchmark::State& state, const TextureLoad& load) {
  const auto& file = Jpeg();
  for (auto _ : state) {
    DecodedImage image;
    if (!DecodeImage(file.data(), file.size(), load, &image)) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(image.levels);
  }
}

void BM_DecodePicture(benchmark::State& state) {
  TextureLoad load;
  load.mip_levels = 1;
  load.filter = state.range(0) ? ImageFilter::Triangle : ImageFilter::Point;
  load.mip_filter = ImageFilter::None;
  Decode(state, load);
}
BENCHMARK(BM_DecodePicture)->ArgName("triangle")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DecodePictureOnly(benchmark::State& state) {
  TextureLoad load;
  load.width = load.height = 0xFFFFFFFE;  // the file's own size
  load.mip_levels = 1;
  Decode(state, load);
}
BENCHMARK(BM_DecodePictureOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
