// One frame of sprite swarms: Move (every sprite moved by its family, the
// quads written in one vertex-buffer lock) for 10,000 sprites of each family,
// and for the demo document's families together. Reports time per frame and
// allocations per frame (none expected once the swarm is built).
// Run: build/native/tests/native/bench/sprite_bench

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "alloc_counter.h"
#include "document/scene_document.h"
#include "core/scene_context.h"
#include "quiet_device.h"
#include "scene/slide_show.h"
#include "sprites/fish.h"
#include "sprites/flow.h"
#include "sprites/god_ray.h"
#include "sprites/small_families.h"
#include "sprites/sprite_array.h"
#include "sprites/static_objects.h"

namespace {

// What every benchmark here runs in: it adds its objects after construction and then calls Run
// once, which does the warming up, the timing and the counting.
struct Scene {
  // The context already holds a pointer to screen by now, so sizes set here reach the objects that
  // are created later.
  Scene() {
    screen.mapping.imageWidth = 1920;
    screen.mapping.imageHeight = 1200;
  }
  // The body runs before any member is destroyed, so the objects go while the context and the
  // device still exist.
  ~Scene() { objects.clear(); }

  // Frames of 30 ms; reports time and allocations per frame.
  void Run(benchmark::State& state) {
    float t = 0;
    // Ten untimed frames, up to t = 0.3, let the swarms do their first-time work outside the
    // measurement. The timed frames go on from the same t, so the clock never jumps back.
    for (int i = 0; i < 10; ++i) MoveAll(t += 0.03f);
    std::size_t most = 0;
    for (auto _ : state) {
      // Counting is on only around MoveAll, which keeps the benchmark library's own allocations
      // out of the figure.
      allocations = 0;
      counting = true;
      MoveAll(t += 0.03f);
      counting = false;
      // The worst frame is reported, not the average: frames with 0, 0, 3 and 0 allocations give
      // 3, where an average would nearly hide it.
      if (allocations > most) most = allocations;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(most);
  }

  // The argument is the running time in seconds, not the step since the last frame, and all
  // objects get the same value.
  void MoveAll(float t) {
    for (auto& object : objects) object->Move(t);
  }

  // The order of these members matters: the context takes pointers to the device and the screen,
  // so both must be declared before it, and the objects come last.
  gfx::Ref<bench::QuietDevice> device{gfx::MakeRef<bench::QuietDevice>(1920, 1080)};
  core::UnitScreen screen;
  core::ScopedSceneContext context{{.device = device.Get(), .screen = &screen}};
  std::vector<std::unique_ptr<DS_ABObj>> objects;
};

std::unique_ptr<DS_GodRayConstructor> GodRays(std::uint32_t count, std::uint32_t size) {
  auto ray = std::make_unique<DS_GodRayConstructor>();
  ray->count.value = count;
  ray->size.value = size;
  ray->pulseSpeed = 1;
  ray->transparency.SetValue(68);
  return ray;
}

std::unique_ptr<DS_FlowConstructor> Dust(std::uint32_t count) {
  auto flow = std::make_unique<DS_FlowConstructor>();
  flow->count.value = count;
  flow->size.value = 12;
  flow->minScale = 0.5f;
  flow->flowSpeed = 94.34f;
  flow->flowAngle.SetValue(270);
  flow->wobbleAmount.SetValue(13);
  flow->wobbleRate.SetValue(6);
  return flow;
}

void BM_GodRays10000(benchmark::State& state) {
  Scene scene;
  // The sprite array takes over the constructor object, so the settings must be complete before
  // this line.
  scene.objects.push_back(std::make_unique<DS_SpriteArrayObj>(GodRays(10000, 40)));
  scene.Run(state);
}
BENCHMARK(BM_GodRays10000)->Unit(benchmark::kMicrosecond);

void BM_Flow10000(benchmark::State& state) {
  Scene scene;
  scene.objects.push_back(std::make_unique<DS_SpriteArrayObj>(Dust(10000)));
  scene.Run(state);
}
BENCHMARK(BM_Flow10000)->Unit(benchmark::kMicrosecond);

// 10,000 sprites of each of the other families, with settings that keep
// every rule busy: pulses, sways, flashes, turns and course changes.
template <class Family>
std::unique_ptr<Family> Swarm(std::uint32_t size) {
  auto family = std::make_unique<Family>();
  family->count.value = 10000;
  family->size.value = size;
  family->minScale = 0.5f;
  family->pulseSpeed = 0.7f;
  // A family that comes with a positive minimum alpha keeps it; one with 0 gets 0.05, so its
  // sprites do not fade out completely.
  family->minAlpha = family->minAlpha > 0 ? family->minAlpha : 0.05f;
  return family;
}

template <class Family>
void BM_Family10000(benchmark::State& state) {
  Scene scene;
  auto family = Swarm<Family>(40);
  // These checks are made at compile time because the members set inside belong to particular
  // families. An ordinary if would not compile for a family that lacks them. The placement values
  // 960 and 600 are half of the 1920 x 1200 image set in Scene.
  if constexpr (std::is_base_of_v<DS_StatObjConstructor, Family>) {
    family->placement.extra1.value = 960;
    family->placement.extra2.value = 600;
    family->rotation.value = 30;
  }
  if constexpr (std::is_same_v<Family, DS_FlowerConstructor>) family->swayAmplitude = 10;
  if constexpr (std::is_same_v<Family, DS_DischargeConstructor>) {
    family->frameCount = 4;
    family->frameRate = 12;
    family->sheetAnimation = 1;
  }
  if constexpr (std::is_same_v<Family, DS_GrassConstructor>) family->swayAmplitude = 8;
  scene.objects.push_back(std::make_unique<DS_SpriteArrayObj>(std::move(family)));
  scene.Run(state);
}
// Name replaces the template's name in the report. The 10000 in it repeats the count set in Swarm,
// so the two must be changed together.
BENCHMARK(BM_Family10000<DS_StatObjConstructor>)->Name("BM_StaticPictures10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Family10000<DS_FlowerConstructor>)->Name("BM_Flowers10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Family10000<DS_DischargeConstructor>)->Name("BM_Discharges10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Family10000<DS_SparkleConstructor>)->Name("BM_Sparkles10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Family10000<DS_FogConstructor>)->Name("BM_Fog10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Family10000<DS_LightingConstructor>)->Name("BM_Lightning10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Family10000<DS_GrassConstructor>)->Name("BM_Grass10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Family10000<DS_FishConstructor>)->Name("BM_Fish10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Family10000<DS_BirdConstructor>)->Name("BM_Birds10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Family10000<DS_GhostConstructor>)->Name("BM_Ghosts10000")->Unit(benchmark::kMicrosecond);

// The demo scene's sprite families as its document stores them: the swarms
// of every slide moving together (more than ever play at once).
void BM_DemoFamilies(benchmark::State& state) {
  Scene scene;
  // Binary mode keeps the bytes exactly as stored. A file that cannot be opened raises nothing
  // here and reaches the loader as an empty vector.
  std::ifstream in(DEMO_DOCUMENT, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  SceneDocument document;
  try {
    document = LoadSceneDocument(bytes);
  } catch (const DocumentError& error) {
    // The return is needed as well: SkipWithError only marks the run as failed and does not leave
    // the function.
    state.SkipWithError(error.what());
    return;
  }
  // A copy of the current context with only the resources replaced, so the device and screen of
  // Scene stay in use. It has to be in place before CreateObject below, and it lasts through Run.
  core::SceneContext with_document = core::CurrentScene();
  with_document.resources = document.resources.get();
  const core::ScopedSceneContext playing(with_document);
  std::uint32_t sprites = 0;
  // The cast is unchecked: the document's root must be a slide show.
  for (auto& slide : static_cast<DS_SlideShow_Light&>(*document.root).slides) {
    for (auto& constructor : slide->constructors) {
      std::unique_ptr<DS_ABObj> object = constructor->CreateObject();
      // Sprites are counted before the object is moved away. CreateObject may return null, which
      // the cast passes through as null and the next line drops. Objects that are not sprite
      // arrays still move and count as families, but add no sprites.
      if (auto* array = dynamic_cast<DS_SpriteArrayObj*>(object.get())) sprites += array->DrawnCount();
      if (object) scene.objects.push_back(std::move(object));
    }
  }
  state.counters["families"] = static_cast<double>(scene.objects.size());
  state.counters["sprites"] = sprites;
  scene.Run(state);
}
BENCHMARK(BM_DemoFamilies)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
