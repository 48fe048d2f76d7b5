// The 2D layer draws with real Direct3D 9 into a 1920 x 1080 back buffer:
// the picture fitted with black bars or stretched over the screen, the fade
// quad, and a capture target that comes back as a texture.
#include "d3d9_fixture.h"
#include "core/scene_context.h"
#include "layers/layer_2d.h"
#include "layers/quad_mesh.h"

namespace gfx::test {
namespace {

constexpr std::uint32_t kGrey = 0xFF808080;
constexpr Rgb kRed{0xFF, 0, 0}, kBlue{0, 0, 0xFF}, kBlack{0, 0, 0};

class LayerDrawTest : public D3D9Test {
 protected:
  LayerDrawTest() {
    back_buffer_width = 1920;
    back_buffer_height = 1080;
  }

  // A 4:3 picture, red on its left half and blue on its right half, as the
  // layer of a slide that has just become current.
  void PrepareLayer(DS_2D_Light& layer) {
    const auto picture = MakeTexture(400, 300, [](std::uint32_t x, std::uint32_t) {
      return x < 200 ? 0xFFFF0000u : 0xFF0000FFu;
    });
    layer.CreateDeviceResources();
    layer.SetImage(picture, 400, 300, 0.75f);
    layer.Layout(1, 1);
    layer.RecreateVolatileResources();
    layer.Layout(1920, 1080);
  }
};

TEST_F(LayerDrawTest, PictureIsFittedWithBarsOrStretched) {
  core::UnitScreen screen{.backBufferWidth = 1920, .backBufferHeight = 1080};
  const core::ScopedSceneContext scene({.device = device.Get(), .screen = &screen});
  DS_2D_Light layer;
  PrepareLayer(layer);

  // 4:3 in 16:9: 1440 wide from x = 240, bars over the margins.
  device->Clear(ClearFlags::Target, kGrey, 1.0f, 0);
  layer.DrawImage();
  layer.DrawBorders();
  ExpectPixel(100, 540, kBlack, 2, "left bar");
  ExpectPixel(1820, 540, kBlack, 2, "right bar");
  ExpectPixel(250, 10, kRed, 8, "picture's left edge");
  ExpectPixel(900, 1070, kRed, 8, "left half");
  ExpectPixel(1000, 540, kBlue, 8, "right half");
  ExpectPixel(1670, 10, kBlue, 8, "picture's right edge");

  // Stretched: the picture reaches both sides, no bars.
  layer.SetStretch(true);
  device->Clear(ClearFlags::Target, kGrey, 1.0f, 0);
  layer.DrawImage();
  layer.DrawBorders();
  ExpectPixel(5, 540, kRed, 8, "left edge");
  ExpectPixel(1914, 540, kBlue, 8, "right edge");
  ExpectPixel(940, 540, kRed, 8, "left of the middle");
  ExpectPixel(980, 540, kBlue, 8, "right of the middle");
}

TEST_F(LayerDrawTest, CaptureRoundTripComesBackAsATexture) {
  core::UnitScreen screen{.backBufferWidth = 1920, .backBufferHeight = 1080};
  const core::ScopedSceneContext scene({.device = device.Get(), .screen = &screen});
  DS_2D_Light layer;
  PrepareLayer(layer);
  layer.BeginCapture();
  layer.DrawImage();  // fills the whole capture target
  Ref<Texture> composed = layer.EndCapture(true);
  ASSERT_TRUE(composed);
  ExpectPixel(960, 540, kBlack, 1, "the back buffer cleared by the end of the capture");

  DS_TexturedMesh<DX_V::RhwCT> overlay;
  layers::FillTexturedQuad(overlay, composed.Get(), layers::FullScreenSpec());
  layer.DrawOverlayQuad(overlay);
  ExpectPixel(5, 540, kRed, 8, "left edge of the captured picture");
  ExpectPixel(940, 540, kRed, 8, "left of the middle");
  ExpectPixel(980, 540, kBlue, 8, "right of the middle");
  ExpectPixel(1914, 540, kBlue, 8, "right edge");
}

}  // namespace
}  // namespace gfx::test
