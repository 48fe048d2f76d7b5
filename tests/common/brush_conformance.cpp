// The shader brushes drawn by their layer on both devices, with the effects
// the shared library carries: a mask limits what changes, a brush that
// works on the composed picture shows what was drawn before it, and a brush
// without its effect leaves the picture as it is.
#include <memory>
#include <string>

#include "brushes/brush_obj.h"
#include "brushes/light_fx.h"
#include "brushes/water_fx.h"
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
  std::unique_ptr<DS_LightFX> Light() {
    auto light = std::make_unique<DS_LightFX>();
    light->amount.SetValue(100);
    light->effect = LoadEffect("content/effects/light_brush.fxd");
    return light;
  }
  // A water brush tinting by (1, 0.5, 0) without shadows.
  std::unique_ptr<DS_WaterFX> Water() {
    auto water = std::make_unique<DS_WaterFX>();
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

}  // namespace
}  // namespace gfx::test::conformance
