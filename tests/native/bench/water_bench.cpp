// One frame of the water ring layer's surface at the largest grid (256 x 256
// = 65,536 cells): four steps of the wave equation and the vertex write into
// memory standing in for the locked vertex buffer. Stones keep falling so the
// water is never calm. Run: build/native/tests/native/bench/water_bench

#include <benchmark/benchmark.h>

#include <vector>

#include "core/random.h"
#include "lights/water_surface.h"

namespace {

void BM_WaterFrame(benchmark::State& state) {
  WaterSurface surface;
  surface.refraction = BuildRefractionTable();
  surface.damping = 0.9234f;
  surface.stoneStrength = 0.387f;
  surface.depth = 0.57f;
  surface.ResizeSurface(30, 30, 1, 2);
  std::vector<WaterVertex> vertices(surface.VertexCount());
  const core::Vec3 eye{0, 120, 0};
  core::SeedRandom(1);
  // Let the rings spread before timing.
  for (int i = 0; i < 200; ++i) {
    if (i % 20 == 0) surface.RandomDrop();
    for (int s = 0; s < WaterSurface::kSubSteps; ++s) surface.SimulateStep();
  }
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 30 == 0) surface.RandomDrop();
    for (int s = 0; s < WaterSurface::kSubSteps; ++s) surface.SimulateStep();
    surface.WriteVertices(eye, vertices.data());
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  state.counters["cells"] = surface.VertexCount();
}
BENCHMARK(BM_WaterFrame)->Unit(benchmark::kMicrosecond);

// The two halves on their own.
void BM_WaterSteps(benchmark::State& state) {
  WaterSurface surface;
  surface.ResizeSurface(30, 30, 1, 2);
  core::SeedRandom(1);
  surface.RandomDrop();
  for (auto _ : state) {
    for (int s = 0; s < WaterSurface::kSubSteps; ++s) surface.SimulateStep();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WaterSteps)->Unit(benchmark::kMicrosecond);

void BM_WaterVertexWrite(benchmark::State& state) {
  WaterSurface surface;
  surface.ResizeSurface(30, 30, 1, 2);
  core::SeedRandom(1);
  for (int i = 0; i < 10; ++i) surface.RandomDrop();
  for (int i = 0; i < 40; ++i) surface.SimulateStep();
  std::vector<WaterVertex> vertices(surface.VertexCount());
  for (auto _ : state) {
    surface.WriteVertices({0, 120, 0}, vertices.data());
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WaterVertexWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
