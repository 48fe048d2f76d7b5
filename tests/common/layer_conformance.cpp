// The 2D layer's drawing cases both devices run: what the layer leaves on
// the device for the next thing it draws must not change that next thing.
#include <cstring>

#include "core/scene_context.h"
#include "core/unit_screen.h"
#include "device_conformance.h"
#include "layers/layer_2d.h"
#include "layers/quad_mesh.h"
#include "layers/quads.h"

namespace gfx::test::conformance {
namespace {

// One square sprite of side pixels at the area's top left, half transparent
// white vertices, as a sprite family's runtime array holds it.
void MakeOneSpriteBatch(Device& device, DS_IndexedMesh<DX_V::PCT>& batch, float side) {
  ASSERT_TRUE(batch.CreateBuffer(4));
  DX_V::PCT* v = batch.Lock();
  ASSERT_TRUE(v);
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) v[i] = {uv[i][0] * side, uv[i][1] * side, 0, 0x80FFFFFFu, uv[i][0], uv[i][1]};
  batch.Unlock();
  ASSERT_EQ(device.CreateIndexBuffer(12, Usage::WriteOnly, Format::Index16, Pool::Managed, &batch.indexBuffer),
            core::kOk);
  void* data = nullptr;
  ASSERT_EQ(batch.indexBuffer->Lock(0, 0, &data, 0), core::kOk);
  const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(data, indices, sizeof indices);
  batch.indexBuffer->Unlock();
  batch.triangleCount = 2;
}

// The fade over the slide darkens white in proportion to its alpha alone,
// also after a sprite batch has left stage 0 modulating.
TEST_F(DeviceConformance, FadeDarkensByItsAlphaAloneAfterWhateverWasDrawn) {
  core::UnitScreen screen{.backBufferWidth = kSize, .backBufferHeight = kSize};
  const core::ScopedSceneContext scene({.device = device.Get(), .screen = &screen});
  DS_2D_Light layer;
  layer.CreateDeviceResources();
  layer.Layout(1, 1);
  layer.RecreateVolatileResources();
  layer.Layout(kSize, kSize);
  DS_IndexedMesh<DX_V::PCT> sprites;
  MakeOneSpriteBatch(*device, sprites, 8);
  const auto white = Argb(4, 4, [](auto, auto) { return 0xFFFFFFFFu; });
  DS_SimpleMesh<DX_V::RhwC> fade;
  layers::FillColourQuad(fade, 0x00000000u, layers::FullScreenSpec());

  const struct {
    const char* what;
    bool sprites_before;
    float darkness;
  } cases[] = {
      {"half way, nothing before", false, 0.5f},
      {"half way after a sprite batch", true, 0.5f},
      {"a quarter after a sprite batch", true, 0.25f},
      {"three quarters after a sprite batch", true, 0.75f},
  };
  for (const auto& c : cases) {
    if (c.sprites_before) layer.DrawSpriteBatch(sprites, white.Get(), nullptr, false);
    device->Clear(ClearFlags::Target, 0xFFFFFFFFu, 1.0f, 0);
    layers::SetQuadAlphas(fade, c.darkness, c.darkness, c.darkness, c.darkness);
    layer.DrawFadeQuad(fade);
    const int level = 255 - static_cast<int>(c.darkness * 255);
    ExpectPixel(1, 1, {level, level, level}, 2, c.what);
    ExpectPixel(kSize - 2, kSize - 2, {level, level, level}, 2, std::string(c.what) + ", the opposite corner");
  }
}

}  // namespace
}  // namespace gfx::test::conformance
