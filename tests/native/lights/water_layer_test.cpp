// The water ring layer as the slide drives it, on the recording device.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gfx/recording/recording_device.h"
#include "test_screen.h"
#include "lights/water_ring_light.h"

namespace {

using gfx::RecordingDevice;

class WaterLayerTest : public ::testing::Test {
 protected:
  // A picture of width x height pixels on the layer of a slide that has
  // just become current on a 1920 x 1080 screen.
  void Prepare(DS_WaterRingLight& layer, int width = 400, int height = 300) {
    gfx::Ref<gfx::Texture> picture;
    ASSERT_EQ(device->CreateTexture(width, height, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &picture),
              core::kOk);
    pictureName = RecordingDevice::NameOf(picture.Get());
    layer.CreateDeviceResources();
    layer.SetImage(picture, width, height, static_cast<float>(height) / width);
    layer.Layout(1, 1);
    layer.RecreateVolatileResources();
    layer.Layout(1920, 1080);
  }

  // The texture on stage 0 when the water was drawn, "" when it was not.
  std::string WaterTexture() const {
    std::string texture;
    std::string result;
    for (const std::string& line : device->Log()) {
      if (line.rfind("SetTexture(0, ", 0) == 0) texture = line.substr(14, line.size() - 15);
      if (line.rfind("DrawIndexedPrimitive(TriangleStrip", 0) == 0) result = texture;
    }
    return result;
  }

  // Half width and half height of an orthographic projection (by default
  // the device's).
  std::pair<float, float> WaterView() const { return HalfSizes(device->TransformValue(gfx::TransformState::Projection)); }
  static std::pair<float, float> HalfSizes(const core::Matrix& p) { return {1.0f / p(0, 0), 1.0f / p(1, 1)}; }

  gfx::Ref<RecordingDevice> device = gfx::MakeRef<RecordingDevice>(1920, 1080);
  TestScreen screen{1920, 1080, device.Get()};
  std::string pictureName;
};

TEST_F(WaterLayerTest, WaterLiesWhereThePictureWouldWithBarsOrStretched) {
  const struct {
    int pictureWidth, pictureHeight, width, height;
    bool stretched;
    float halfWidth, halfHeight;
  } cases[] = {
      {400, 300, 1920, 1080, false, 26.6667f, 15},  // pillar-boxed: room at the sides
      {400, 300, 1024, 768, false, 20, 15},         // the same proportions: no room
      {640, 360, 1024, 768, false, 26.6667f, 20},   // letter-boxed: room above and below
      {400, 300, 1920, 1080, true, 20, 15},         // stretched: the surface fills the screen
      {640, 360, 1024, 768, true, 26.6667f, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pictureWidth << "x" << c.pictureHeight << " on " << c.width << "x"
                                    << c.height << (c.stretched ? " stretched" : ""));
    DS_WaterRingLight layer;
    Prepare(layer, c.pictureWidth, c.pictureHeight);
    layer.SetStretch(c.stretched);
    layer.Layout(c.width, c.height);
    const auto [w, h] = WaterView();
    EXPECT_NEAR(w, c.halfWidth, 1e-3f);
    EXPECT_NEAR(h, c.halfHeight, 1e-3f);
    EXPECT_EQ(layer.stretch, c.stretched);
    // The water's projection is what the water draws with.
    layer.DrawWater(nullptr);
    EXPECT_EQ(device->TransformValue(gfx::TransformState::Projection).m[0][0],
              layer.LaidOut().camera.projection.m[0][0]);  // the layer camera is back afterwards
  }

  // A layout of no size changes nothing.
  DS_WaterRingLight layer;
  Prepare(layer);
  layer.Layout(0, 768);
  EXPECT_NEAR(WaterView().first, 26.6667f, 1e-3f);
}

TEST_F(WaterLayerTest, ModeOneShowsTheComposedSlideThroughTheWater) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    DS_WaterRingLight layer;
    layer.waterMode.value = mode;
    Prepare(layer);
    EXPECT_EQ(layer.UsesBackgroundCopy(), mode == 1);

    // The slide's drawing steps.
    device->ClearLog();
    if (layer.UsesBackgroundCopy()) layer.BeginCapture();
    layer.DrawImage();
    const bool drewWaterFirst = !WaterTexture().empty();
    layer.DrawBorders();
    if (mode == 1) {
      // The picture went into the capture target, and the capture, with
      // whatever the objects drew into it, through the water.
      EXPECT_FALSE(drewWaterFirst);
      EXPECT_NE(WaterTexture(), "");
      EXPECT_NE(WaterTexture(), pictureName);
      EXPECT_EQ(device->CurrentRenderTarget(), device->BackBuffer());
    } else {
      EXPECT_TRUE(drewWaterFirst);
      EXPECT_EQ(WaterTexture(), pictureName);
    }
  }
}

// A brush that reads the picture makes the slide capture even without the
// water over the composed slide: the capture is filled by the water, and the
// stretch setting is back afterwards.
TEST_F(WaterLayerTest, CaptureForABrushFillsTheTargetWithWater) {
  for (bool stretched : {false, true}) {
    SCOPED_TRACE(stretched);
    DS_WaterRingLight layer;
    Prepare(layer);
    layer.SetStretch(stretched);
    layer.BeginCapture();
    EXPECT_TRUE(layer.stretch);
    EXPECT_NEAR(HalfSizes(layer.projection).first, 20.0f, 1e-3f);
    layer.EndCapture(false);
    EXPECT_EQ(layer.stretch, stretched);
    EXPECT_NEAR(HalfSizes(layer.projection).first, stretched ? 20.0f : 26.6667f, 1e-3f);
  }
}

TEST_F(WaterLayerTest, DeviceResetRebuildsTheSurface) {
  DS_WaterRingLight layer;
  Prepare(layer);
  ASSERT_TRUE(layer.surface.VertexBuffer());
  for (int i = 0; i < 5; ++i) layer.Move(0.1f * i);
  layer.ReleaseVolatileResources();
  EXPECT_FALSE(layer.surface.VertexBuffer());
  EXPECT_FALSE(layer.surface.IndexBuffer());

  layer.RecreateVolatileResources();
  ASSERT_TRUE(layer.surface.VertexBuffer());
  ASSERT_TRUE(layer.surface.IndexBuffer());
  // A fresh grid with one new stone.
  const auto h = layer.surface.Heights();
  EXPECT_TRUE(std::all_of(h.begin(), h.end(), [](float x) { return x == 0.0f; }));
  const auto v = layer.surface.Velocities();
  EXPECT_EQ(std::count_if(v.begin(), v.end(), [](float x) { return x != 0.0f; }), 9);
  // Lit, with the specular glints, and refracted coordinates beyond the
  // picture fold back into it.
  EXPECT_EQ(device->RenderStateValue(gfx::RenderState::Lighting), gfx::kTrue);
  EXPECT_EQ(device->RenderStateValue(gfx::RenderState::SpecularEnable), gfx::kTrue);
  EXPECT_EQ(device->SamplerStateValue(0, gfx::SamplerState::AddressU), 2u);
  EXPECT_EQ(device->SamplerStateValue(0, gfx::SamplerState::AddressV), 2u);
}

}  // namespace
