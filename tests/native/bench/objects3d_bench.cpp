// One frame of 3D objects: Move (every butterfly's flight and wing beat, its
// three nodes updated) and Render (each model drawn once per node through
// the layer) for 100 butterflies, and for a clock. Reports time per frame
// and allocations per steady frame (none expected).
// Run: build/native/tests/native/bench/objects3d_bench

#include <benchmark/benchmark.h>

#include <memory>

#include "alloc_counter.h"
#include "core/random.h"
#include "core/scene_context.h"
#include "layers/layer_2d.h"
#include "objects3d/object_3d.h"
#include "quiet_device.h"

namespace {

struct Scene {
  Scene() {
    screen.mapping.imageWidth = 1920;
    screen.mapping.imageHeight = 1080;
  }

  // Gives every model a mesh of the given size in the quiet device's
  // buffers, as the resource manager would from a .x file.
  void GiveMeshes(DS_ABObj& object, std::uint32_t vertices, std::uint32_t faces) {
    auto& array = static_cast<DS_3DObjArray&>(object);
    for (Model3D& model : array.models) {
      device->CreateVertexBuffer(vertices * kObjectMeshStride, 0, 0, gfx::Pool::Managed, &model.mesh.vertices);
      device->CreateIndexBuffer(faces * 6, 0, gfx::Format::Index16, gfx::Pool::Managed, &model.mesh.indices);
      model.mesh.vertex_count = vertices;
      model.mesh.face_count = faces;
    }
  }

  // Frames of 30 ms; reports time and allocations per frame.
  void Run(benchmark::State& state, DS_ABObj& object) {
    float t = 0;
    for (int i = 0; i < 10; ++i) Frame(object, t += 0.03f);
    std::size_t most = 0;
    for (auto _ : state) {
      allocations = 0;
      counting = true;
      Frame(object, t += 0.03f);
      counting = false;
      if (allocations > most) most = allocations;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(most);
  }

  void Frame(DS_ABObj& object, float t) {
    object.Move(t);
    object.Render(layer);
  }

  gfx::Ref<bench::QuietDevice> device{gfx::MakeRef<bench::QuietDevice>(1920, 1080)};
  core::UnitScreen screen;
  core::ScopedSceneContext context{{.device = device.Get(), .screen = &screen}};
  DS_2D_Light layer;
};

void BM_Butterflies100(benchmark::State& state) {
  Scene scene;
  core::SeedRandom(1);
  DS_ButterflyConstructor butterflies;
  butterflies.count.value = 100;
  butterflies.size.value = 250;
  butterflies.viewTop = 0.4f, butterflies.viewBottom = 0.85f;
  std::unique_ptr<DS_ABObj> object = butterflies.CreateObject();
  scene.GiveMeshes(*object, 117, 192);
  scene.Run(state, *object);
}
BENCHMARK(BM_Butterflies100)->Unit(benchmark::kMicrosecond);

void BM_Clock(benchmark::State& state) {
  Scene scene;
  DS_ClockConstructor clock;
  std::unique_ptr<DS_ABObj> object = clock.CreateObject();
  scene.GiveMeshes(*object, 49, 48);
  scene.Run(state, *object);
}
BENCHMARK(BM_Clock)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
