#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "core/random.h"
#include "core/scene_context.h"
#include "gfx/recording/recording_device.h"
#include "lights/water_ring_light.h"
#include "lights/water_surface.h"

namespace {

// Makes a recording device current for one test.
class CurrentRecordingDevice {
 public:
  gfx::Ref<gfx::RecordingDevice> device = gfx::MakeRef<gfx::RecordingDevice>();
  core::ScopedSceneContext scene{{.device = device.Get()}};
};

template <typename Buffer>
std::vector<std::uint8_t> BufferBytes(Buffer* buffer) {
  void* data = nullptr;
  EXPECT_TRUE(core::Succeeded(buffer->Lock(0, 0, &data, gfx::LockFlags::ReadOnly)));
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::vector<std::uint8_t> out(bytes, bytes + buffer->Length());
  buffer->Unlock();
  return out;
}

TEST(WaterSurface, GridFollowsThePictureAndStaysWithinSixteenBitIndices) {
  struct Case {
    float width, height, rowFactor, columnFactor;
    std::uint32_t columns, rows;
  } cases[] = {
      {48, 30, 1, 1, 128, 80},
      {40, 30, 1, 1, 128, 96},
      // 129 columns round down to 128; the rows come from the 129.
      {30, 30, 1.01f, 1.01f, 128, 130},
      {30, 30, 1, 2, 256, 256},          // exactly the cap
      {30, 30, 1.9f, 3, 90, 728},        // 384 x 728 would be 279,552 cells
      {1000, 30, 1, 1, 128, 2},          // a panorama: two rows, all of them at rest
      {30000, 30, 1, 1, 128, 0},         // no rows at all
      {0.0029296875f, 30, 1, 1, 0, 1310720},  // so tall that no column fits
      {40, 30, 4e7f, 1, 0, 1u << 30},    // settings far out of range
      {40, 30, 1, 4e7f, 0, 805306368},
      {0, 30, 1, 1, 0, 1u << 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " r " << c.rowFactor << " c " << c.columnFactor);
    CurrentRecordingDevice current;
    WaterSurface s;
    s.ResizeSurface(c.width, c.height, c.rowFactor, c.columnFactor);
    EXPECT_EQ(s.Columns(), c.columns);
    EXPECT_EQ(s.Rows(), c.rows);
    const std::uint32_t n = c.columns * c.rows;
    EXPECT_EQ(s.VertexCount(), n);
    EXPECT_EQ(s.IndexCount(), 2 * n);
    EXPECT_EQ(s.Heights().size(), n);
    if (n == 0) {
      EXPECT_FALSE(s.VertexBuffer());
      EXPECT_FALSE(s.IndexBuffer());
      // Nothing to move or draw, and nothing breaks.
      s.RandomDrop();
      s.StepSurface({0, 120, 0});
      s.DrawSurface();
      continue;
    }
    ASSERT_TRUE(s.VertexBuffer());
    ASSERT_TRUE(s.IndexBuffer());
    EXPECT_EQ(s.VertexBuffer()->Length(), 36 * n);
    EXPECT_EQ(s.IndexBuffer()->Length(), 4 * n);
  }
}

TEST(WaterSurface, SpecialSizes) {
  WaterSurface s;
  s.ResizeSurface(48, 30, 1, 1);
  EXPECT_EQ(s.VertexCount(), 10240u);
  EXPECT_EQ(s.IndexCount(), 20480u);
  s.ResizeSurface(30, 30, 1.9f, 3);
  EXPECT_EQ(s.VertexCount(), 65520u);
}

TEST(StripIndices, FourByFourGrid) {
  const std::vector<std::uint16_t> expected = {0,  4,  1,  5, 2, 6, 3, 7, 7, 6, 11, 10, 15, 14, 14, 10,
                                               13, 9,  12, 8, 8, 9, 4, 5, 5, 9, 6,  10, 10, 9,  9,  5};
  EXPECT_EQ(StripIndices(4, 4), expected);
}

// Every quad of the grid is covered by two triangles of the strip, and every
// triangle that is not degenerate lies within one quad.
TEST(StripIndices, CoverEveryCellOfEvenGrids) {
  const std::pair<std::uint32_t, std::uint32_t> shapes[] = {{2, 2}, {2, 6}, {6, 2}, {4, 8}, {8, 4},
                                                            {6, 6}, {128, 80}, {90, 728}, {256, 256}};
  for (auto [columns, rows] : shapes) {
    SCOPED_TRACE(testing::Message() << columns << " x " << rows);
    const std::uint32_t n = columns * rows;
    const std::vector<std::uint16_t> strip = StripIndices(columns, rows);
    ASSERT_EQ(strip.size(), 2 * n);
    std::vector<std::set<std::vector<int>>> triangles((columns - 1) * (rows - 1));
    for (std::size_t i = 0; i + 2 < strip.size(); ++i) {
      std::vector<int> t = {strip[i], strip[i + 1], strip[i + 2]};
      ASSERT_LT(*std::max_element(t.begin(), t.end()), int(n));
      std::sort(t.begin(), t.end());
      if (t[0] == t[1] || t[1] == t[2]) continue;
      const int x0 = std::min({t[0] % int(columns), t[1] % int(columns), t[2] % int(columns)});
      const int y0 = t[0] / int(columns);
      for (int v : t) {
        ASSERT_TRUE(v % int(columns) - x0 <= 1 && v / int(columns) - y0 <= 1 && v / int(columns) >= y0)
            << "triangle " << t[0] << " " << t[1] << " " << t[2] << " spans more than one quad";
      }
      ASSERT_LT(x0, int(columns) - 1);
      ASSERT_LT(y0, int(rows) - 1);
      triangles[y0 * (columns - 1) + x0].insert(t);
    }
    for (std::size_t q = 0; q < triangles.size(); ++q) EXPECT_GE(triangles[q].size(), 2u) << "quad " << q;
  }
}

TEST(StripIndices, NoStripForAnEmptyOrOversizedGrid) {
  EXPECT_TRUE(StripIndices(0, 80).empty());
  EXPECT_TRUE(StripIndices(128, 0).empty());
  EXPECT_TRUE(StripIndices(258, 256).empty());
}

TEST(WaterSurface, BuffersHoldTheStripAndTheWrittenVertices) {
  CurrentRecordingDevice current;
  WaterSurface s;
  s.ResizeSurface(40, 30, 1, 0.05f);  // 6 x 4
  ASSERT_EQ(s.Columns(), 6u);
  ASSERT_EQ(s.Rows(), 4u);

  const std::vector<std::uint8_t> index_bytes = BufferBytes(s.IndexBuffer());
  std::vector<std::uint16_t> indices(index_bytes.size() / 2);
  std::memcpy(indices.data(), index_bytes.data(), index_bytes.size());
  EXPECT_EQ(indices, StripIndices(6, 4));

  s.Heights()[8] = 0.5f;
  s.StepSurface({0, 120, 0});
  std::vector<WaterVertex> expected(s.VertexCount());
  s.WriteVertices({0, 120, 0}, expected.data());
  const std::vector<std::uint8_t> vertex_bytes = BufferBytes(s.VertexBuffer());
  ASSERT_EQ(vertex_bytes.size(), expected.size() * sizeof(WaterVertex));
  EXPECT_EQ(std::memcmp(vertex_bytes.data(), expected.data(), vertex_bytes.size()), 0);
  EXPECT_NE(s.Heights()[8], 0.5f);  // four steps have run

  current.device->ClearLog();
  s.DrawSurface();
  EXPECT_EQ(current.device->CurrentFvf(), kWaterVertexFvf);
  EXPECT_EQ(current.device->Log().back(), "DrawIndexedPrimitive(TriangleStrip, 0, 0, 24, 0, 46)");

  // Without buffers (after a release) nothing is written or drawn.
  s.ReleaseBuffers();
  current.device->ClearLog();
  s.StepSurface({0, 120, 0});
  s.DrawSurface();
  EXPECT_TRUE(current.device->Log().empty());
}

// Cells as written: rows of columns.
std::vector<float> Cells(std::initializer_list<std::initializer_list<float>> rows) {
  std::vector<float> out;
  for (auto r : rows) out.insert(out.end(), r);
  return out;
}

void ExpectCells(std::span<const float> actual, const std::vector<float>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "cell " << i;
}

// A 4 x 4 grid after an earlier step: the rest cells hold -0.1 and the inner
// cells read them as neighbours. Worked by hand, for example cell (1, 1):
//   diagonals -0.1 - 0.1 - 0.1 + 2.0 = 1.7, edges -0.1 - 0.1 + 0.5 + 0 = 0.3,
//   average 1.7 / 12 + 0.3 / 6 = 0.191667,
//   v = (0.191667 - 1.0) x 0.25 + 0.1 x 0.9 = -0.112083;
// and cell (3, 1) in the last column, whose right-hand neighbours are column 0:
//   diagonals -0.1 - 0.1 + 2.0 - 0.1 = 1.7, edges -0.1 + 0.5 - 0.1 - 0.4 = -0.1,
//   average 0.125, v = (0.125 - 0.2) x 0.25 + 0.3 x 0.9 = 0.25125.
// The mean is the sum of v + h over the inner cells (rest cells give 0) / 16.
TEST(WaterSurface, OneStepOfTheWaveEquation) {
  WaterSurface s;
  s.ResizeSurface(30, 30, 1, 4.0f / 128);
  ASSERT_EQ(s.Columns(), 4u);
  ASSERT_EQ(s.Rows(), 4u);
  s.damping = 0.9f;
  s.gain = 2.0f;
  const std::vector<float> h = Cells({{-.1f, -.1f, -.1f, -.1f},  //
                                      {-.1f, 1.0f, 0.5f, 0.2f},
                                      {-.1f, 0.0f, 2.0f, -.4f},
                                      {-.1f, -.1f, -.1f, -.1f}});
  const std::vector<float> v = Cells({{0.3f, 0.3f, 0.3f, 0.3f},  //
                                      {0.3f, 0.1f, -.2f, 0.3f},
                                      {0.3f, .05f, 0.0f, -.1f},
                                      {0.3f, 0.3f, 0.3f, 0.3f}});
  std::copy(h.begin(), h.end(), s.Heights().begin());
  std::copy(v.begin(), v.end(), s.Velocities().begin());

  s.SimulateStep();

  ExpectCells(s.Velocities(), Cells({{0, 0, 0, 0},  //
                                     {0, -0.1120833f, -0.1883333f, 0.25125f},
                                     {0, 0.1658333f, -0.4791667f, 0.0975f},
                                     {0, 0, 0, 0}}));
  EXPECT_NEAR(s.Mean(), 0.1896875f, 1e-6f);
  // Rest cells were set to 0 and then lost the mean like every cell.
  const float m = -0.1896875f;
  ExpectCells(s.Heights(), Cells({{m, m, m, m},  //
                                  {m, 0.5861458f, -0.0663542f, 0.5128125f},
                                  {m, 0.1419792f, 0.8519792f, -0.3946875f},
                                  {m, m, m, m}}));
}

TEST(WaterSurface, RestCellsHoldMinusTheMeanAfterEveryStep) {
  WaterSurface s;
  s.ResizeSurface(40, 30, 1, 10.0f / 128);  // 10 x 7 -> 10 x 6
  ASSERT_EQ(s.Columns(), 10u);
  ASSERT_EQ(s.Rows(), 6u);
  s.gain = 1.5f;
  core::SeedRandom(5);
  for (float& h : s.Heights()) h = core::Random() / 32767.0f - 0.5f;
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    s.SimulateStep();
    const auto h = s.Heights();
    const auto v = s.Velocities();
    double sum = 0;
    for (std::uint32_t y = 0; y < s.Rows(); ++y) {
      for (std::uint32_t x = 0; x < s.Columns(); ++x) {
        const std::uint32_t i = y * s.Columns() + x;
        if (y == 0 || y == s.Rows() - 1 || x == 0) {
          EXPECT_EQ(v[i], 0.0f) << x << "," << y;
          EXPECT_FLOAT_EQ(h[i], -s.Mean()) << x << "," << y;
        }
        sum += h[i];
      }
    }
    // The mean change is taken off every cell, so the heights add up to
    // (k - 1) x the velocities: with k = 1 the water level would not move.
    double moved = 0;
    for (float x : v) moved += x * (s.gain - 1);
    EXPECT_NEAR(sum, moved, 1e-4);
  }
}

