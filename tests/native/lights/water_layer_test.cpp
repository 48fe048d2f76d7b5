// The water ring layer as the slide drives it, on the recording device.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/resource_manager.h"
#include "effect_description.h"
#include "effect_writer.h"
#include "gfx/recording/recording_device.h"
#include "test_screen.h"
#include "lights/glass_ball_light.h"
#include "lights/lake_light.h"
#include "lights/flame_light.h"
#include "lights/matrix_code_light.h"
#include "lights/water_ring_light.h"

namespace {

using gfx::RecordingDevice;

// A device that, when told to, has no memory left for render targets.
class TargetRefusingDevice : public RecordingDevice {
 public:
  TargetRefusingDevice() : RecordingDevice(1920, 1080) {}
  core::HResult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                              gfx::Format format, gfx::Pool pool, gfx::Ref<gfx::Texture>* texture) override {
    if (refuseTargets && (usage & gfx::Usage::RenderTarget)) return core::kErrOutOfVideoMemory;
    return RecordingDevice::CreateTexture(width, height, levels, usage, format, pool, texture);
  }
  bool refuseTargets = false;
};

class WaterLayerTest : public ::testing::Test {
 protected:
  // A picture of width x height pixels on the layer of a slide that has
  // just become current on a 1920 x 1080 screen.
  void Prepare(DS_2D_Light& layer, int width = 400, int height = 300) {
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

  gfx::Ref<TargetRefusingDevice> device = gfx::MakeRef<TargetRefusingDevice>();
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

// Without capture targets (the device had no memory for them) nothing can be
// composed off screen: the water lies where it always does, over the
// picture, and the objects and bars are drawn over it.
TEST_F(WaterLayerTest, WithoutCaptureTargetsTheWaterShowsThePictureInItsPlace) {
  device->refuseTargets = true;
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    DS_WaterRingLight layer;
    layer.waterMode.value = mode;
    Prepare(layer);
    const float fittedHalfWidth = WaterView().first;
    ASSERT_NEAR(fittedHalfWidth, 26.6667f, 1e-3f);

    // The slide's drawing steps, with one object that reads the picture.
    device->ClearLog();
    layer.BeginCapture();
    layer.DrawImage();
    EXPECT_EQ(WaterTexture(), pictureName) << "the picture through the water, first";
    EXPECT_NEAR(HalfSizes(layer.projection).first, fittedHalfWidth, 1e-3f) << "not stretched over the bars";
    layer.EndCapture(false);
    layer.DrawBorders();
    EXPECT_EQ(WaterTexture(), pictureName) << "and not drawn again over the objects";
    EXPECT_EQ(std::count_if(device->Log().begin(), device->Log().end(),
                            [](const std::string& l) { return l.rfind("DrawIndexedPrimitive", 0) == 0; }),
              1);
    EXPECT_EQ(std::count_if(device->Log().begin(), device->Log().end(),
                            [](const std::string& l) { return l.rfind("DrawPrimitive(TriangleStrip, 0, 2)", 0) == 0; }),
              4)
        << "the four bars";
    EXPECT_FALSE(layer.stretch);
    EXPECT_EQ(device->CurrentRenderTarget(), device->BackBuffer());
  }
}

// Every layer remakes the same things after a reset: the effects of the
// document hear of it, and the capture targets are there again.
TEST_F(WaterLayerTest, AResetRestoresTheDocumentsEffectsAndTheCaptureTargets) {
  DS_DocResManager manager;
  TestScreen scene{1920, 1080, device.Get(), &manager};
  std::ifstream in(std::string(GLIMMER_SOURCE_DIR) + "/tests/fixtures/gfx/brush_test.fxd");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  fxbuild::EffectDescription description;
  std::vector<std::uint8_t> data;
  std::string error;
  ASSERT_TRUE(fxbuild::ParseDescription(text, &description, &error) && fxbuild::BuildEffect(description, &data, &error))
      << error;
  gfx::Ref<gfx::Effect> effect;
  ASSERT_EQ(device->CreateEffect(data.data(), data.size(), &effect), core::kOk);
  manager.EffectCache[ResourceKey(u"ripple.fxo", 1)] = effect;
  const std::string name = RecordingDevice::NameOf(effect.Get());

  DS_2D_Light plain;
  DS_WaterRingLight water;
  DS_GlassBallLight ball;
  FakeLake2D lake;
  DS_FlameLight flame;
  DS_MatrixCodeLight matrix;
  const std::pair<DS_2D_Light*, const char*> layers[] = {{&plain, "plain layer"}, {&water, "water layer"},
                                                         {&ball, "glass ball"},   {&lake, "lake"},
                                                         {&flame, "flame"},       {&matrix, "matrix"}};
  for (const auto& [layer, what] : layers) {
    SCOPED_TRACE(what);
    Prepare(*layer);
    device->ClearLog();
    layer->ReleaseVolatileResources();
    layer->RecreateVolatileResources();
    std::vector<std::string> effectCalls;
    for (const std::string& line : device->Log())
      if (line.rfind(name + ".On", 0) == 0) effectCalls.push_back(line);
    EXPECT_EQ(effectCalls, (std::vector<std::string>{name + ".OnLostDevice()", name + ".OnResetDevice()"}));
    layer->BeginCapture();
    EXPECT_NE(device->CurrentRenderTarget(), device->BackBuffer());
    layer->EndCapture(false);
  }
}

}  // namespace
