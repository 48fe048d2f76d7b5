// The 2D layer on the recording device: where the picture and the bars go,
// what the camera maps, the capture targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "document/resource_manager.h"
#include "layers/layer_fixture.h"

namespace {

using gfx::RecordingDevice;

// Lays out, draws and captures a 2D picture layer, then checks the result through its vertices,
// its matrices and the call log of the recording device. The fixture installs a device and screen
// as the current scene, and its Layer() helper creates the device resources before it sets a
// picture. Layout then turns an area size into the placement, the four bars, the camera and the
// mapping. The capture tests also need RecreateVolatileResources, which makes the two render
// targets that a capture switches between. Tests that compare log entries clear the log first, so
// that setup calls are not counted.
struct Rect {
  float left, top, right, bottom;
};

// Vertex 1 is the left top corner and vertex 2 the right bottom one, so these two give the whole
// rectangle. A failed lock returns -1 on all sides, which matches no expected bar and so fails the
// comparison.
Rect BarRect(DS_SimpleMesh<DX_V::RhwC>& bar) {
  DX_V::RhwC* v = bar.Lock();
  if (!v) return {-1, -1, -1, -1};
  const Rect r{v[1].x, v[1].y, v[2].x, v[2].y};
  bar.Unlock();
  return r;
}

void ExpectRect(const Rect& got, const Rect& want, const char* what) {
  EXPECT_FLOAT_EQ(got.left, want.left) << what;
  EXPECT_FLOAT_EQ(got.top, want.top) << what;
  EXPECT_FLOAT_EQ(got.right, want.right) << what;
  EXPECT_FLOAT_EQ(got.bottom, want.bottom) << what;
}

TEST_F(LayerTest, LayoutPlacesThePictureBarsCameraAndMapping) {
  struct Case {
    const char* what;
    int iw, ih;
    std::uint32_t bw, bh;
    int aw, ah;
    bool stretch;
    Rect placement;  // back-buffer pixels
    // Left, right, top, bottom. A bar with a margin to cover reaches one pixel further: the margin
    // of 240 gives 0..241 and 1680..1921. Without a margin the extra pixel is dropped and the bar
    // has no thickness. Its length is the picture's size counted from 0, as in 0..1440.
    Rect bars[4];
  } cases[] = {
      {"4:3 on 16:9: bars left and right", 1024, 768, 1920, 1080, 1920, 1080, false,
       {240, 0, 1680, 1080},
       {{0, 0, 241, 1080}, {1680, 0, 1921, 1080}, {0, 0, 1440, 0}, {0, 1080, 1440, 1080}}},
      {"16:9 on 4:3: bars top and bottom", 1920, 1080, 1024, 768, 1024, 768, false,
       {0, 96, 1024, 672},
       {{0, 0, 0, 576}, {1024, 0, 1024, 576}, {0, 0, 1024, 97}, {0, 672, 1024, 769}}},
      {"equal aspect: no bars of any size", 1280, 720, 1920, 1080, 1920, 1080, false,
       {0, 0, 1920, 1080},
       {{0, 0, 0, 1080}, {1920, 0, 1920, 1080}, {0, 0, 1920, 0}, {0, 1080, 1920, 1080}}},
      {"stretched: the whole back buffer", 1024, 768, 1920, 1080, 1920, 1080, true,
       {0, 0, 1920, 1080},
       {{0, 0, 0, 1080}, {1920, 0, 1920, 1080}, {0, 0, 1920, 0}, {0, 1080, 1920, 1080}}},
      {"right after loading: a 1 x 1 area, where 4:3 is letter-boxed", 1024, 768, 1920, 1080, 1, 1, false,
       {0, 135, 1920, 945},
       {{0, 0, 0, 810}, {1920, 0, 1920, 810}, {0, 0, 1920, 136}, {0, 945, 1920, 1081}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseScreen(c.bw, c.bh);
    auto layer = Layer(c.iw, c.ih);
    // Set before Layout, so that the one layout below already takes it into account.
    layer->stretch = c.stretch;
    const core::ScreenPlacement laid_out = layer->Layout(c.aw, c.ah);
    const core::QuadSpec& p = layer->Placement();
    ExpectRect({p.Left(), p.Top(), p.Right(), p.Bottom()}, c.placement, "placement");
    for (int i = 0; i < 4; ++i) ExpectRect(BarRect(layer->Bar(i)), c.bars[i], ("bar " + std::to_string(i + 1)).c_str());

    // The camera maps the picture's corners onto the placement, in area
    // units.
    const core::LayerCamera& camera = laid_out.camera;
    // Factors from area units to back-buffer pixels. For the 1 x 1 area they are 1920 and 1080: a
    // 4:3 picture is 0.75 high there, its top margin is 0.125, and 0.125 * 1080 gives the expected
    // 135.
    const float sx = float(c.bw) / float(c.aw), sy = float(c.bh) / float(c.ah);
    const core::Vec3 top_left = core::TransformCoord({0, 0, 0}, camera.imageWorld);
    const core::Vec3 bottom_right = core::TransformCoord({float(c.iw), float(c.ih), 0}, camera.imageWorld);
    EXPECT_NEAR(top_left.x * sx, c.placement.left, 0.01f);
    EXPECT_NEAR(top_left.y * sy, c.placement.top, 0.01f);
    EXPECT_NEAR(bottom_right.x * sx, c.placement.right, 0.01f);
    EXPECT_NEAR(bottom_right.y * sy, c.placement.bottom, 0.01f);
    // The projection maps the area onto the viewport, y down.
    const core::Vec3 corner = core::TransformCoord({float(c.aw), float(c.ah), 0}, camera.view * camera.projection);
    // The far corner of the area lands at the right bottom of clip space, (1, -1), whatever units
    // the area is measured in.
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, -1.0f, 1e-5f);
    // The picture's scale stays out of the device's world transform. In the first case imageWorld
    // scales by 1440 / 1024 = 1.40625 while this value is still 1.
    EXPECT_EQ(device_->TransformValue(gfx::TransformState::World)(0, 0), 1.0f);

    // The mapping reports the fitted placement, stretched or not.
    const core::ScreenMapping& m = laid_out.mapping;
    EXPECT_EQ(m.scaleX, sx);
    EXPECT_EQ(m.scaleY, sy);
    EXPECT_EQ(m.imageWidth, c.iw);
    EXPECT_EQ(m.imageHeight, c.ih);
    // Fits in area units first and scales to pixels afterwards. In the stretched case this gives a
    // left edge of 240, although the layer's own placement starts at 0.
    const core::QuadSpec fitted =
        layers::ScaleSpecToBackBuffer(layers::FitSpec(float(c.iw), float(c.ih), float(c.aw), float(c.ah)), float(c.aw), float(c.ah));
    EXPECT_FLOAT_EQ(m.imageQuad.Left(), fitted.Left());
    EXPECT_FLOAT_EQ(m.imageQuad.Top(), fitted.Top());
  }
}

// Without stretch four bars are drawn, even though the top and bottom ones have no height for a
// 4:3 picture on 16:9. With stretch DrawBorders must not touch the device, so not even a state
// change may be logged.
TEST_F(LayerTest, StretchedLayerDrawsNoBars) {
  auto layer = Layer(1024, 768);
  layer->Layout(1920, 1080);
  device_->ClearLog();
  layer->DrawBorders();
  EXPECT_EQ(std::count_if(device_->Log().begin(), device_->Log().end(),
                          [](const std::string& l) { return l.rfind("DrawPrimitive", 0) == 0; }),
            4);
  // The bars carry a colour but no texture coordinates. Stage 0 must select the texture again
  // afterwards, or the next textured draw would inherit the bars' setting.
  EXPECT_EQ(device_->StageStateValue(0, gfx::TextureStageState::ColorArg1), gfx::TextureArg::Texture);
  layer->SetStretch(true);
  device_->ClearLog();
  layer->DrawBorders();
  EXPECT_TRUE(device_->Log().empty());
}

TEST_F(LayerTest, PictureComesFromTheLinksImageSet) {
  DS_DocResManager manager;
  // Copied from the current scene, so the fixture's device and screen stay in use and just the
  // resources are replaced.
  core::SceneContext context = core::CurrentScene();
  context.resources = &manager;
  const core::ScopedSceneContext scene(context);
  const ResourceKey forest(u"C:\\pics\\forest.png", 7);
  TextureRef picture;
  picture.texture = Picture(1024, 1024);  // the image was 1000 x 750
  picture.width = 1000, picture.height = 750, picture.aspect = 0.75f;
  manager.ImageSets[forest].Add(picture);

  DS_2D_Light layer;
  // The key is written before CreateDeviceResources, which looks it up in the manager's image sets
  // and takes over the texture with its size.
  layer.image.key = forest;
  layer.CreateDeviceResources();
  EXPECT_EQ(layer.ImageQuad().texture, picture.texture);
  EXPECT_EQ(layer.ImageWidth(), 1000);
  EXPECT_EQ(layer.ImageHeight(), 750);
  DX_V::PT* v = layer.ImageQuad().Lock();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0].y, 750.0f);  // picture pixels, vertex 0 at the bottom left
  EXPECT_EQ(v[2].x, 1000.0f);
  // The quad is 1000 wide although the texture has 1024 texels, yet u runs to 1: the picture fills
  // the whole texture, so its size must come from the TextureRef.
  EXPECT_EQ(v[2].u, 1.0f);
  EXPECT_EQ(v[1].v, 0.0f);
  layer.ImageQuad().Unlock();

