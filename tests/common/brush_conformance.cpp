// The shader brushes drawn by their layer on both devices, with the effects
// the shared library carries: a mask limits what changes, a brush that
// works on the composed picture shows what was drawn before it, and a brush
// without its effect leaves the picture as it is.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brushes/background_copy.h"
#include "brushes/brush_obj.h"
#include "brushes/light_fx.h"
#include "brushes/move_fx.h"
#include "brushes/pattern_brush.h"
#include "brushes/underwater_light.h"
#include "brushes/water_fx.h"
#include "brushes/waves_fx.h"
#include "core/scene_context.h"
#include "core/unit_screen.h"
#include "device_conformance.h"
#include "layers/layer_2d.h"
#include "layers/quad_mesh.h"
#include "layers/quads.h"
#include "scene/slide_show.h"

namespace gfx::test::conformance {
namespace {

constexpr std::uint32_t kPicture = 0xFF406080u;  // (64, 96, 128)
constexpr Rgba kPictureRgb{64, 96, 128};
constexpr Rgba kBrightened{96, 144, 192};  // x 1.5

// An object that covers the screen with one opaque colour, drawn before the
// brush.
class ColourObject : public DS_ABObj {
 public:
  explicit ColourObject(std::uint32_t colour) : DS_ABObj(nullptr) {
    layers::FillColourQuad(quad_, colour, layers::FullScreenSpec());
  }
  void Render(DS_2D_Light& layer) override { layer.DrawFadeQuad(quad_); }

 private:
  DS_SimpleMesh<DX_V::RhwC> quad_;
};

class BrushConformance : public DeviceConformance {
 protected:
  void SetUp() override {
    DeviceConformance::SetUp();
    if (HasFatalFailure()) return;
    scene_.emplace(core::SceneContext{.device = device.Get(), .screen = &screen_});
    layer_ = std::make_unique<DS_2D_Light>();
    layer_->CreateDeviceResources();
    layer_->Layout(1, 1);
    layer_->RecreateVolatileResources();
    layer_->SetImage(Argb(4, 4, [](auto, auto) { return kPicture; }), kSize, kSize, 1.0f);
    layer_->Layout(kSize, kSize);
  }
  void TearDown() override {
    layer_.reset();
    scene_.reset();
    DeviceConformance::TearDown();
  }

  // Coverage 255 in the left half of a 4 x 4 mask, 0 in the right half.
  Ref<Texture> LeftHalfMask() {
    return MakeTexture<std::uint8_t>(4, 4, Format::A8, [](std::uint32_t x, auto) { return x < 2 ? 0xFF : 0x00; });
  }
  // A light brush whose multiplier is 0.5 at phase 0 (amount 1.0, smooth).
  template <typename Brush = DS_LightFX>
  std::unique_ptr<Brush> Light() {
    auto light = std::make_unique<Brush>();
    light->amount.SetValue(100);
    light->effect = LoadEffect("content/effects/light_brush.fxd");
    return light;
  }
  // A water brush tinting by (1, 0.5, 0) without shadows.
  template <typename Brush = DS_WaterFX>
  std::unique_ptr<Brush> Water() {
    auto water = std::make_unique<Brush>();
    water->color.value = 0x000080FFu;
    water->effect = LoadEffect("content/effects/water_brush.fxd");
    water->Animate(0.0f);
    return water;
  }

  // The picture, then the brush over it, as the slide draws a brush that
  // works on the layer's own picture.
  void DrawPictureAndBrush(DS_FX_Constructor& brush) {
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    layer_->DrawImage();
    layer_->SetBackgroundCopy(layer_->ImageQuad().texture);
    brush.Paint(*layer_);
  }

