// One frame of a brush slide's brushes at 1920 x 1080: Move (the clock, the
// water's bump turning) and Render (the brush's own effect parameters, the
// common ones and the draw of the picture's quad) of the water brush and
// the light brush, on a device and an effect that accept every call and
// record nothing. Reports time and allocations per frame (none expected).
// Run: build/native/tests/native/bench/brush_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>
#include <vector>

#include "alloc_counter.h"
#include "brushes/brush_obj.h"
#include "brushes/light_fx.h"
#include "brushes/water_fx.h"
#include "core/scene_context.h"
#include "layers/layer_2d.h"
#include "quiet_device.h"

namespace {

using gfx::HResult;

// An effect that takes every parameter by name and draws one pass.
class QuietEffect : public gfx::RefCounted<gfx::Effect> {
 public:
  HResult SetTechnique(std::string_view name) override {
    benchmark::DoNotOptimize(name.data());
    return core::kOk;
  }
  HResult Begin(std::uint32_t* passes, std::uint32_t) override {
    *passes = 1;
    return core::kOk;
  }
  HResult BeginPass(std::uint32_t) override { return core::kOk; }
  HResult CommitChanges() override { return core::kOk; }
  HResult EndPass() override { return core::kOk; }
  HResult End() override { return core::kOk; }
  HResult SetTexture(std::string_view name, gfx::Texture* texture) override {
    benchmark::DoNotOptimize(texture);
    return core::kOk;
  }
  HResult SetFloat(std::string_view, float value) override {
    benchmark::DoNotOptimize(value);
    return core::kOk;
  }
  HResult SetFloatArray(std::string_view, std::span<const float> values) override {
    benchmark::DoNotOptimize(values.data());
    return core::kOk;
  }
  HResult SetVector(std::string_view, const core::Vec4&) override { return core::kOk; }
  HResult SetMatrix(std::string_view, const core::Matrix&) override { return core::kOk; }
  HResult OnLostDevice() override { return core::kOk; }
  HResult OnResetDevice() override { return core::kOk; }
};

struct BrushSlide {
  BrushSlide() {
    layer.CreateDeviceResources();
    layer.Layout(1, 1);
    gfx::Ref<gfx::Texture> picture;
    device->CreateTexture(2048, 2048, 1, 0, gfx::Format::X8R8G8B8, gfx::Pool::Managed, &picture);
    layer.SetImage(picture, 1920, 1080, 1080.0f / 1920.0f);
    layer.Layout(1920, 1080);
  }

  void Add(std::unique_ptr<DS_FX_Constructor> brush) {
    brush->effect = effect;
    objects.push_back(std::make_unique<DS_BrushObj>(std::move(brush)));
  }

  void Run(benchmark::State& state) {
    float t = 0;
    for (int i = 0; i < 10; ++i) Frame(t += 0.03f);
    std::size_t most = 0;
    for (auto _ : state) {
      allocations = 0;
      counting = true;
      Frame(t += 0.03f);
      counting = false;
      if (allocations > most) most = allocations;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(most);
    state.counters["brushes"] = static_cast<double>(objects.size());
  }

  void Frame(float t) {
    for (auto& object : objects) object->Move(t);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) (*it)->Render(layer);
  }

  gfx::Ref<bench::QuietDevice> device{gfx::MakeRef<bench::QuietDevice>(1920, 1080)};
  core::UnitScreen screen{.backBufferWidth = 1920, .backBufferHeight = 1080};
  core::ScopedSceneContext context{{.device = device.Get(), .screen = &screen}};
  gfx::Ref<gfx::Effect> effect{gfx::MakeRef<QuietEffect>()};
  DS_2D_Light layer;
  std::vector<std::unique_ptr<DS_ABObj>> objects;
};

void BM_WaterBrushFrame(benchmark::State& state) {
  BrushSlide slide;
  slide.Add(std::make_unique<DS_WaterFX>());
  slide.Run(state);
}
BENCHMARK(BM_WaterBrushFrame);

void BM_LightBrushFrame(benchmark::State& state) {
  BrushSlide slide;
  auto light = std::make_unique<DS_LightFX>();
  light->blinkMode.value = static_cast<std::int32_t>(state.range(0));
  slide.Add(std::move(light));
  slide.Run(state);
}
BENCHMARK(BM_LightBrushFrame)->Arg(0)->Arg(1)->Arg(2);

// The demo's brush slide: both brushes.
void BM_PondAndSunFrame(benchmark::State& state) {
  BrushSlide slide;
  slide.Add(std::make_unique<DS_LightFX>());
  slide.Add(std::make_unique<DS_WaterFX>());
  slide.Run(state);
}
BENCHMARK(BM_PondAndSunFrame);

}  // namespace

BENCHMARK_MAIN();
