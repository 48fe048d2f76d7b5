// The glass ball and the lake: their settings, generated textures and
// placement, and what they leave on the recording device.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "document/resource_manager.h"
#include "gfx/recording/recording_device.h"
#include "lights/glass_ball_light.h"
#include "lights/lake_light.h"
#include "test_screen.h"

namespace {

using gfx::RecordingDevice;

// Sets up the lake and glass ball layers and checks their settings, generated texels, vertices,
// clocks and device calls. The fixture makes a device, a manager and a current scene, then offers
// two ways to prepare a layer. Prepare follows a slide becoming current: device resources,
// picture, a 1 x 1 layout, volatile resources and the full layout. PrepareLake stops earlier and
// calls the two steps that build the reflection and place the water, so geometry can be read in
// picture pixels. Settings are assigned before either helper runs, because placement reads them.
class BumpLayerTest : public ::testing::Test {
 protected:
  // The layer of a slide that has just become current, with a picture of
  // width x height (none when either is 0).
  void Prepare(DS_2D_Light& layer, int width, int height) {
    layer.CreateDeviceResources();
    if (width > 0 && height > 0) {
      gfx::Ref<gfx::Texture> picture;
      ASSERT_EQ(device->CreateTexture(width, height, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &picture),
                core::kOk);
      layer.SetImage(picture, width, height, static_cast<float>(height) / width);
    }
    // The small layout comes before the volatile resources and the full one after them, so a layer
    // has to cope with being placed before its render targets exist.
    layer.Layout(1, 1);
    layer.RecreateVolatileResources();
    layer.Layout(1920, 1080);
  }
  void PrepareLake(FakeLake2D& lake, int width = 400, int height = 800) {
    lake.CreateDeviceResources();
    gfx::Ref<gfx::Texture> picture;
    if (width > 0 && height > 0)
      device->CreateTexture(width, height, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &picture);
    // Without a picture a null texture goes in with aspect 1, which avoids dividing by a width of
    // 0.
    lake.SetImage(picture, width, height, height > 0 && width > 0 ? float(height) / float(width) : 1.0f);
    lake.BuildReflectionTexture();
    lake.PlaceWater();
  }
  template <typename V>
  static std::vector<V> Vertices(DS_SimpleMesh<V>& mesh) {
    // Copies the vertices out so that the mesh is unlocked again before a test looks at them. A
    // failed lock gives an empty list.
    std::vector<V> out;
    if (V* v = mesh.Lock()) {
      out.assign(v, v + mesh.vertexCount);
      mesh.Unlock();
    }
    return out;
  }