TEST(WaterSurface, StonesFallOnInnerCellsColumnFirst) {
  WaterSurface s;
  s.ResizeSurface(48, 30, 1, 8.0f / 128);  // 8 x 5 rows, rounded down to 4
  ASSERT_EQ(s.Columns(), 8u);
  ASSERT_EQ(s.Rows(), 4u);
  s.stoneStrength = 0.8f;
  // The first draws after seed 1 are 41 and 18467: column 41 % 6 + 1 = 6,
  // row 18467 % 2 + 1 = 2.
  core::SeedRandom(1);
  s.RandomDrop();
  std::vector<float> expected(32, 0.0f);
  const int at = 2 * 8 + 6;
  expected[at] = -0.2f;
  for (int d : {-1, 1, -8, 8}) expected[at + d] = -0.1f;
  for (int d : {-9, -7, 7, 9}) expected[at + d] = -0.05f;
  ExpectCells(s.Velocities(), expected);
  EXPECT_EQ(core::Random(), 6334);  // exactly two draws

  // A grid without inner cells takes no stone and draws nothing.
  for (auto [w, cf] : {std::pair{1000.0f, 1.0f}, std::pair{30.0f, 2.0f / 128}}) {
    WaterSurface flat;
    flat.ResizeSurface(w, 30, 1, cf);
    ASSERT_TRUE(flat.Columns() < 3 || flat.Rows() < 3);
    core::SeedRandom(1);
    flat.RandomDrop();
    EXPECT_EQ(core::Random(), 41);
    for (float x : flat.Velocities()) EXPECT_EQ(x, 0.0f);
  }
}

