// The bump-mapped layers as both devices draw them: the lake's mirror and
// tint, and the glass ball over its gradient.
#include <vector>

#include "core/scene_context.h"
#include "core/unit_screen.h"
#include "device_conformance.h"
#include "lights/glass_ball_light.h"
#include "lights/lake_light.h"

namespace gfx::test::conformance {
namespace {

class BumpLayerConformance : public DeviceConformance {
 protected:
  // Red = 4 x row + 2 (the row's middle), blue = 255 - that: a picture whose
  // every row can be told from its red.
  Ref<Texture> RowPicture() {
    return Argb(kSize, kSize, [](auto, std::uint32_t y) { return 0xFF000000u | (4 * y + 2) << 16 | (253 - 4 * y); });
  }
  // The layer of a slide that has just become current on the test screen,
  // showing picture at its own size.
  void Prepare(DS_2D_Light& layer, Ref<Texture> picture) {
    layer.CreateDeviceResources();
    layer.SetImage(std::move(picture), kSize, kSize, 1.0f);
    if (auto* lake = dynamic_cast<FakeLake2D*>(&layer)) {
      lake->BuildReflectionTexture();
      lake->PlaceWater();
    }
    layer.Layout(1, 1);
    layer.RecreateVolatileResources();
    layer.Layout(kSize, kSize);
  }
  // A frame of the slide without objects, as the slide show draws it.
  void DrawFrame(DS_2D_Light& layer) {
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    if (layer.UsesBackgroundCopy()) layer.BeginCapture();
    layer.DrawImage();
    layer.DrawBorders();
  }
  int Red(int x, int y) { return (Pixel(x, y) >> 16) & 0xFF; }

  core::UnitScreen screen_{.backBufferWidth = kSize, .backBufferHeight = kSize};
};

TEST_F(BumpLayerConformance, LakeMirrorsTheBandAboveItsWaterLine) {
  const core::ScopedSceneContext scene({.device = device.Get(), .screen = &screen_});
  struct Case {
    const char* what;
    std::uint32_t waterLine;
    int y, row;  // the screen row shows the picture's row
  } cases[] = {
      {"default: above the water the picture", 25, 20, 20},
      {"default: the water line shows the row at 62.5 %", 25, 41, 39},
      {"default: the bottom shows the row at 25 %", 25, 62, 17},
      {"setting 0: the lower half mirrors the upper", 0, 34, 29},
      {"setting 0: the bottom shows the top", 0, 62, 1},
  };
  for (const auto& c : cases) {
    FakeLake2D lake;
    lake.waterLine.SetValue(c.waterLine);
    lake.tintOpacity.SetValue(0);  // no tint: the mirror alone
    Prepare(lake, RowPicture());
    DrawFrame(lake);
    EXPECT_NEAR(Red(32, c.y), 4 * c.row + 2, 10) << c.what;
  }
}

TEST_F(BumpLayerConformance, LakeTintIsStrongerAtTheBottomThanAtTheWaterLine) {
  const core::ScopedSceneContext scene({.device = device.Get(), .screen = &screen_});
  FakeLake2D lake;  // colour 0x408000: green 0x80 over a grey picture
  Prepare(lake, Argb(kSize, kSize, [](auto, auto) { return 0xFF404040u; }));
  DrawFrame(lake);
  const int line = (Pixel(32, 41) >> 8) & 0xFF, bottom = (Pixel(32, 62) >> 8) & 0xFF, sky = (Pixel(32, 10) >> 8) & 0xFF;
  EXPECT_NEAR(sky, 0x40, 2) << "above the shore band the picture is untouched";
  EXPECT_GT(line, sky) << "the water line is tinted";
  EXPECT_GT(bottom, line + 5) << "the bottom more so";
  EXPECT_NEAR(bottom, 0x40 + 0.248 * 0x40, 4);
}

TEST_F(BumpLayerConformance, GlassBallShowsTheSlideInsideAndTheGradientAround) {
  const core::ScopedSceneContext scene({.device = device.Get(), .screen = &screen_});
  DS_GlassBallLight ball;
  ball.ballSize.value = 50;
  ball.motion.value = 0;
  ball.gradientTop.value = 0x00FF00;     // green at the top ...
  ball.gradientBottom.value = 0x000000;  // ... to black at the bottom
  Prepare(ball, Argb(kSize, kSize, [](auto, auto) { return 0xFF0000FFu; }));
  DrawFrame(ball);
  ExpectPixel(32, 32, {0, 0, 255}, 8, "the slide in the middle of the ball");
  struct Probe {
    int x, y;
  } outside[] = {{2, 2}, {61, 2}, {2, 32}, {61, 32}, {2, 61}, {61, 61}};
  for (const auto& p : outside) {
    // Screen row y shows gradient row 4y: green 255 - 4y.
    const int green = 255 - (4 * p.y * 255) / 255;
    ExpectPixel(p.x, p.y, {0, green, 0}, 12, "the gradient around the ball");
  }
  EXPECT_EQ(ball.bounce, 0.0f);
}

TEST_F(BumpLayerConformance, GlassBallStandsStillInMotionZeroAndBobsOtherwise) {
  const core::ScopedSceneContext scene({.device = device.Get(), .screen = &screen_});
  // Vertical stripes: any bob moves what the ball shows.
  auto stripes = Argb(kSize, kSize, [](std::uint32_t x, auto) { return (x / 4) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
  struct Case {
    int motion;
    bool same;
  } cases[] = {{0, true}, {3, false}};
  for (const auto& c : cases) {
    DS_GlassBallLight::Clock() = {};
    DS_GlassBallLight ball;
    ball.ballSize.value = 50;
    ball.motion.value = c.motion;
    Prepare(ball, stripes);
    auto row = [&] {
      std::vector<std::uint32_t> r;
      for (int x = 16; x < 48; ++x) r.push_back(Pixel(x, 32));
      return r;
    };
    ball.Move(1.0f);
    DrawFrame(ball);
    const auto first = row();
    ball.Move(5.0f);  // an eighth of the bob
    DrawFrame(ball);
    EXPECT_EQ(row() == first, c.same) << "motion " << c.motion;
  }
  DS_GlassBallLight::Clock() = {};
}

}  // namespace
}  // namespace gfx::test::conformance