  gfx::Ref<RecordingDevice> device = gfx::MakeRef<RecordingDevice>(1920, 1080);
  DS_DocResManager manager;
  // Comes after the device and manager it points to, so it is torn down before them.
  TestScreen scene{1920, 1080, device.Get(), &manager};
};

// --- the lake -------------------------------------------------------------------

TEST_F(BumpLayerTest, WaterMirrorsTheBandAboveTheWaterLine) {
  // x is the share of the picture that is water. At 0.375 the line is at 800 * (1 - 0.375) = 500.
  // There v is 1 - x = 0.625, and at the bottom edge 1 - 2x = 0.25, so v runs backwards and the
  // image is upside down.
  const struct {
    float x;
    float line, topV, bottomV;
  } cases[] = {
      {0.375f, 500, 0.625f, 0.25f},  // default: the lowest 37.5 % mirror 25 % .. 62.5 %
      {0.5f, 400, 0.5f, 0.0f},       // setting 0: the lower half mirrors the upper half
      {0.0f, 800, 1.0f, 1.0f},       // no water
  };
  for (const auto& c : cases) {
    const core::QuadSpec s = lake::SplitAtWaterLine(core::QuadSpec::Rectangle(0, 0, 400, 800), c.x);
    // Vertices 1 and 3 are the upper edge, which moves to the water line; 0 and 2 stay at the
    // bottom of the picture.
    for (int i : {1, 3}) {
      EXPECT_FLOAT_EQ(s.vertex[i].y, c.line) << c.x;
      EXPECT_FLOAT_EQ(s.vertex[i].v, c.topV) << c.x;
    }
    for (int i : {0, 2}) {
      EXPECT_FLOAT_EQ(s.vertex[i].y, 800) << c.x;
      EXPECT_FLOAT_EQ(s.vertex[i].v, c.bottomV) << c.x;
    }
    EXPECT_FLOAT_EQ(s.vertex[0].x, 0);
    EXPECT_FLOAT_EQ(s.vertex[2].x, 400);
  }
}

TEST_F(BumpLayerTest, LakeSettingsStayWithinSoundValues) {
  const struct {
    std::uint32_t waterLine;
    std::int32_t detail;
    float fraction;
    std::uint32_t side;
  } cases[] = {
      {25, 1, 0.375f, 256}, {0, 0, 0.5f, 128}, {100, 4, 0.0f, 2048},
      {150, 5, 0.0f, 2048},  // 128 << 5 would be 4096 square
      {99, -1, 0.005f, 128}, {4000000000u, 1000, 0.0f, 2048},
  };
  for (const auto& c : cases) {
    FakeLake2D lake;
    lake.waterLine.SetValue(c.waterLine);
    lake.reflectionDetail.value = c.detail;
    // The fraction is (100 - setting) / 200: 25 gives 0.375 and 99 gives 0.005. Settings above 100
    // count as 100; subtracting them unsigned would wrap to a huge value.
    EXPECT_NEAR(lake.WaterFraction(), c.fraction, 1e-6f) << c.waterLine;
    // The side is 128 shifted left by the detail, which is held to 0..4: -1 gives 128 and 1000
    // gives 2048.
    EXPECT_EQ(lake.ReflectionSize(), c.side) << c.detail;
  }
  // In the first row the water height 300 is 0.375 of 800. The rows with no water or no picture
  // height must still return the band unchanged instead of dividing by zero.
  const struct {
    std::uint32_t band;
    float water, height, x;
    int want;
  } bands[] = {
      {7, 300, 800, 0.375f, 7}, {7, 400, 800, 0.5f, 7}, {7, 0, 800, 0.0f, 7}, {7, 0, 0, 0.375f, 7}, {0, 300, 800, 0.375f, 0},
  };
  for (const auto& b : bands) EXPECT_EQ(lake::ShoreBand(b.band, b.water, b.height, b.x), b.want) << b.x;
}

TEST_F(BumpLayerTest, TintAndBandTakeTheLakeColourAndFadeTowardsTheShore) {
  FakeLake2D lake;
  PrepareLake(lake);
  // The top byte is 0: the colour carries no alpha of its own, and the corners supply it.
  EXPECT_EQ(lake.LakeColourArgb(), 0x00008040u);
  const auto tint = Vertices(lake.tintQuad);
  const auto band = Vertices(lake.bandQuad);
  ASSERT_EQ(tint.size(), 4u);
  ASSERT_EQ(band.size(), 4u);
  // The two quads run in opposite directions: vertex 0 is the bottom of the tint but the top of
  // the band. Both have alpha 26 at the water line, so they join without a step, and the band
  // fades to 0 above it.
  const std::uint32_t tint_alpha[4] = {63, 26, 63, 26}, band_alpha[4] = {0, 26, 0, 26};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tint[i].color & 0xFFFFFF, 0x008040u) << i;
    EXPECT_EQ(tint[i].color >> 24, tint_alpha[i]) << "tint corner " << i;
    EXPECT_EQ(band[i].color >> 24, band_alpha[i]) << "band corner " << i;
  }
  // The tint covers the water, the band the 7 pixels above its line.
  EXPECT_FLOAT_EQ(tint[0].y, 800);
  EXPECT_FLOAT_EQ(tint[1].y, 500);
  // 500 - 7 = 493, in picture pixels.
  EXPECT_FLOAT_EQ(band[0].y, 493);
  EXPECT_FLOAT_EQ(band[1].y, 500);
  EXPECT_FLOAT_EQ(band[2].x, 400);
}