TEST(RefractionTable, EntriesBendTheViewByTheIndexOfWater) {
  const RefractionTable& table = *BuildRefractionTable();
  EXPECT_EQ(BuildRefractionTable(), &table);  // one table for the process
  for (int i : {0, 1, 64, 128, 200, 254}) {
    SCOPED_TRACE(i);
    // The view comes in at cosine i / 256 to a level surface.
    const float cosine = i / 256.0f;
    const float sine = std::sqrt(1 - cosine * cosine);
    const core::Vec3 normal{0, 1, 0}, eye{sine, cosine, 0};
    const RefractionEntry& e = table.entries[i];
    const core::Vec3 t = (normal * e.a + eye) * e.b;
    // The refracted ray is a unit vector going down and on, bent towards the
    // normal as Snell's law says.
    EXPECT_NEAR(core::Length(t), 1.0f, 1e-5f);
    EXPECT_LT(t.y, 0.0f);
    EXPECT_NEAR(t.x, -sine / 1.333f, 1e-5f);
    EXPECT_EQ(t.z, 0.0f);
  }
  // Alpha is bits 16 to 23 of (255 - i) cubed.
  EXPECT_EQ(table.entries[0].colour, 0xFD000000u);    // 255^3 = 0xFD02FF
  EXPECT_EQ(table.entries[1].colour, 0xFA000000u);    // 254^3 = 0xFA0BF8
  EXPECT_EQ(table.entries[214].colour, 0x01000000u);  // 41^3 = 0x010D39
  EXPECT_EQ(table.entries[215].colour, 0x00000000u);  // 40^3 = 0x00FA00
  EXPECT_EQ(table.entries[255].colour, 0x00000000u);
}

