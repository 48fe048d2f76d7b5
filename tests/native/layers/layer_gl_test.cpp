// The 2D layer on the OpenGL device: the fade over the slide darkens in
// proportion to its alpha, whatever the layer drew before it.
#include "../../common/fade_cases.h"
#include "gfx/gl_fixture.h"
#include "layers/layer_2d.h"
#include "layers/quad_mesh.h"
#include "test_screen.h"

namespace gfx::gl::test {
namespace {

using LayerGlTest = GlTest;

TEST_F(LayerGlTest, FadeDarkensByItsAlphaAloneAfterWhateverWasDrawn) {
  TestScreen screen{kSize, kSize, device.Get()};
  DS_2D_Light layer;
  layer.CreateDeviceResources();
  layer.Layout(1, 1);
  layer.RecreateVolatileResources();
  layer.Layout(kSize, kSize);
  DS_IndexedMesh<DX_V::PCT> sprites;
  ASSERT_TRUE(gfx::test::MakeOneSpriteBatch(sprites, 8));
  const auto white = MakeTexture<std::uint32_t>(4, 4, Format::A8R8G8B8, [](auto, auto) { return 0xFFFFFFFFu; });
  DS_SimpleMesh<DX_V::RhwC> fade;
  layers::FillColourQuad(fade, 0x00000000u, layers::FullScreenSpec());

  for (const auto& c : gfx::test::kFadeCases) {
    if (c.sprites_before) layer.DrawSpriteBatch(sprites, white.Get(), nullptr, false);
    device->Clear(ClearFlags::Target, 0xFFFFFFFFu, 1.0f, 0);
    layers::SetQuadAlphas(fade, c.darkness, c.darkness, c.darkness, c.darkness);
    layer.DrawFadeQuad(fade);
    const int level = c.Level();
    ExpectPixel(kSize / 2, kSize / 2, {level, level, level, -1}, 2, c.what);
  }
}

}  // namespace
}  // namespace gfx::gl::test
