// The waves, pattern, background copy, move and underwater brushes and the
// underwater layer on the recording device: the values each hands its
// effect, the pattern's frames, and how the layer paints the composed slide.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "brushes/background_copy.h"
#include "brushes/brush_fixture.h"
#include "brushes/brush_obj.h"
#include "brushes/move_fx.h"
#include "brushes/pattern_brush.h"
#include "brushes/underwater_fx.h"
#include "brushes/underwater_light.h"
#include "brushes/waves_fx.h"
#include "test_screen.h"

namespace {

void ExpectFloats(const std::vector<float>& got, const std::vector<float>& want, float tolerance,
                  const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
}

class BrushKindsTest : public BrushRuntimeTest {};

TEST(PatternValues, TilesScaleAndTurnOfThePattern) {
  const struct {
    const char* what;
    float scale;
    std::uint32_t angle;
    bool flipH, flipV;
    float tileU, tileV;
    std::vector<float> transform;
  } cases[] = {
      {"plain", 1.0f, 0, false, false, 7.5f, 9.375f, {7.5f, 0, 0, 9.375f}},
      {"a quarter turn, mirrored across", 1.0f, 90, true, false, 7.5f, 9.375f, {0, -7.5f, -9.375f, 0}},
      {"mirrored down", 1.0f, 0, false, true, 7.5f, 9.375f, {7.5f, 0, 0, -9.375f}},
      {"half size: twice the tiles", 0.5f, 0, false, false, 15.0f, 18.75f, {15.0f, 0, 0, 18.75f}},
      // An angle stored above 2^31 is a negative one: -90 degrees.
      {"an angle of -90 stored unsigned", 1.0f, 4294967206u, false, false, 7.5f, 9.375f, {0, -7.5f, 9.375f, 0}},
      // A scale of 0 is taken as the smallest one instead of infinitely
      // many tiles.
      {"scale 0", 0.0f, 0, false, false, 750.0f, 937.5f, {750.0f, 0, 0, 937.5f}},
  };
  for (const auto& c : cases) {
    const PatternValues v = ComputePatternValues(1920, 1200, 256, 128, c.scale, 0, 0, c.angle, c.flipH, c.flipV);
    EXPECT_NEAR(v.tileU, c.tileU, 1e-3f) << c.what;
    EXPECT_NEAR(v.tileV, c.tileV, 1e-3f) << c.what;
    ExpectFloats({v.scale.begin(), v.scale.end()}, {2.0f, 1.0f}, 1e-6f, c.what);
    ExpectFloats({v.coordTransform.begin(), v.coordTransform.end()}, c.transform, 1e-3f, c.what);
  }
}

// Durations 0.5, 0.5, 1.0: each frame stays until the phase has grown by
// more than its duration since it began.
TEST(PatternFrames, EachFrameStaysForItsDuration) {
  const std::vector<float> durations{0.5f, 0.5f, 1.0f};
  const struct {
    float phase;
    std::uint32_t frame;
  } steps[] = {{0.0f, 0}, {0.3f, 0}, {0.5f, 0}, {0.6f, 1}, {1.0f, 1}, {1.2f, 2}, {2.2f, 2}, {2.3f, 0}, {2.5f, 0}};
  PatternFrameStep s;
  for (const auto& step : steps) {
    s = StepPatternFrame(s.frame, s.frameStart, step.phase, durations, 3);
    EXPECT_EQ(s.frame, step.frame) << "phase " << step.phase;
  }
}

TEST(PatternFrames, OddListsAndAFoldedClock) {
  const struct {
    const char* what;
    std::uint32_t frame;
    float frameStart, phase;
    std::vector<float> durations;
    std::size_t frames;
    std::uint32_t wantFrame;
    float wantStart;
  } cases[] = {
      {"a still pattern stays", 0, 0, 100, {}, 1, 0, 0},
      // Three durations, two pictures: the frames go round the two.
      {"more durations than pictures", 1, 0, 0.6f, {0.5f, 0.5f, 0.5f}, 2, 0, 0.6f},
      {"a frame index beyond the list starts again", 7, 0, 0.1f, {0.5f, 0.5f}, 2, 0, 0},
      {"no pictures at all", 0, 0, 5, {0.5f}, 0, 0, 0},
      // The clock folded back below the frame's start: the frame restarts.
      {"a folded clock", 1, 4000, 3, {0.5f, 0.5f}, 2, 1, 3},
  };
  for (const auto& c : cases) {
    const PatternFrameStep s = StepPatternFrame(c.frame, c.frameStart, c.phase, c.durations, c.frames);
    EXPECT_EQ(s.frame, c.wantFrame) << c.what;
    EXPECT_FLOAT_EQ(s.frameStart, c.wantStart) << c.what;
  }
}

TEST(BackgroundCopyValues, PixelOffsetInPictureUnits) {
  const struct {
    const char* what;
    std::int32_t x, y;
    std::uint32_t w, h;
    bool shiftX, shiftY;
    float u, v;
  } cases[] = {
      {"plain", 96, -60, 1920, 1200, false, false, 0.05f, -0.05f},
      {"shifted across", 96, -60, 1920, 1200, true, false, 1.05f, -0.05f},
      {"shifted down", 96, -60, 1920, 1200, false, true, 0.05f, 0.95f},
      {"no offset", 0, 0, 1920, 1200, false, false, 0, 0},
      {"a picture without size", 96, -60, 0, 0, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    const auto o = BackgroundCopyOffset(c.x, c.y, c.w, c.h, c.shiftX, c.shiftY);
    EXPECT_NEAR(o[0], c.u, 1e-6f) << c.what;
    EXPECT_NEAR(o[1], c.v, 1e-6f) << c.what;
  }
}

TEST(WavesDirections, TravelAndSecondDirectionFromTheAngle) {
  const struct {
    std::uint32_t angle;
    std::int32_t opposite;
    float dx, dy, nx, ny;
  } cases[] = {
      {0, 0, 1, 0, 0, 1},
      {0, 1, 1, 0, -1, 0},
      {90, 0, 0, -1, 1, 0},
      {90, 1, 0, -1, 0, 1},
      // The largest stored angle is -1 degrees: 361 degrees, no overflow.
      {4294967295u, 0, std::cos(std::numbers::pi_v<float> / 180), std::sin(std::numbers::pi_v<float> / 180),
       -std::sin(std::numbers::pi_v<float> / 180), std::cos(std::numbers::pi_v<float> / 180)},
      // 2^31 - 1 degrees: 360 - angle is below -2^31, outside 32 bits.
      {2147483647u, 0, std::cos(-2147483287.0f * std::numbers::pi_v<float> / 180),
       std::sin(-2147483287.0f * std::numbers::pi_v<float> / 180), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    DS_WavesFX waves;
    waves.angle.SetValue(c.angle);
    waves.oppositeWaves.SetValue(c.opposite);
    EXPECT_NEAR(waves.direction.x, c.dx, 1e-4f);
    EXPECT_NEAR(waves.direction.y, c.dy, 1e-4f);
    if (c.angle == 2147483647u) continue;
    EXPECT_NEAR(waves.directionN.x, c.nx, 1e-4f);
    EXPECT_NEAR(waves.directionN.y, c.ny, 1e-4f);
  }
}

TEST(MoveSway, SineOrNoiseAlongTheDirection) {
  const struct {
    std::uint32_t angle;
    std::int32_t mode;
    float phase;
    float x, y;
  } cases[] = {
      {0, 0, 1.0f, 0.01f * std::sin(1.0f), 0},
      {0, 0, 0.0f, 0, 0},
      {90, 0, 1.0f, 0, -0.01f * std::sin(1.0f)},
      {0, 1, 0.0f, -0.28179f * 0.01f, 0},
      {90, 1, 0.0f, 0, 0.28179f * 0.01f},
      {0, 3, 1.0f, 0.01f * std::sin(1.0f), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " mode " << c.mode << " phase " << c.phase);
    DS_MoveFX move;
    move.angle.SetValue(c.angle);
    move.moveMode.value = c.mode;
    move.speed.phase = c.phase;
    move.speed.lastTime = 0;
    move.Animate(0.0f);
    EXPECT_NEAR(move.moveOffset[0], c.x, 1e-5f);
    EXPECT_NEAR(move.moveOffset[1], c.y, 1e-5f);
  }
}

TEST(UnderwaterValues, FrequencyFromTheWavelengthAndThePicturesAspect) {
  DS_UnderwaterFX brush;
  const UnderwaterValues v = ComputeUnderwaterValues(1920, 1200, brush.wavelength.derived, brush.amplitude.derived, 25);
  EXPECT_NEAR(v.frequency[0], 15.842f, 1e-3f);
  EXPECT_NEAR(v.frequency[1], 9.901f, 1e-3f);
  EXPECT_FLOAT_EQ(v.amplitude, 0.00625f);
  EXPECT_FLOAT_EQ(v.time, 2.0f);
  // A picture without height: the frequency stays finite.
  const UnderwaterValues none = ComputeUnderwaterValues(1920, 0, brush.wavelength.derived, 0, 0);
  EXPECT_TRUE(std::isfinite(none.frequency[0]));
}

// What each brush's Paint hands its effect, by name, over a 1920 x 1200
// picture.
TEST_F(BrushKindsTest, EachBrushSetsItsOwnParameters) {
  MakeLayer(1920, 1200);
  DS_WavesFX waves;
  waves.speed.phase = 25.0f;
  DS_BackgroundCopy copy;
  copy.copyRect.extra1.value = 96;
  copy.copyRect.extra2.value = -60;
  copy.shiftX.value = 1;
  DS_MoveFX move;
  move.angle.SetValue(90);
  move.speed.phase = 1.0f;
  move.speed.lastTime = 0;
  move.Animate(0.0f);
  DS_UnderwaterFX underwater;
  underwater.speed.phase = 50.0f;
  DS_PatternBrush pattern;
  pattern.imageWidth = 256;
  pattern.imageHeight = 128;
  pattern.offsetX.SetValue(25);
  pattern.offsetY.SetValue(25);
  pattern.angle.value = 90;
  pattern.flipHorizontal.value = 1;
  const struct {
    const char* what;
    DS_FX_Constructor* brush;
    std::map<std::string, std::vector<float>> want;
  } cases[] = {
      {"waves",
       &waves,
       {{"direction", {-1, 0}}, {"direction_n", {0, 1}}, {"frequency", {38.4615f}}, {"amplitude", {0.0125f}},
        {"time", {2.0f}}}},
      {"background copy", &copy, {{"offset", {1.05f, -0.05f}}}},
      {"move", &move, {{"Direction", {0, -0.01f * std::sin(1.0f)}}}},
      {"underwater", &underwater, {{"frequency", {15.842f, 9.901f}}, {"amplitude", {0.00625f}}, {"time", {4.0f}}}},
      {"pattern",
       &pattern,
       {{"scale", {2, 1}}, {"offset", {-0.25f, 0.25f}}, {"coord_transf", {0, -7.5f, -9.375f, 0}}}},
  };
  for (const auto& c : cases) {
    auto fx = gfx::MakeRef<FakeEffect>();
    c.brush->effect = fx;
    device_->ClearLog();
    c.brush->Paint(layer_);
    for (const auto& [name, values] : c.want) ExpectFloats(fx->floats[name], values, 1e-3f, std::string(c.what) + " " + name);
    // Then the common parameters and the draw.
    EXPECT_EQ(fx->order.back(), "Background") << c.what;
    EXPECT_EQ(fx->passesDrawn, 2) << c.what;
  }
  EXPECT_FLOAT_EQ(pattern.tileU, 7.5f);
  EXPECT_FLOAT_EQ(pattern.tileV, 9.375f);
}

// A pattern that resolves to nothing (no size) draws nothing at all, not
// even the masked picture; one without frames still draws.
TEST_F(BrushKindsTest, APatternWithoutSizeDrawsNothing) {
  MakeLayer(640, 480);
  const struct {
    std::uint32_t width, height;
    bool draws;
  } cases[] = {{0, 0, false}, {64, 0, false}, {0, 64, false}, {64, 64, true}};
  for (const auto& c : cases) {
    DS_PatternBrush pattern;
    pattern.imageWidth = c.width;
    pattern.imageHeight = c.height;
    auto fx = gfx::MakeRef<FakeEffect>();
    pattern.effect = fx;
    device_->ClearLog();
    pattern.Paint(layer_);
    EXPECT_EQ(fx->passesDrawn > 0, c.draws) << c.width << " x " << c.height;
    EXPECT_EQ(fx->order.empty(), !c.draws);
    EXPECT_EQ(CountLines(device_->Log(), "DrawPrimitive") > 0, c.draws);
  }
}

// The pattern's picture comes from the document's image set, or from a
// packaged set of a library when the name ends in ".dll" exactly; a
// library name in other letters is a single picture of that library.
TEST_F(BrushKindsTest, ThePatternLoadsItsFramesFromTheDocumentOrALibrary) {
  const ResourceKey animated(u"glint.png", 7);
  manager_.RawImages[animated] = {MakeFile(u"", 0, Png(16, 8), u"a.png"), MakeFile(u"", 0, Png(16, 8), u"b.png")};
  manager_.FrameDurations[animated] = {0.25f, 0.75f};
  manager_.CreateMedia();
  modules_.AddLibrary(u"patterns.dll")
      .Add(platform::kDdsResource, 40,
           PackagedSet({0.5f, 0.5f, 1.0f}, {MakeFile(u"", 0, Png(32, 16), u"1.png"),
                                            MakeFile(u"", 0, Png(32, 16), u"2.png"),
                                            MakeFile(u"", 0, Png(32, 16), u"3.png")}));
  modules_.AddLibrary(u"tiles.DLL").Add(platform::kDdsResource, 41, Png(8, 4));
  const struct {
    ResourceKey key;
    std::size_t frames;
    std::vector<float> durations;
    std::uint32_t width, height;
  } cases[] = {
      {animated, 2, {0.25f, 0.75f}, 16, 8},
      {ResourceKey(u"patterns.dll", 40), 3, {0.5f, 0.5f, 1.0f}, 32, 16},
      {ResourceKey(u"tiles.DLL", 41), 1, {}, 8, 4},
      {ResourceKey(u"missing.png", 3), 0, {}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key.stamp);
    DS_PatternBrush pattern;
    pattern.patternImage.key = c.key;
    auto object = pattern.CreateObject();
    auto& clone = dynamic_cast<DS_PatternBrush&>(*dynamic_cast<DS_BrushObj&>(*object).brush);
    EXPECT_EQ(clone.frames.size(), c.frames);
    EXPECT_EQ(clone.frameDurations, c.durations);
    EXPECT_EQ(clone.imageWidth, c.width);
    EXPECT_EQ(clone.imageHeight, c.height);
    EXPECT_EQ(clone.currentFrame, 0u);
  }
}

// The animated pattern binds the frame it shows; a copy shows the same.
TEST_F(BrushKindsTest, TheAnimatedPatternBindsItsCurrentFrame) {
  MakeLayer(640, 480);
  DS_PatternBrush pattern;
  pattern.frames = {{Texture(), 4, 4, 1}, {Texture(), 4, 4, 1}};
  pattern.frameDurations = {0.5f, 0.5f};
  pattern.imageWidth = pattern.imageHeight = 4;
  pattern.speed.lastTime = 0;
  auto fx = gfx::MakeRef<FakeEffect>();
  pattern.effect = fx;
  const struct {
    float time;
    std::size_t frame;
  } steps[] = {{0.0f, 0}, {0.2f, 0}, {0.4f, 0}, {0.6f, 1}, {0.8f, 1}, {1.0f, 1}, {1.2f, 0}};
  for (const auto& step : steps) {
    pattern.Animate(step.time);
    pattern.Paint(layer_);
    EXPECT_EQ(fx->textures["Pattern"], pattern.frames[step.frame].texture.Get()) << "time " << step.time;
  }
  pattern.Animate(1.4f);
  auto copy = pattern.CloneBrush();
  auto& clone = dynamic_cast<DS_PatternBrush&>(*copy);
  EXPECT_EQ(clone.currentFrame, pattern.currentFrame);
  EXPECT_EQ(clone.frameStart, pattern.frameStart);
  EXPECT_EQ(clone.frames.size(), 2u);
}

TEST_F(BrushKindsTest, AMoveBrushCopyCarriesItsOffsetAndDirection) {
  DS_MoveFX move;
  move.angle.value = 90;  // stored directly, as reading does
  move.moveOffset[0] = 0.25f;
  move.moveOffset[1] = -0.5f;
  auto copy = move.CloneBrush();
  auto& clone = dynamic_cast<DS_MoveFX&>(*copy);
  EXPECT_EQ(clone.moveOffset[0], 0.25f);
  EXPECT_EQ(clone.moveOffset[1], -0.5f);
  EXPECT_NEAR(clone.direction.y, -1.0f, 1e-6f);
  EXPECT_NEAR(move.direction.x, 1.0f, 1e-6f);
}

// The underwater layer as the slide drives it: the picture and objects go
// into a capture, then the capture is painted through the brush (or plainly
// without its effect), then the bars.
class UnderwaterLayerTest : public BrushRuntimeTest {
 protected:
  void Prepare(FakeUndervater& layer) {
    gfx::Ref<gfx::Texture> picture;
    ASSERT_EQ(device_->CreateTexture(400, 300, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &picture), core::kOk);
    layer.CreateDeviceResources();
    layer.SetImage(picture, 400, 300, 0.75f);
    layer.Layout(1, 1);
    layer.RecreateVolatileResources();
    layer.Layout(640, 360);
  }
  void DrawSlide(FakeUndervater& layer) {
    device_->ClearLog();
    layer.BeginCapture();
    layer.DrawImage();
    layer.DrawBorders();
  }
  // The texture on stage 0 at the last DrawPrimitive of the picture's quad.
  std::string QuadTexture() const {
    std::string texture, result;
    for (const std::string& line : device_->Log()) {
      if (line.rfind("SetTexture(0, ", 0) == 0) texture = line.substr(14, line.size() - 15);
      if (line.rfind("DrawPrimitive(TriangleStrip", 0) == 0) result = texture;
    }
    return result;
  }
  TestScreen screen_{640, 360, device_.Get(), &manager_};
};

TEST_F(UnderwaterLayerTest, TheComposedSlideIsPaintedThroughTheBrush) {
  FakeUndervater layer;
  Prepare(layer);
  EXPECT_TRUE(layer.UsesBackgroundCopy());
  auto fx = gfx::MakeRef<FakeEffect>();
  layer.underwater.effect = fx;
  layer.Move(0.1f);
  layer.Move(0.2f);
  DrawSlide(layer);
  EXPECT_EQ(device_->CurrentRenderTarget(), device_->BackBuffer());
  ASSERT_TRUE(fx->textures["Background"]);
  EXPECT_NE(fx->textures["Background"], layer.ImageQuad().texture.Get());
  EXPECT_EQ(fx->textures["Background"], layer.BackgroundCopyTexture().Get());
  EXPECT_EQ(fx->textures["Mask"], nullptr);
  EXPECT_EQ(fx->passesDrawn, 2);
  ExpectFloats(fx->floats["time"], {0.2f * 25 * 0.08f}, 1e-5f, "time after 0.2 s");
}

// Without its effect the layer shows the composed slide as it is rather
// than whatever the back buffer held; without capture targets the slide is
// on the back buffer already and nothing is drawn over it.
TEST_F(UnderwaterLayerTest, WithoutEffectOrCaptureTheSlideShowsPlainly) {
  FakeUndervater layer;
  Prepare(layer);
  layer.underwater.effect = nullptr;
  DrawSlide(layer);
  const std::string composed = gfx::RecordingDevice::NameOf(layer.BackgroundCopyTexture().Get());
  EXPECT_EQ(QuadTexture(), composed);
  EXPECT_NE(composed, gfx::RecordingDevice::NameOf(layer.ImageQuad().texture.Get()));

  FakeUndervater uncaptured;
  Prepare(uncaptured);
  uncaptured.ReleaseVolatileResources();
  auto fx = gfx::MakeRef<FakeEffect>();
  uncaptured.underwater.effect = fx;
  DrawSlide(uncaptured);
  EXPECT_EQ(fx->passesDrawn, 0);
  EXPECT_EQ(QuadTexture(), gfx::RecordingDevice::NameOf(uncaptured.ImageQuad().texture.Get()));
}

TEST_F(UnderwaterLayerTest, TheLayerPreparesItsBrushsEffectWithoutMask) {
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kRcDataResource, 88, EffectData());
  FakeUndervater layer;
  Prepare(layer);
  EXPECT_TRUE(layer.underwater.effect);
  EXPECT_FALSE(layer.underwater.mask);
}

}  // namespace
