// One frame of the slide show (Move + Draw) with a picture and three
// objects, two of which read the picture drawn before them (the capture
// chain): time per frame and allocations per steady frame.
//  - BM_SlideShowFrameRecording: on the recording device, whose own log
//    allocates for every call it records (cleared each frame).
//  - BM_SlideShowFrameQuiet: on a device that records nothing, so that the
//    allocations counted are the scene code's own.
// Run: build/native/tests/native/bench/slide_show_bench

#include <benchmark/benchmark.h>

#include <memory>

#include "alloc_counter.h"
#include "core/scene_context.h"
#include "gfx/recording/recording_device.h"
#include "quiet_device.h"
#include "scene/slide_show.h"

namespace {

// An object with a little per-frame state that draws nothing itself.
class Drifting : public DS_ABObj {
 public:
  explicit Drifting(bool needs_copy) : DS_ABObj(nullptr), needs_copy_(needs_copy) {}
  void Move(float time) override { phase_ += time * 0.001f; }
  bool NeedsBackgroundCopy() const override { return needs_copy_; }
  void Render(DS_2D_Light& layer) override { benchmark::DoNotOptimize(layer.BackgroundCopyTexture().Get()); }

 private:
  bool needs_copy_;
  float phase_ = 0;
};

std::unique_ptr<DS_SlideShow_Light> Show(gfx::Device& device) {
  auto show = std::make_unique<DS_SlideShow_Light>();
  for (int i = 0; i < 2; ++i) {
    auto slide = std::make_unique<DS_SlideContainer>();
    slide->layer = std::make_unique<DS_2D_Light>();
    slide->PrepareSlide();
    gfx::Ref<gfx::Texture> picture;
    device.CreateTexture(1024, 768, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &picture);
    slide->layer->SetImage(picture, 1024, 768, 0.75f);
    slide->objects.push_back(std::make_unique<Drifting>(true));
    slide->objects.push_back(std::make_unique<Drifting>(false));
    slide->objects.push_back(std::make_unique<Drifting>(true));
    show->slides.push_back(std::move(slide));
  }
  return show;
}

template <typename Device>
void RunFrames(benchmark::State& state, Device& device, void (*after_frame)(Device&)) {
  core::UnitScreen screen{.backBufferWidth = 1920, .backBufferHeight = 1080};
  const core::ScopedSceneContext scene({.device = &device, .screen = &screen});
  auto show = Show(device);
  float time = 0;
  show->Move(time);  // the first frame lays out and makes the targets
  std::size_t allocations_per_frame = 0;
  for (auto _ : state) {
    time += 0.03f;  // a 30 ms frame; the slides change every 12 s
    allocations = 0;
    counting = true;
    show->Move(time);
    show->Draw();
    counting = false;
    allocations_per_frame = allocations;
    after_frame(device);
  }
  state.counters["allocations_per_frame"] = static_cast<double>(allocations_per_frame);
}

void BM_SlideShowFrameRecording(benchmark::State& state) {
  auto device = gfx::MakeRef<gfx::RecordingDevice>(1920, 1080);
  RunFrames<gfx::RecordingDevice>(state, *device, [](gfx::RecordingDevice& d) { d.ClearLog(); });
}
BENCHMARK(BM_SlideShowFrameRecording)->Unit(benchmark::kMicrosecond);

void BM_SlideShowFrameQuiet(benchmark::State& state) {
  auto device = gfx::MakeRef<bench::QuietDevice>(1920, 1080);
  RunFrames<bench::QuietDevice>(state, *device, [](bench::QuietDevice& d) { benchmark::DoNotOptimize(d.draws); });
}
BENCHMARK(BM_SlideShowFrameQuiet)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
