// The flame and matrix code layers' drawing cases both devices run: the
// layer draws a frame as the slide does, and the probes find the fire and
// the glyphs where their rules put them.
#include <memory>
#include <optional>
#include <string>

#include "core/scene_context.h"
#include "core/unit_screen.h"
#include "device_conformance.h"
#include "document/resource_manager.h"
#include "lights/flame_light.h"
#include "lights/matrix_code_light.h"
#include "make_png.h"

namespace gfx::test::conformance {
namespace {

constexpr Rgba kBlue{0, 0, 0xFF}, kGreen{0, 0xFF, 0}, kYellow{0xFF, 0xFF, 0}, kBlack{0, 0, 0}, kWhite{0xFF, 0xFF, 0xFF};

// A layer's scene on a back buffer of the fixture's size, with a resource
// manager that serves the layer's pictures from PNG files made here.
class LightConformance : public DeviceConformance {
 protected:
  void SetUp() override {
    DeviceConformance::SetUp();
    if (HasFatalFailure()) return;
    screen_.backBufferWidth = width_;
    screen_.backBufferHeight = height_;
    manager_ = std::make_unique<DS_DocResManager>();
    scene_.emplace(core::SceneContext{.device = device.Get(), .resources = manager_.get(), .screen = &screen_});
  }
  void TearDown() override {
    manager_.reset();
    scene_.reset();
    DeviceConformance::TearDown();
  }

  void ServePicture(DS_FileLink3& link, int w, int h, std::uint32_t (*argb)(int, int, int, int)) {
    LibraryFile file;
    file.file_name = u"picture.png";
    file.SetData(MakePng(w, h, argb));
    manager_->AddImageFile(file, link);
  }

  // The layer's picture (a small texture standing for a picture of
  // width x height pixels), laid out over the back buffer.
  void Place(DS_2D_Light& layer, Ref<Texture> picture, int width, int height) {
    layer.SetImage(std::move(picture), width, height, static_cast<float>(height) / static_cast<float>(width));
    layer.Layout(1, 1);
  }
  void Show(DS_2D_Light& layer) {
    layer.RecreateVolatileResources();
    layer.Layout(static_cast<int>(width_), static_cast<int>(height_));
  }