TEST_F(BumpLayerTest, LakeWithoutPictureOrWithTheWaterLineBelowItStaysFinite) {
  // The cases that leave nothing to divide by: a picture of size 0, and water of height 0 at
  // settings of 100 and above.
  const struct {
    const char* what;
    int width, height;
    std::uint32_t waterLine;
  } cases[] = {{"no picture", 0, 0, 25}, {"water line setting 100", 400, 800, 100}, {"setting 250", 400, 800, 250}};
  for (const auto& c : cases) {
    FakeLake2D lake;
    lake.waterLine.SetValue(c.waterLine);
    PrepareLake(lake, c.width, c.height);
    for (const auto& v : Vertices(lake.waterQuad))
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.v1)) << c.what;
    for (const auto& v : Vertices(lake.bandQuad)) EXPECT_TRUE(std::isfinite(v.y)) << c.what;
    if (c.width == 0) {
      EXPECT_FALSE(lake.reflectionTexture) << c.what;
    }
  }
}

TEST_F(BumpLayerTest, RippleTurnsWithItsClockAndAPauseCountsAsAFifthOfASecond) {
  FakeLake2D lake;
  // The clock caps a step at 0.2 s, so neither the first call nor the jump of 9 s below can make
  // the ripple leap.
  lake.Move(1.0f);  // the clock's first step (0.2 s at most)
  const float phase = lake.rippleSpeed.phase;
  EXPECT_NEAR(phase, 0.2f, 1e-6f);
  lake.Move(10.0f);  // a long pause
  EXPECT_NEAR(lake.rippleSpeed.phase - phase, 0.2f, 1e-5f);
  // After two capped steps the phase is 0.4 and theta is 0.4 * 0.5 * 9 = 1.8 radians. The matrix
  // is a rotation by theta scaled by 0.04, so the strength of the ripple stays constant as it
  // turns.
  const float theta = lake.rippleSpeed.phase * 0.5f * 9.0f;
  EXPECT_NEAR(lake.bumpMatrix(0, 0), 0.04f * std::cos(theta), 1e-6f);
  EXPECT_NEAR(lake.bumpMatrix(0, 1), -0.04f * std::sin(theta), 1e-6f);
  EXPECT_NEAR(lake.bumpMatrix(1, 0), 0.04f * std::sin(theta), 1e-6f);
  EXPECT_NEAR(lake.bumpMatrix(1, 1), 0.04f * std::cos(theta), 1e-6f);
}

TEST_F(BumpLayerTest, LakeClearsDepthOnlyAndDrawsTheWaterWithItsBumpMap) {
  FakeLake2D lake;
  gfx::Ref<gfx::Texture> bump;
  ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, gfx::Format::V8U8, gfx::Pool::Managed, &bump), core::kOk);
  // The lake finds its bump map in the manager under lakeId, so the texture is stored there before
  // the layer is prepared.
  manager.GetGuidTexture(lake.lakeId) = bump;
  PrepareLake(lake);
  lake.RecreateVolatileResources();
  lake.Layout(1920, 1080);
  EXPECT_EQ(lake.bumpMap.Get(), bump.Get());
  device->ClearLog();
  lake.DrawImage();
  ASSERT_FALSE(device->Log().empty());
  // The colour target is left out of the clear, so what has already been drawn there survives.
  EXPECT_EQ(device->Log().front(), "Clear(ZBuffer, 0x00000000, 1, 0)");
  bool drew_water = false;
  // The water is drawn as a triangle list, which tells it apart in the log from quads drawn as
  // strips.
  for (const std::string& line : device->Log())
    if (line.rfind("DrawPrimitive(TriangleList, 0, 2)", 0) == 0) drew_water = true;
  EXPECT_TRUE(drew_water);
  EXPECT_EQ(device->CurrentFvf(), DX_V::PC::kFvf);  // the tint and band last
  EXPECT_EQ(device->RenderStateValue(gfx::RenderState::AlphaBlendEnable), gfx::kTrue);
}

// --- the glass ball ---------------------------------------------------------------