  // A link that resolves to no texture leaves the layer without a picture,
  // laid out again for the same area.
  layer.Layout(1920, 1080);
  // SetKey resolves the new link at once; no further CreateDeviceResources or Layout call is
  // needed.
  layer.image.SetKey(ResourceKey(u"C:\\pics\\missing.png", 8));
  EXPECT_FALSE(layer.ImageQuad().texture);
  EXPECT_EQ(layer.ImageWidth(), 0);
  EXPECT_EQ(layer.layoutWidth, 1920);
  EXPECT_EQ(layer.LaidOut().mapping.imageWidth, 0);
}

TEST_F(LayerTest, DrawImageDrawsThePictureOrBlackWithoutOne) {
  auto layer = Layer(1024, 768);
  layer->Layout(1920, 1080);
  device_->ClearLog();
  layer->DrawImage();
  EXPECT_EQ(Name(device_->TextureOn(0)), "tex1");
  EXPECT_EQ(device_->Log().back(), "DrawPrimitive(TriangleStrip, 0, 2)");
  // XYZ rather than XYZRHW: the picture passes through the camera's transforms, whereas the bars
  // are given in screen pixels.
  EXPECT_EQ(device_->CurrentFvf(), gfx::Fvf::XYZ | gfx::Fvf::Tex1);

  // No picture (an image set without textures): the layer clears to black,
  // its bars and the fade still work.
  DS_2D_Light empty;
  empty.CreateDeviceResources();
  // A 1 x 1 layout followed by the real size must also work when there is no picture size to
  // divide by.
  empty.Layout(1, 1);
  empty.Layout(1920, 1080);
  device_->ClearLog();
  empty.DrawImage();
  empty.DrawBorders();
  ASSERT_FALSE(device_->Log().empty());
  EXPECT_EQ(device_->Log().front(), "Clear(Target, 0xFF000000, 1, 0)");
  EXPECT_EQ(empty.LaidOut().mapping.imageWidth, 0);
}

