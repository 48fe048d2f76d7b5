// The water ring layer with real Direct3D 9: rings spread where a stone fell
// while the rest of the water shows the picture unmoved, and over the
// composed slide the slide's objects are seen through the water.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d3d9_fixture.h"
#include "core/scene_context.h"
#include "lights/water_ring_light.h"

namespace gfx::test {
namespace {

constexpr Rgb kRed{0xFF, 0, 0}, kBlue{0, 0, 0xFF}, kGreen{0, 0xFF, 0};

class WaterDrawTest : public D3D9Test {
 protected:
  // The picture is 400 x 300 on an 800 x 600 screen: two screen pixels a
  // picture pixel, no bars. The grid is 128 x 96 cells.
  WaterDrawTest() {
    back_buffer_width = 800;
    back_buffer_height = 600;
  }

  // Stripes 20 picture pixels wide, red and blue. Long-lived rings, no
  // stones but the ones the test drops.
  void Prepare(DS_WaterRingLight& layer, int mode) {
    layer.waterMode.value = mode;
    layer.damping.value = 100;
    layer.refractionDepth.value = 57;
    layer.dropRate.SetValue(0);
    const auto picture = MakeTexture(400, 300, [](std::uint32_t x, std::uint32_t) {
      return (x / 20) % 2 ? 0xFF0000FFu : 0xFFFF0000u;
    });
    layer.CreateDeviceResources();
    layer.SetImage(picture, 400, 300, 0.75f);
    layer.Layout(1, 1);
    layer.RecreateVolatileResources();
    layer.Layout(800, 600);
    ASSERT_EQ(layer.surface.Columns(), 128u);
    ASSERT_EQ(layer.surface.Rows(), 96u);
    // The stone every new grid gets is taken back.
    std::ranges::fill(layer.surface.Velocities(), 0.0f);
  }

  // A stone at cell (x, y), as the layer drops them.
  static void Stone(WaterSurface& surface, int x, int y, float strength) {
    const auto v = surface.Velocities();
    const int c = static_cast<int>(surface.Columns());
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        v[(y + dy) * c + x + dx] -= strength * (dx == 0 && dy == 0 ? 0.25f : dx == 0 || dy == 0 ? 0.125f : 0.0625f);
  }

  // A green square of picture pixels, drawn as a sprite batch.
  struct Sprite {
    DS_IndexedMesh<DX_V::PCT> batch;
    Ref<Texture> white;
  };
  void MakeSprite(Sprite& s, float left, float top, float size) {
    s.white = MakeTexture(1, 1, [](std::uint32_t, std::uint32_t) { return 0xFFFFFFFFu; });
    ASSERT_TRUE(s.batch.CreateBuffer(4));
    DX_V::PCT* v = s.batch.Lock();
    ASSERT_TRUE(v);
    const float xy[4][2] = {{left, top}, {left + size, top}, {left, top + size}, {left + size, top + size}};
    for (int i = 0; i < 4; ++i) v[i] = {xy[i][0], xy[i][1], 0, 0xFF00FF00u, 0, 0};
    s.batch.Unlock();
    ASSERT_EQ(device->CreateIndexBuffer(12, Usage::WriteOnly, Format::Index16, Pool::Managed, &s.batch.indexBuffer),
              core::kOk);
    void* data = nullptr;
    ASSERT_EQ(s.batch.indexBuffer->Lock(0, 0, &data, 0), core::kOk);
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::copy(indices, indices + 6, static_cast<std::uint16_t*>(data));
    s.batch.indexBuffer->Unlock();
    s.batch.triangleCount = 2;
  }

  // One frame as the slide draws it: move, the picture (into the capture
  // when the water covers the composed slide), the objects, the step after
  // the objects.
  void Frame(DS_WaterRingLight& layer, float time, const std::vector<Sprite*>& sprites = {}) {
    layer.Move(time);
    device->Clear(ClearFlags::Target, 0xFF808080, 1.0f, 0);
    if (layer.UsesBackgroundCopy()) layer.BeginCapture();
    layer.DrawImage();
    for (Sprite* s : sprites) layer.DrawSpriteBatch(s->batch, s->white.Get(), nullptr, false);
    layer.DrawBorders();
  }

  // The whole render target, row by row.
  std::vector<std::uint32_t> Snapshot() {
    std::vector<std::uint32_t> out;
    std::uint32_t w = 0, h = 0;
    IDirect3DSurface9* rt = nullptr;
    if (SUCCEEDED(native->GetRenderTarget(0, &rt))) ReadSurface(native, rt, &out, &w, &h);
    if (rt) rt->Release();
    EXPECT_EQ(out.size(), 800u * 600u);
    return out;
  }

  static int Difference(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
  }