TEST_F(BumpLayerTest, GeneratedBallTextures) {
  // 0 lies inside the circle and 0xFF outside, with the edge between 508 and 509 texels from (512,
  // 512). On the diagonal, 871 is 359 * 1.414 = 507.7 away and inside, while 872 is 509.1 away and
  // outside.
  const auto mask = DS_GlassBallLight::MaskTexels();
  ASSERT_EQ(mask.size(), 1024u * 1024u);
  const struct {
    int x, y;
    std::uint8_t want;
  } points[] = {{512, 512, 0}, {1020, 512, 0}, {1021, 512, 0xFF}, {512, 4, 0}, {512, 3, 0xFF}, {0, 0, 0xFF}, {872, 872, 0xFF}, {871, 871, 0}};
  for (const auto& p : points) EXPECT_EQ(mask[std::size_t(p.y) * 1024 + p.x], p.want) << p.x << ", " << p.y;

  const auto bump = DS_GlassBallLight::BumpTexels();
  ASSERT_EQ(bump.size(), 256u * 256u * 2);
  // Two signed values per texel, stored row by row: the slope in x first, then the slope in y.
  auto du = [&](int x, int y) { return bump[2 * (std::size_t(y) * 256 + x)]; };
  auto dv = [&](int x, int y) { return bump[2 * (std::size_t(y) * 256 + x) + 1]; };
  EXPECT_GT(du(200, 128), 0);  // the dome falls away to the right ...
  EXPECT_LT(du(60, 128), 0);   // ... and rises from the left
  EXPECT_GT(dv(128, 200), 0);
  // Columns 200 and 55 mirror each other, as they add up to 255, so their slopes must be exact
  // opposites.
  EXPECT_EQ(du(200, 128), -du(55, 128));
  EXPECT_EQ(du(10, 10), 0);  // flat outside the dome
  for (int i = 0; i < 256; ++i) {
    // There is no neighbour beyond the last column, so the texel is compared with itself and the
    // slope is 0.
    EXPECT_EQ(du(255, i), 0) << "the last column repeats itself";
    EXPECT_EQ(dv(i, 255), 0) << "the last row repeats itself";
  }

  const auto gradient = DS_GlassBallLight::GradientTexels(0x000000FF, 0x00FF0000);
  EXPECT_EQ(gradient[0] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(gradient[255 * 256 + 17] & 0xFFFFFF, 0xFF0000u);
  // The blend runs down the rows. Row 51 is 51 / 255 = 0.2 of the way: red is 0.2 * 255 = 0x33 and
  // blue 0.8 * 255 = 0xCC.
  EXPECT_EQ(gradient[51 * 256] & 0xFFFFFF, 0x3300CCu);
}

TEST_F(BumpLayerTest, BallClockBobsOverThirtyTwoSecondsAndStandsStillInMotionZero) {
  // The clock is shared by the ball layers, so the test resets it here and again at the end;
  // otherwise a start time would carry over into other tests.
  DS_GlassBallLight::Clock() = {};
  DS_GlassBallLight still;
  still.motion.value = 0;
  still.Move(5.0f);
  still.Move(9.0f);
  EXPECT_EQ(still.bounce, 0.0f);
  EXPECT_FALSE(DS_GlassBallLight::Clock().started);

  DS_GlassBallLight ball;  // motion 3, speed 1
  // One full swing takes 32 seconds, counted from the first Move: time 100 starts at the top, 8
  // seconds later the ball is at the middle and after 16 at the bottom. These steps of 8 seconds
  // count in full, unlike the ripple's.
  const struct {
    float time, bounce;
  } steps[] = {{100, 1}, {108, 0}, {116, -1}, {124, 0}, {132, 1}};
  for (const auto& s : steps) {
    ball.Move(s.time);
    EXPECT_NEAR(ball.bounce, s.bounce, 1e-4f) << s.time;
  }
  DS_GlassBallLight::Clock() = {};
}

TEST_F(BumpLayerTest, BallPlacementIsFiniteWhateverPicturesAreMissing) {
  DS_GlassBallLight fresh;
  // Called with no device resources, picture or layout, so the values below follow from the
  // layer's initial state alone.
  fresh.PlaceBall();  // before any layout
  EXPECT_FLOAT_EQ(fresh.ballDistance, -600);
  EXPECT_FLOAT_EQ(fresh.ballScale, 1.5645f);
  EXPECT_FLOAT_EQ(fresh.bobHeight, 0.125f);

  const struct {
    const char* what;
    int width, height, innerMode;
  } cases[] = {{"picture 400 x 300", 400, 300, 0}, {"no picture", 0, 0, 0}, {"inner mode without inner picture", 400, 300, 1}};
  for (const auto& c : cases) {
    DS_GlassBallLight ball;
    ball.innerMode.value = c.innerMode;
    Prepare(ball, c.width, c.height);
    // The ball's picture fills the screen; its bars are one pixel wide.
    EXPECT_FLOAT_EQ(ball.fitX, 1920.0f / 1922.0f) << c.what;
    // 1082 is the screen height plus one pixel at the top and one at the bottom.
    EXPECT_FLOAT_EQ(ball.fitY, 1080.0f / 1082.0f) << c.what;
    EXPECT_TRUE(std::isfinite(ball.ballDistance) && std::isfinite(ball.ballScale)) << c.what;
    for (int pass : {0, 1}) {
      const core::Matrix t = ball.BallTextureTransform(pass);
      // The scales are on the diagonal and the offsets in row 3; a division by a missing picture's
      // size would show up here as infinity or NaN.
      for (float e : {t(0, 0), t(1, 1), t(3, 0), t(3, 1)}) EXPECT_TRUE(std::isfinite(e)) << c.what << " pass " << pass;
      EXPECT_GT(t(0, 0), 0) << c.what;
      // The y scale is negative because camera space has y pointing up while v grows downwards.
      EXPECT_LT(t(1, 1), 0) << c.what;
    }
  }
}

TEST_F(BumpLayerTest, HiddenBallIsAPlainPictureLayer) {
  DS_GlassBallLight ball;
  EXPECT_TRUE(ball.UsesBackgroundCopy());
  ball.hidden.value = 1;
  EXPECT_FALSE(ball.UsesBackgroundCopy());
  // The flag is set before this, since preparing a visible ball would make its picture fill the
  // screen, while a hidden one keeps the fitted placement.
  Prepare(ball, 400, 300);
  EXPECT_FALSE(ball.stretch);
  device->ClearLog();
  ball.DrawBorders();
  for (const std::string& line : device->Log()) EXPECT_EQ(line.find("V16U16"), std::string::npos);
  EXPECT_EQ(device->StageStateValue(1, gfx::TextureStageState::TextureTransformFlags), 0u);
}

TEST_F(BumpLayerTest, BallRefractsTheComposedSlideThroughCameraSpaceCoordinates) {
  DS_GlassBallLight ball;
  Prepare(ball, 400, 300);
  // The slide is drawn into a capture target first. DrawBorders then ends the capture and draws
  // the ball from the captured texture, so these three calls must come in this order.
  ball.BeginCapture();
  ball.DrawImage();
  device->ClearLog();
  ball.DrawBorders();
  // The ball quad: bump map on stage 0, stage 1 from camera-space positions
  // through a two-component transform.
  bool drew_ball = false;
  // Holds the latest coordinate source logged for stage 1, so a strip counts as the ball only if
  // camera-space positions were in force when it was drawn.
  std::string stage1;
  for (const std::string& line : device->Log()) {
    if (line.rfind("SetTextureStageState(1, TexCoordIndex, ", 0) == 0) stage1 = line;
    if (line == "DrawPrimitive(TriangleStrip, 0, 2)" && stage1.find("CameraSpacePosition") != std::string::npos)
      drew_ball = true;
  }
  EXPECT_TRUE(drew_ball);
  // The test never calls EndCapture itself; DrawBorders has put the back buffer back.
  EXPECT_EQ(device->CurrentRenderTarget(), device->BackBuffer());
  // Afterwards the stages are as the objects expect them.
  EXPECT_EQ(device->StageStateValue(1, gfx::TextureStageState::ColorOp), static_cast<std::uint32_t>(gfx::TextureOp::Disable));
  // A transform left active on stage 1 would distort the coordinates of the next draw that uses
  // that stage.
  EXPECT_EQ(device->StageStateValue(1, gfx::TextureStageState::TextureTransformFlags), 0u);
}

}  // namespace