// BeginCapture binds the first target, SwapCaptureTargets hands it out and binds the second, and
// EndCapture hands out the second and puts back the back buffer with its depth buffer.
TEST_F(LayerTest, CaptureRoundTripSwapsAndRestoresTheTargets) {
  auto layer = Layer(1024, 768);
  layer->Layout(1920, 1080);
  layer->RecreateVolatileResources();
  gfx::Surface* back = device_->CurrentRenderTarget();
  layer->BeginCapture();
  EXPECT_NE(device_->CurrentRenderTarget(), back);
  EXPECT_EQ(device_->CurrentDepthStencil(), nullptr);
  // While capturing the picture fills the whole target.
  const core::Vec3 corner =
      core::TransformCoord({1024, 768, 0}, layer->LaidOut().camera.imageWorld);
  // The right bottom corner of the picture reaches 1920 here; the fitted camera would put it at
  // 1680.
  EXPECT_NEAR(corner.x, 1920, 0.01f);
  EXPECT_NEAR(corner.y, 1080, 0.01f);
  // Kept to show that the texture returned by the swap is the one that was being drawn into.
  const std::string first_name = Name(device_->CurrentRenderTarget());
  device_->ClearLog();
  gfx::Ref<gfx::Texture> finished = layer->SwapCaptureTargets();
  EXPECT_NE(Name(device_->CurrentRenderTarget()), first_name);
  // The newly bound target starts out black, so nothing from an earlier slide shows through.
  EXPECT_EQ(device_->Log().back(), "Clear(Target, 0xFF000000, 1, 0)");
  gfx::Ref<gfx::Surface> finished_surface;
  ASSERT_TRUE(finished);
  finished->GetSurfaceLevel(0, &finished_surface);
  EXPECT_EQ(Name(finished_surface.Get()), first_name);

  gfx::Ref<gfx::Texture> composed = layer->EndCapture(true);
  EXPECT_EQ(device_->CurrentRenderTarget(), back);
  EXPECT_NE(device_->CurrentDepthStencil(), nullptr);
  EXPECT_EQ(device_->Log().back(), "Clear(Target|ZBuffer, 0xFF000000, 1, 0)");
  EXPECT_NE(composed, finished);
  // The camera is the fitted one again.
  EXPECT_NEAR(core::TransformCoord({0, 0, 0}, layer->LaidOut().camera.imageWorld).x, 240, 0.01f);
}