TEST(RefractionTable, CosinesOutsideTheTableTakeItsEnds) {
  const RefractionTable& table = *BuildRefractionTable();
  const struct {
    float cosine;
    int entry;
  } cases[] = {
      {0.0f, 0},     {0.2f, 51},   {0.5f, 128},  // 127.5 to the even neighbour
      {1.0f, 255},   {1.5f, 255},  {-0.2f, 0},   {-1.0f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 255},
      {-std::numeric_limits<float>::infinity(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(&table.ForCosine(c.cosine), &table.entries[c.entry]) << c.cosine;
}

TEST(WaterSurface, VerticesSpanTheSurfaceAndTiltAwayFromABump) {
  WaterSurface s;
  s.ResizeSurface(40, 30, 1, 8.0f / 128);  // 8 x 6
  ASSERT_EQ(s.Columns(), 8u);
  ASSERT_EQ(s.Rows(), 6u);
  const core::Vec3 eye{0, 120, 0};
  std::vector<WaterVertex> out(s.VertexCount());
  auto at = [&](int x, int y) -> const WaterVertex& { return out[y * 8 + x]; };

  // Calm water without depth shows the picture unmoved: corners at the
  // surface's corners and texture coordinates from 0 to 1.
  s.depth = 0;
  s.WriteVertices(eye, out.data());
  EXPECT_FLOAT_EQ(at(0, 0).x, -20.0f);
  EXPECT_FLOAT_EQ(at(0, 0).z, -15.0f);
  EXPECT_FLOAT_EQ(at(7, 5).x, 20.0f);
  EXPECT_FLOAT_EQ(at(7, 5).z, 15.0f);
  EXPECT_NEAR(at(0, 0).u, 0.0f, 1e-6f);
  EXPECT_NEAR(at(0, 0).v, 0.0f, 1e-6f);
  EXPECT_NEAR(at(7, 5).u, 1.0f, 1e-6f);
  EXPECT_NEAR(at(7, 5).v, 1.0f, 1e-6f);
  for (const WaterVertex& v : out) {
    EXPECT_EQ(v.nx, 0.0f);
    EXPECT_EQ(v.ny, 1.0f);
    EXPECT_EQ(v.nz, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
  }
  // Seen straight from above the view is nearly along the normal: no alpha.
  EXPECT_EQ(at(3, 2).diffuse, 0u);

  // With depth, calm water still maps symmetrically about the centre.
  s.depth = 0.57f;
  s.WriteVertices(eye, out.data());
  EXPECT_NEAR(at(1, 2).u + at(6, 2).u, 1.0f, 1e-5f);
  EXPECT_NEAR(at(3, 1).v + at(3, 4).v, 1.0f, 1e-5f);
  EXPECT_NE(at(1, 2).u, 1.0f / 7);  // the depth moves the picture

  // A bump at (3, 2): its neighbours' normals lean away from it, and the
  // picture under the slope moves.
  std::vector<WaterVertex> calm = out;
  s.Heights()[2 * 8 + 3] = 1.0f;
  s.WriteVertices(eye, out.data());
  EXPECT_LT(at(2, 2).nx, 0.0f);
  EXPECT_GT(at(4, 2).nx, 0.0f);
  EXPECT_LT(at(3, 1).nz, 0.0f);
  EXPECT_GT(at(3, 3).nz, 0.0f);
  EXPECT_FLOAT_EQ(at(3, 2).y, 1.0f);
  EXPECT_NE(at(2, 2).u, calm[2 * 8 + 2].u);
  EXPECT_NE(at(3, 1).v, calm[1 * 8 + 3].v);
  EXPECT_EQ(at(6, 5).u, calm[5 * 8 + 6].u);  // far from the bump nothing moves

  // A surface that has blown up writes vertices without reading outside the
  // table.
  s.Heights()[10] = std::numeric_limits<float>::quiet_NaN();
  s.Heights()[11] = std::numeric_limits<float>::infinity();
  s.WriteVertices(eye, out.data());
}

// The vertices are written four at a time and the rest one by one: on a grid
// of 6 columns both paths run on every row, and each field must land in its
// own vertex.
TEST(WaterSurface, EveryFieldLandsInItsOwnVertex) {
  WaterSurface s;
  s.ResizeSurface(50, 30, 1, 6.0f / 128);
  ASSERT_EQ(s.Columns(), 6u);
  core::SeedRandom(3);
  for (float& h : s.Heights()) h = static_cast<float>(core::Random() % 200) / 25.0f - 4.0f;
  const core::Vec3 eye{4, 90, -2};
  std::vector<WaterVertex> out(s.VertexCount());
  s.WriteVertices(eye, out.data());

  const RefractionTable& table = *BuildRefractionTable();
  const float dx = 50.0f / 5, dz = 30.0f / static_cast<float>(s.Rows() - 1);
  for (std::uint32_t y = 0; y < s.Rows(); ++y) {
    for (std::uint32_t x = 0; x < 6; ++x) {
      SCOPED_TRACE(testing::Message() << "vertex " << x << ", " << y);
      const WaterVertex& v = out[y * 6 + x];
      EXPECT_FLOAT_EQ(v.x, -25.0f + dx * static_cast<float>(x));
      EXPECT_EQ(v.y, s.Heights()[y * 6 + x]);
      EXPECT_FLOAT_EQ(v.z, -15.0f + dz * static_cast<float>(y));
      EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0f, 1e-5f);
      const float ex = eye.x - v.x, ey = eye.y - v.y, ez = eye.z - v.z;
      const float cosine = (ex * v.nx + ey * v.ny + ez * v.nz) / std::sqrt(ex * ex + ey * ey + ez * ez);
      EXPECT_EQ(v.diffuse, table.ForCosine(cosine).colour);
      EXPECT_TRUE(std::isfinite(v.u) && std::isfinite(v.v));
    }
  }
}

TEST(WaterRingLight, SettingsGiveTheSurfaceItsValues) {
  const struct {
    std::uint32_t setting;
    float gain, factor, stone, damping, depth;
  } cases[] = {
      // waveGain / rowDensity / gridDensity / dropStrength / damping / refractionDepth all = setting
      {0, 1.0f, 1.0f, 0.1f, 0.9f, 0.0f},
      {13, 1.26f, 1.13f, 0.191f, 0.9234f, 0.13f},
      {50, 2.0f, 1.5f, 0.45f, 0.99f, 0.5f},
      {57, 2.14f, 1.57f, 0.499f, 0.99126f, 0.57f},
      {100, 3.0f, 2.0f, 0.8f, 0.999f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    DS_WaterRingLight w;
    for (auto* p : {&w.waveGain, &w.rowDensity, &w.gridDensity, &w.dropStrength, &w.damping, &w.refractionDepth})
      p->value = c.setting;
    EXPECT_NEAR(w.GainFactor(), c.gain, 1e-5f);
    EXPECT_NEAR(w.RowFactor(), c.factor, 1e-5f);
    EXPECT_NEAR(w.ColumnFactor(), c.factor, 1e-5f);
    EXPECT_NEAR(w.StoneStrength(), c.stone, 1e-5f);
    EXPECT_NEAR(w.DampingFactor(), c.damping, 1e-5f);
    EXPECT_NEAR(w.RefractionDepth(), c.depth, 1e-5f);
    w.ApplySurfaceSettings();
    EXPECT_EQ(w.surface.gain, w.GainFactor());
    EXPECT_EQ(w.surface.stoneStrength, w.StoneStrength());
    EXPECT_EQ(w.surface.damping, w.DampingFactor());
    EXPECT_EQ(w.surface.depth, w.RefractionDepth());
  }

  DS_WaterRingLight w;  // defaults: 0.5 stones a second, level 0.9, power 40
  EXPECT_NEAR(w.dropRate.derived, 0.5f, 1e-5f);
  gfx::Material m = w.WaterMaterial();
  EXPECT_FLOAT_EQ(m.specular.r, 0.9f);
  EXPECT_FLOAT_EQ(m.specular.b, 0.9f);
  EXPECT_EQ(m.specular.a, 0.0f);
  EXPECT_FLOAT_EQ(m.power, 40.0f);
  w.specularLevel.SetValue(33);
  w.specularPower.SetValue(100);
  m = w.WaterMaterial();
  EXPECT_FLOAT_EQ(m.specular.g, 0.33f);
  EXPECT_FLOAT_EQ(m.power, 80.0f);
  EXPECT_EQ(m.diffuse.a, 1.0f);
  EXPECT_EQ(m.diffuse.r + m.diffuse.g + m.diffuse.b + m.ambient.r + m.emissive.r, 0.0f);
}

TEST(WaterRingLight, GridFollowsThePictureProportions) {
  DS_WaterRingLight w;
  w.imageAspect = 0.75f;  // 4:3
  w.rowDensity.value = 90;
  w.ResizeWater();
  EXPECT_FLOAT_EQ(w.surface.Width(), 40.0f);
  EXPECT_FLOAT_EQ(w.surface.Height(), 30.0f);
  EXPECT_EQ(w.surface.Columns(), 128u);
  EXPECT_EQ(w.surface.Rows(), 182u);  // 128 x 0.75 x 1.9 = 182.4
  // ... and the first stone has fallen.
  const auto v = w.surface.Velocities();
  EXPECT_LT(*std::min_element(v.begin(), v.end()), 0.0f);
}

// Which frames drop a stone is seen from the generator: a stone takes two
// draws.
TEST(WaterRingLight, StonesFallAtTheDropRate) {
  DS_WaterRingLight w;
  w.dropRate.SetValue(34);  // 0.5667 a second: one stone every 1.7647 s
  w.SetUpCamera();
  w.surface.ResizeSurface(40, 30, 1, 1);
  const struct {
    float time;
    bool drop;
    float last;
  } frames[] = {
      {0.5f, false, 0.0f},  {1.76f, false, 0.0f},  {1.77f, true, 1.77f}, {3.5f, false, 1.77f},
      {3.54f, true, 3.54f}, {1.0f, false, 1.0f},   // time went back: the timer restarts
      {2.7f, false, 1.0f},  {2.8f, true, 2.8f},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.time);
    core::SeedRandom(3);
    const int first = core::Random();
    core::Random();
    const int third = core::Random();
    core::SeedRandom(3);
    w.Move(f.time);
    EXPECT_EQ(core::Random(), f.drop ? third : first);
    EXPECT_EQ(w.lastDropTime, f.last);
  }
}

TEST(WaterRingLight, CameraLooksDownOnTheWater) {
  DS_WaterRingLight w;
  w.SetUpCamera();
  const core::Vec3 eye = core::TransformCoord({0, 0, 0}, w.camera);
  EXPECT_NEAR(eye.y, 120.0f, 1e-5f);
  // The view puts the surface's centre 120 units in front of the eye (a
  // right-handed view looks along -z), +x to the right and -z up.
  const core::Vec3 centre = core::TransformCoord({0, 0, 0}, w.view);
  EXPECT_NEAR(centre.z, -120.0f, 1e-4f);
  EXPECT_NEAR(core::TransformCoord({1, 0, 0}, w.view).x, 1.0f, 1e-5f);
  EXPECT_NEAR(core::TransformCoord({0, 0, -1}, w.view).y, 1.0f, 1e-5f);
}

}  // namespace
