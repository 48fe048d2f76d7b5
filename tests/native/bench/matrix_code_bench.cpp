// One frame of the matrix code layer's rain at 1920 x 1080 with cells of 16
// pixels (121 x 68 cells): Move, one simulation step and every quad of the
// batch rewritten, on a device that accepts every call and records nothing.
// Reports time and allocations per frame (none expected), in each
// background mode and with glowing glyphs.
// Run: build/native/tests/native/bench/matrix_code_bench

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "core/random.h"
#include "core/scene_context.h"
#include "lights/matrix_code_light.h"
#include "quiet_device.h"

namespace {

void BM_MatrixCodeMove(benchmark::State& state) {
  gfx::Ref<bench::QuietDevice> device{gfx::MakeRef<bench::QuietDevice>(1920, 1080)};
  core::UnitScreen screen{.backBufferWidth = 1920, .backBufferHeight = 1080};
  core::ScopedSceneContext context{{.device = device.Get(), .screen = &screen}};
  DS_MatrixCodeLight layer;
  layer.backgroundMode.value = static_cast<std::int32_t>(state.range(0));
  layer.glowEnabled.value = static_cast<std::int32_t>(state.range(1));
  layer.density.value = 40;
  layer.CreateDeviceResources();
  gfx::Ref<gfx::Texture> picture;
  device->CreateTexture(2048, 2048, 1, 0, gfx::Format::X8R8G8B8, gfx::Pool::Managed, &picture);
  layer.SetImage(picture, 1920, 1080, 1080.0f / 1920.0f);
  layer.Layout(1, 1);
  layer.RebuildGrid();
  layer.ResizeQuads();
  layer.BuildLuminance();
  layer.RecreateVolatileResources();
  layer.Layout(1920, 1080);
  core::SeedRandom(1);
  // Let the rain fill the screen before timing.
  for (int i = 0; i < 300; ++i) layer.Move(0);
  std::size_t most = 0;
  for (auto _ : state) {
    allocations = 0;
    counting = true;
    layer.Move(0);
    counting = false;
    if (allocations > most) most = allocations;
  }
  state.counters["allocations_per_frame"] = static_cast<double>(most);
  state.counters["quads"] = layer.glyphQuads.quadCount;
  state.counters["visible"] = layer.cursor->visible;
}
BENCHMARK(BM_MatrixCodeMove)->Args({0, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