  core::UnitScreen screen_{.backBufferWidth = kSize, .backBufferHeight = kSize};
  std::optional<core::ScopedSceneContext> scene_;
  std::unique_ptr<DS_2D_Light> layer_;
};

TEST_F(BrushConformance, WithAHalfMaskOnlyTheMaskedHalfChanges) {
  const Rgba tinted{64, 48, 0};
  struct Case {
    const char* what;
    std::unique_ptr<DS_FX_Constructor> brush;
    Rgba left;
  };
  Case cases[] = {{"light brush", Light(), kBrightened}, {"water brush", Water(), tinted}};
  for (Case& c : cases) {
    ASSERT_TRUE(c.brush->effect) << c.what;
    c.brush->mask = LeftHalfMask();
    DrawPictureAndBrush(*c.brush);
    for (int y : {4, 32, 60}) {
      ExpectPixel(6, y, c.left, 3, std::string(c.what) + ", masked half");
      ExpectPixel(kSize - 6, y, kPictureRgb, 1, std::string(c.what) + ", the other half");
    }
  }
}

TEST_F(BrushConformance, WithoutAMaskTheWholePictureChanges) {
  auto light = Light();
  DrawPictureAndBrush(*light);
  ExpectPixel(6, 6, kBrightened, 3, "left");
  ExpectPixel(kSize - 6, kSize - 6, kBrightened, 3, "right");
}

// The slide draws its objects from the last to the first: the colour object
// first, then the brush. Working on the composed picture, the brush shows
// the object brightened; working on the layer's picture, it paints over the
// object with the picture brightened.
TEST_F(BrushConformance, UseBackgroundShowsWhatWasDrawnBeforeTheBrush) {
  constexpr std::uint32_t kObject = 0xFF2040A0u;  // (32, 64, 160)
  const struct {
    std::int32_t useBackground;
    Rgba want;
  } cases[] = {{1, {48, 96, 240}}, {0, kBrightened}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.useBackground);
    DS_SlideContainer slide;
    slide.layer = std::move(layer_);
    auto light = Light();
    light->useBackground.value = c.useBackground;
    slide.objects.push_back(std::make_unique<DS_BrushObj>(std::move(light)));
    slide.objects.push_back(std::make_unique<ColourObject>(kObject));
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    slide.DrawSlide();
    ExpectPixel(10, 10, c.want, 3, "top left");
    ExpectPixel(kSize - 10, kSize - 10, c.want, 3, "bottom right");
    layer_ = std::move(slide.layer);
  }
}

TEST_F(BrushConformance, ABrushWithoutItsEffectChangesNothing) {
  std::unique_ptr<DS_FX_Constructor> brushes[] = {Light(), Water()};
  for (auto& brush : brushes) {
    brush->effect = nullptr;
    DrawPictureAndBrush(*brush);
    ExpectPixel(6, 6, kPictureRgb, 1, "no effect");
    ExpectPixel(kSize - 6, kSize - 6, kPictureRgb, 1, "no effect");
  }
}

// A 4 x 4 picture whose texels all differ: red by column, green by row.
constexpr std::uint32_t TexelColour(std::uint32_t x, std::uint32_t y) {
  return 0xFF000000u | ((20 + 60 * x) << 16) | ((20 + 60 * y) << 8) | 100u;
}
constexpr Rgba TexelRgb(std::uint32_t x, std::uint32_t y) {
  return {int(20 + 60 * x), int(20 + 60 * y), 100};
}

// A brush that draws the picture's whole quad even where its mask is clear.
template <typename Brush>
class WholeQuad : public Brush {
 public:
  bool MainKeepsUnmaskedPixels() const override { return false; }
};

// Drawn only over the part its mask covers, a brush leaves the picture the
// whole quad leaves, pixel for pixel: masks over a corner, over one texel
// inside and over nothing.
TEST_F(BrushConformance, TheCoveredPartAloneGivesThePictureOfTheWholeQuad) {
  layer_->SetImage(Argb(4, 4, TexelColour), kSize, kSize, 1.0f);
  const auto mask = [&](bool (*covered)(std::uint32_t, std::uint32_t)) {
    return MakeTexture<std::uint8_t>(8, 8, Format::A8, [=](std::uint32_t x, std::uint32_t y) {
      return covered(x, y) ? 0xFF : 0x00;
    });
  };
  const struct {
    const char* what;
    Ref<Texture> mask;
    bool changes;
  } masks[] = {{"a corner", mask([](std::uint32_t x, std::uint32_t y) { return x >= 6 && y <= 1; }), true},
               {"one texel", mask([](std::uint32_t x, std::uint32_t y) { return x == 3 && y == 5; }), true},
               {"nothing", mask([](std::uint32_t, std::uint32_t) { return false; }), false}};
  const auto frame = [&](DS_FX_Constructor* brush) {
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    layer_->DrawImage();
    layer_->SetBackgroundCopy(layer_->ImageQuad().texture);
    if (brush) brush->Paint(*layer_);
    return BackBufferPixels();
  };
  const std::vector<std::uint32_t> plain = frame(nullptr);
  const auto most_apart = [](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 256;
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
    return most;
  };
  for (const auto& m : masks) {
    SCOPED_TRACE(m.what);
    std::pair<std::unique_ptr<DS_FX_Constructor>, std::unique_ptr<DS_FX_Constructor>> brushes[] = {
        {Light(), Light<WholeQuad<DS_LightFX>>()}, {Water(), Water<WholeQuad<DS_WaterFX>>()}};
    for (auto& [cut, whole] : brushes) {
      ASSERT_TRUE(cut->effect);
      cut->mask = m.mask;
      whole->mask = m.mask;
      const std::vector<std::uint32_t> drawn = frame(cut.get());
      const std::vector<std::uint32_t> wanted = frame(whole.get());
      EXPECT_LE(most_apart(drawn, wanted), 1);
      if (m.changes) {
        EXPECT_GT(most_apart(wanted, plain), 16);
      } else {
        EXPECT_LE(most_apart(drawn, plain), 1);
      }
    }
  }
}

// At every masked pixel the copy shows the picture from the stored pixel
// offset (wrapping round the picture), exactly and without moving; the
// unmasked half keeps its own picture.
TEST_F(BrushConformance, TheBackgroundCopyShowsThePictureFromItsOffset) {
  layer_->SetImage(Argb(4, 4, TexelColour), kSize, kSize, 1.0f);
  DS_BackgroundCopy copy;
  copy.effect = LoadEffect("content/effects/background_copy.fxd");
  ASSERT_TRUE(copy.effect);
  copy.mask = LeftHalfMask();
  // One texel (16 pixels of the 64-pixel picture) right and down.
  copy.copyRect.extra1.value = 16;
  copy.copyRect.extra2.value = 16;
  for (float t : {0.0f, 0.2f, 5.0f}) {
    copy.Animate(t);
    DrawPictureAndBrush(copy);
    for (std::uint32_t y = 0; y < 4; ++y) {
      for (std::uint32_t x = 0; x < 4; ++x) {
        const Rgba want = x < 2 ? TexelRgb(x + 1, (y + 1) % 4) : TexelRgb(x, y);
        ExpectPixel(int(8 + 16 * x), int(8 + 16 * y), want, 1, "texel " + std::to_string(x) + ", " + std::to_string(y));
      }
    }
  }
}

// Waves push the picture along their direction: over a picture that changes
// only downwards, waves across leave every pixel as it was, waves downwards
// change it.
TEST_F(BrushConformance, WavesDisplaceAlongTheirAngle) {
  layer_->SetImage(Argb(4, 4, [](auto, std::uint32_t y) { return TexelColour(y, y); }), kSize, kSize, 1.0f);
  std::vector<std::uint32_t> plain;
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  layer_->DrawImage();
  for (int y = 2; y < int(kSize); y += 4) plain.push_back(Pixel(20, y));
  const struct {
    std::uint32_t angle;
    bool changes;
  } cases[] = {{0, false}, {180, false}, {90, true}, {270, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    DS_WavesFX waves;
    waves.effect = LoadEffect("content/effects/waves_brush.fxd");
    ASSERT_TRUE(waves.effect);
    waves.angle.SetValue(c.angle);
    waves.oppositeWaves.SetValue(1);
    waves.amplitude.SetValue(400);  // 0.1 of the picture
    waves.speed.phase = 10.0f;
    DrawPictureAndBrush(waves);
    int changed = 0;
    for (int i = 0, y = 2; y < int(kSize); ++i, y += 4) {
      const std::uint32_t p = Pixel(20, y);
      int most = 0;
      for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((p >> shift) & 0xFF) - int((plain[i] >> shift) & 0xFF)));
      if (c.changes && most > 8) ++changed;
      if (!c.changes) EXPECT_LE(most, 2) << "y " << y;
    }
    if (c.changes) EXPECT_GT(changed, 0);
  }
}