  core::UnitScreen screen_;
  std::unique_ptr<DS_DocResManager> manager_;
  std::optional<core::ScopedSceneContext> scene_;
};

// --- the flame layer: a 1920 x 1200 picture on a 192 x 120 back buffer, a
// tenth of a picture pixel per back-buffer pixel.

std::uint32_t OpaqueYellow(int, int, int, int) { return 0xFFFFFF00u; }
std::uint32_t MidGrey(int, int, int, int) { return 0xFF808080u; }

class FlameConformance : public LightConformance {
 protected:
  FlameConformance() {
    width_ = 192;
    height_ = 120;
  }
};

TEST_F(FlameConformance, FireCoversTheLowerPartAndTheRestIsThePlainPicture) {
  // Blue and green columns, 24 back-buffer pixels each.
  const auto stripes = Argb(8, 4, [](std::uint32_t x, auto) { return x % 2 ? 0xFF00FF00u : 0xFF0000FFu; });
  const struct {
    const char* what;
    std::uint32_t offset;
    int show;
    bool heat;
    int fire_from;  // first row of fire; 120: none
  } cases[] = {
      {"offset 0", 0, 1, false, 43},
      {"offset 20", 20, 1, false, 55},
      {"showFlame 0", 0, 0, false, 120},
      {"heat distortion over the composed slide", 0, 1, true, 43},
  };
  for (const auto& c : cases) {
    DS_FlameLight layer;
    layer.flameOffset.value = c.offset;
    layer.showFlame.value = c.show;
    ServePicture(layer.flame.flameImage, 8, 8, OpaqueYellow);
    ServePicture(layer.flame.noiseImage, 8, 8, MidGrey);
    ServePicture(layer.heat.bumpImage, 8, 8, MidGrey);
    layer.CreateDeviceResources();
    ASSERT_TRUE(layer.HasFlameShaders()) << c.what;
    Place(layer, stripes, 1920, 1200);
    layer.PlaceQuads();
    if (c.heat) {
      layer.heat.effect = LoadEffect("content/effects/heat_distortion.fxd");
      ASSERT_TRUE(layer.heat.effect);
      layer.heat.bumpTexture = manager_->GetImageSet(layer.heat.bumpImage).textures.front().texture;
      layer.heatDistortion.value = 1;
    }
    Show(layer);
    layer.Move(1.0f);
    device->Clear(ClearFlags::Target, 0xFF808080u, 1.0f, 0);
    if (layer.UsesBackgroundCopy()) layer.BeginCapture();
    layer.DrawImage();
    layer.DrawBorders();
    for (int y : {5, 20, 38, 46, 60, 100, 117}) {
      const bool fire = y >= c.fire_from;
      for (int x : {12, 36}) {
        const Rgba want = fire ? kYellow : (x / 24) % 2 ? kGreen : kBlue;
        ExpectPixel(x, y, want, 24, std::string(c.what) + (fire ? ", fire" : ", picture"));
      }
    }
  }
}

// --- the matrix code layer: a 64 x 64 picture on a 64 x 64 back buffer,
// cells of 16 pixels (5 x 5, the last row and column off the screen).

std::uint32_t OpaqueWhite(int, int, int, int) { return 0xFFFFFFFFu; }

class MatrixConformance : public LightConformance {
 protected:
  // A layer with a white glyph strip (4 glyphs), no spinners, feeders that
  // emit nothing, and glyphs only in the given cells.
  void Prepare(DS_MatrixCodeLight& layer, Ref<Texture> picture, std::initializer_list<std::pair<int, int>> cells) {
    layer.spinnerCount.value = 0;
    ServePicture(layer.glyphImage, 4, 8, OpaqueWhite);
    layer.CreateDeviceResources();
    ASSERT_EQ(layer.gridParams.glyphCount, 4);
    Place(layer, std::move(picture), 64, 64);
    layer.RebuildGrid();
    layer.ResizeQuads();
    layer.BuildLuminance();
    Show(layer);
    MatrixGrid& grid = layer.cursor->grid;
    for (matrix_code::Feeder& f : grid.feeders) f = {1000, 0, grid.rows};
    for (auto [row, column] : cells) grid.Cell(row, column) = matrix_code::WithGlyph(0, 1);
  }
  void Frame(DS_MatrixCodeLight& layer) {
    layer.Move(0);
    device->Clear(ClearFlags::Target, 0xFF000000u, 1.0f, 0);
    layer.DrawImage();
    layer.DrawBorders();
  }
};

TEST_F(MatrixConformance, GlyphsSitOnTheCellGrid) {
  DS_MatrixCodeLight layer;
  layer.backgroundMode.value = 2;  // nothing under the glyphs
  layer.glyphColour.value = 0x00FFFFFF;
  Prepare(layer, Argb(4, 4, [](auto, auto) { return 0xFF0000FFu; }), {{1, 2}, {3, 0}});
  Frame(layer);
  const struct {
    int x, y;
    Rgba want;
  } probes[] = {{33, 17, kWhite}, {46, 30, kWhite}, {40, 24, kWhite}, {30, 24, kBlack}, {50, 24, kBlack},
                {40, 13, kBlack}, {40, 35, kBlack}, {2, 50, kWhite},  {14, 62, kWhite}, {18, 50, kBlack}};
  for (const auto& p : probes) ExpectPixel(p.x, p.y, p.want, 8, "glyph cells (1, 2) and (3, 0)");
}

TEST_F(MatrixConformance, TransparencyAndTheBrightnessBackground) {
  // Mode 0 with transparency 100: the blue picture untouched.
  {
    DS_MatrixCodeLight layer;
    layer.glyphColour.value = 0x00FFFFFF;
    layer.transparency.SetValue(100);
    Prepare(layer, Argb(4, 4, [](auto, auto) { return 0xFF0000FFu; }), {{1, 2}});
    Frame(layer);
    ExpectPixel(40, 24, kBlue, 8, "transparency 100 over the glyph");
    ExpectPixel(10, 10, kBlue, 8, "transparency 100 beside it");
  }
  // Mode 1 over a picture black on the left, white on the right: black
  // where the picture is black, green glyphs where it is white.
  {
    DS_MatrixCodeLight layer;
    layer.backgroundMode.value = 1;
    layer.glyphColour.value = 0x0000FF00;
    Prepare(layer, Argb(64, 64, [](std::uint32_t x, auto) { return x < 32 ? 0xFF000000u : 0xFFFFFFFFu; }),
            {{1, 0}, {1, 3}});
    ASSERT_TRUE(layer.luminance);
    Frame(layer);
    ExpectPixel(8, 24, kBlack, 8, "a glyph over black");
    ExpectPixel(56, 24, kGreen, 8, "a glyph over white");
    ExpectPixel(56, 8, kBlack, 8, "no glyph: black");
  }
}

}  // namespace
}  // namespace gfx::test::conformance