  // Pixels of the box (x0, y0)-(x1, y1) that differ by more than tolerance;
  // with insideStripes only those at least 6 pixels from a stripe's edge.
  static int Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int x0, int y0, int x1,
                     int y1, int tolerance, bool insideStripes = false) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        if (insideStripes && (x % 40 < 6 || x % 40 >= 34)) continue;
        n += Difference(a[y * 800 + x], b[y * 800 + x]) > tolerance;
      }
    return n;
  }

  static bool Near(std::uint32_t c, Rgb want, int tolerance) {
    return Difference(c, 0xFF000000u | std::uint32_t(want.r) << 16 | std::uint32_t(want.g) << 8 |
                             std::uint32_t(want.b)) <= tolerance;
  }
};

TEST_F(WaterDrawTest, RingsSpreadWhereTheStoneFellAndCalmWaterShowsThePicture) {
  core::UnitScreen screen{.backBufferWidth = 800, .backBufferHeight = 600};
  const core::ScopedSceneContext scene({.device = device.Get(), .screen = &screen});
  DS_WaterRingLight layer;
  Prepare(layer, 0);

  // Calm water: the stripes as they are (a faint glint from the light on
  // top).
  Frame(layer, 0.0f);
  ExpectPixel(20, 300, kRed, 16, "first stripe");
  ExpectPixel(60, 300, kBlue, 16, "second stripe");
  ExpectPixel(780, 20, kBlue, 16, "last stripe");

  // A stone at cell (16, 12), about screen pixel (100, 100); half a second
  // of frames (30 ms apart) between the two pictures.
  Stone(layer.surface, 16, 12, 4.0f);
  for (int i = 1; i <= 3; ++i) Frame(layer, 0.03f * i);
  const std::vector<std::uint32_t> before = Snapshot();
  for (int i = 4; i <= 20; ++i) Frame(layer, 0.03f * i);
  const std::vector<std::uint32_t> after = Snapshot();

  // Around the stone the picture moves...
  EXPECT_GT(Changed(before, after, 20, 20, 200, 200, 24), 200);
  // ... while water no ring can have reached in the time (a step reaches one
  // cell further, four steps a frame) is the same in both pictures: columns
  // from 100 on, screen x from 630. Only the stripes' edges may shift by a
  // pixel or two there: the whole water level settles a little after a
  // stone, and the refraction changes in steps of the table.
  EXPECT_EQ(Changed(before, after, 640, 0, 800, 600, 6, true), 0);
  EXPECT_TRUE(Near(after[300 * 800 + 700], kBlue, 16)) << "calm water shows the picture";
}

// A green square lies over the stone, another one over calm water. Over the
// picture only, both are drawn as they are, above the water; over the
// composed slide, the first one ripples with the water and the second one,
// under calm water, stays in place.
TEST_F(WaterDrawTest, OverTheComposedSlideObjectsAreSeenThroughTheWater) {
  core::UnitScreen screen{.backBufferWidth = 800, .backBufferHeight = 600};
  const core::ScopedSceneContext scene({.device = device.Get(), .screen = &screen});
  std::vector<std::uint32_t> pictures[2];
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    DS_WaterRingLight layer;
    Prepare(layer, mode);
    Sprite rippled, calm;
    MakeSprite(rippled, 30, 30, 40);   // screen (60, 60)-(140, 140), cells 10 to 22
    MakeSprite(calm, 330, 200, 40);    // screen (660, 400)-(740, 480)
    // From the very first frame the water shows the picture.
    Frame(layer, 0.0f, {&rippled, &calm});
    EXPECT_TRUE(Near(Snapshot()[440 * 800 + 600], kBlue, 16)) << "calm water on the first frame";
    Stone(layer.surface, 16, 12, 4.0f);
    for (int i = 1; i <= 6; ++i) Frame(layer, 0.03f * i, {&rippled, &calm});
    pictures[mode] = Snapshot();
    EXPECT_TRUE(Near(pictures[mode][440 * 800 + 700], kGreen, 16)) << "the square over calm water";
    EXPECT_TRUE(Near(pictures[mode][440 * 800 + 600], kBlue, 16)) << "calm water beside it";
  }
  // Over the picture only the square over the stone is whole...
  int green = 0;
  for (int y = 62; y < 138; ++y)
    for (int x = 62; x < 138; ++x) green += Near(pictures[0][y * 800 + x], kGreen, 16);
  EXPECT_EQ(green, 76 * 76);
  // ... through the water its edges move, and it is no longer a square.
  EXPECT_GT(Changed(pictures[0], pictures[1], 40, 40, 160, 160, 48), 100);
  // Calm water shows the other square whole where it was drawn.
  EXPECT_EQ(Changed(pictures[0], pictures[1], 662, 402, 738, 478, 24), 0);
}

}  // namespace
}  // namespace gfx::test