// A pattern tiles into the picture: two tiles across, each texel of a 2 x 2
// pattern 16 pixels wide, mirrored across when asked; a pattern that
// resolves to nothing leaves the picture as it is.
TEST_F(BrushConformance, ThePatternTilesAndMirrorsAndNothingChangesWithoutOne) {
  constexpr std::uint32_t kLeft = 0xFFC02010u, kRight = 0xFF10C020u;
  const Rgba left{192, 32, 16}, right{16, 192, 32};
  const struct {
    const char* what;
    std::uint32_t width;  // the pattern's size as loaded; 0: nothing loaded
    std::int32_t flip;
    Rgba at8, at24, at40;
  } cases[] = {{"plain", 32, 0, left, right, left},
               {"mirrored", 32, 1, right, left, right},
               {"nothing", 0, 0, kPictureRgb, kPictureRgb, kPictureRgb}};
  for (const auto& c : cases) {
    DS_PatternBrush pattern;
    pattern.effect = LoadEffect("content/effects/pattern_brush.fxd");
    ASSERT_TRUE(pattern.effect);
    pattern.frames = {{Argb(2, 2, [&](std::uint32_t x, auto) { return x == 0 ? kLeft : kRight; }), 2, 2, 1.0f}};
    pattern.imageWidth = pattern.imageHeight = c.width;
    pattern.flipHorizontal.value = c.flip;
    DrawPictureAndBrush(pattern);
    for (int y : {8, 40}) {
      ExpectPixel(8, y, c.at8, 2, c.what);
      ExpectPixel(24, y, c.at24, 2, c.what);
      ExpectPixel(40, y, c.at40, 2, c.what);
    }
  }
}