TEST_F(LayerTest, VolatileResourcesFollowADeviceReset) {
  auto layer = Layer(1024, 768);
  layer->RecreateVolatileResources();
  // Counts the render targets created since the log was last cleared. Their size is that of the
  // back buffer, not of the 1024 x 768 picture.
  const auto targets = [&] {
    return std::count_if(device_->Log().begin(), device_->Log().end(), [](const std::string& l) {
      return l.find("CreateTexture(1920, 1080, 1, RenderTarget") == 0;
    });
  };
  EXPECT_EQ(targets(), 2);
  EXPECT_EQ(device_->StageStateValue(1, gfx::TextureStageState::ColorOp), 1u);  // disabled
  EXPECT_EQ(device_->StageStateValue(0, gfx::TextureStageState::ColorOp), 2u);  // the texture alone
  // Any texture will do here; the point is that releasing the volatile resources drops the layer's
  // reference to it.
  layer->SetBackgroundCopy(layer->ImageQuad().texture);
  layer->ReleaseVolatileResources();
  EXPECT_FALSE(layer->BackgroundCopyTexture());
  // Without targets a capture leaves drawing where it is.
  gfx::Surface* back = device_->CurrentRenderTarget();
  layer->BeginCapture();
  EXPECT_EQ(device_->CurrentRenderTarget(), back);
  EXPECT_FALSE(layer->EndCapture(false));
  // Without this the two creations from the start of the test would be counted again and the total
  // would be 4.
  device_->ClearLog();
  layer->RecreateVolatileResources();
  EXPECT_EQ(targets(), 2);
}

}  // namespace