// The underwater layer: a 2:1 picture fitted into the square screen with
// bars above and below. Through the brush the slide differs from the plain
// one and keeps changing; the bars stay black. Without its effect the layer
// shows the composed slide plainly.
TEST_F(BrushConformance, TheUnderwaterLayerWobblesTheSlideAndKeepsTheBarsBlack) {
  DS_SlideContainer slide;
  auto layer = std::make_unique<FakeUndervater>();
  FakeUndervater& water = *layer;
  water.CreateDeviceResources();
  water.Layout(1, 1);
  water.RecreateVolatileResources();
  water.SetImage(Argb(4, 2, TexelColour), 128, 64, 0.5f);
  water.Layout(kSize, kSize);
  slide.layer = std::move(layer);
  const int xs[] = {8, 24, 40, 56}, ys[] = {24, 40};
  const auto draw = [&] {
    device->Clear(ClearFlags::Target, 0xFF808080, 1.0f, 0);
    slide.DrawSlide();
    slide.DrawSlideBorders();
    std::vector<std::uint32_t> probes;
    for (int y : ys)
      for (int x : xs) probes.push_back(Pixel(x, y) & 0xFFFFFFu);
    for (int x : {4, 32, 60}) {
      ExpectPixel(x, 4, {0, 0, 0}, 1, "bar above");
      ExpectPixel(x, 60, {0, 0, 0}, 1, "bar below");
    }
    return probes;
  };

  // No effect: the composed slide as it is.
  water.underwater.effect = nullptr;
  const std::vector<std::uint32_t> plain = draw();
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) ExpectPixel(xs[x], ys[y], TexelRgb(x, y), 2, "plain");

  water.underwater.effect = LoadEffect("content/effects/underwater.fxd");
  ASSERT_TRUE(water.underwater.effect);
  water.underwater.amplitude.SetValue(800);  // 0.1 of the picture
  std::vector<std::vector<std::uint32_t>> frames;
  for (float t : {0.2f, 0.4f, 0.6f}) {
    slide.MoveSlide(t);
    frames.push_back(draw());
  }
  EXPECT_NE(frames[0], plain);
  EXPECT_NE(frames[1], frames[0]);
  EXPECT_NE(frames[2], frames[1]);
}

// Working on the composed picture, which is made off the screen, a brush
// with a half mask still shows the composed picture in the other half: the
// screen underneath holds nothing of it.
TEST_F(BrushConformance, OnTheComposedPictureTheUnmaskedHalfShowsIt) {
  constexpr std::uint32_t kObject = 0xFF2040A0u;  // (32, 64, 160)
  const Rgba object{32, 64, 160};
  auto copy = std::make_unique<DS_BackgroundCopy>();
  copy->effect = LoadEffect("content/effects/background_copy.fxd");
  auto waves = std::make_unique<DS_WavesFX>();
  waves->effect = LoadEffect("content/effects/waves_brush.fxd");
  auto move = std::make_unique<DS_MoveFX>();
  move->effect = LoadEffect("content/effects/move_brush.fxd");
  auto pattern = std::make_unique<DS_PatternBrush>();
  pattern->effect = LoadEffect("content/effects/pattern_brush.fxd");
  pattern->frames = {{Argb(2, 2, [](auto, auto) { return 0xFFC02010u; }), 2, 2, 1.0f}};
  pattern->imageWidth = pattern->imageHeight = 32;
  struct Case {
    const char* what;
    std::unique_ptr<DS_FX_Constructor> brush;
    std::optional<Rgba> masked;  // none: the brush changes the object in its own way
  };
  Case cases[] = {{"background copy", std::move(copy), object},
                  {"waves", std::move(waves), object},
                  {"move", std::move(move), object},
                  {"pattern", std::move(pattern), Rgba{192, 32, 16}},
                  {"light", Light(), std::nullopt},
                  {"water", Water(), std::nullopt}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.brush->effect);
    c.brush->useBackground.value = 1;
    c.brush->mask = LeftHalfMask();
    DS_SlideContainer slide;
    slide.layer = std::move(layer_);
    slide.objects.push_back(std::make_unique<DS_BrushObj>(std::move(c.brush)));
    slide.objects.push_back(std::make_unique<ColourObject>(kObject));
    // What the screen held before: not part of the slide.
    device->Clear(ClearFlags::Target, 0xFFFF0000, 1.0f, 0);
    slide.DrawSlide();
    if (c.masked) ExpectPixel(6, 10, *c.masked, 3, "masked half");
    ExpectPixel(kSize - 6, 10, object, 3, "the other half");
    ExpectPixel(kSize - 6, kSize - 10, object, 3, "the other half");
    layer_ = std::move(slide.layer);
  }
}

}  // namespace
}  // namespace gfx::test::conformance
