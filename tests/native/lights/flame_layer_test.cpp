// The flame layer on the recording device: where the fire lies, what a
// missing effect or a shader the device refuses leaves, and that the
// drawing hands a clean pipeline on.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effect_description.h"
#include "effect_writer.h"
#include "gfx/recording/recording_device.h"
#include "lights/flame_light.h"
#include "test_screen.h"

namespace {

// A device that, when told to, takes no pixel shaders.
class ShaderRefusingDevice : public gfx::RecordingDevice {
 public:
  ShaderRefusingDevice() : RecordingDevice(1920, 1200) {}
  core::HResult CreatePixelShader(std::string_view assembly, gfx::Ref<gfx::PixelShader>* shader) override {
    // Only pixel shader creation is overridden, so vertex shaders and textures still succeed and a
    // test sees the loss of this one resource alone.
    if (refuse) {
      *shader = nullptr;
      return core::kErrOutOfVideoMemory;
    }
    return RecordingDevice::CreatePixelShader(assembly, shader);
  }
  bool refuse = false;
};

// The device is declared before the screen because the screen is built from its pointer. Members
// are destroyed in reverse order, so the screen goes first.
class FlameLayerTest : public ::testing::Test {
 protected:
  // Brings a layer to the state it has before its first frame. A width of 0 leaves the picture
  // null. A failed ASSERT here returns from this helper only, and the calling test runs on.
  void Prepare(DS_FlameLight& layer, int width, int height) {
    gfx::Ref<gfx::Texture> picture;
    if (width > 0)
      ASSERT_EQ(device->CreateTexture(width, height, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &picture),
                core::kOk);
    layer.CreateDeviceResources();
    // The cast comes before the division, since 1200 / 1920 in integers would be 0 instead of
    // 0.625. Without a width the proportion falls back to 1.
    layer.SetImage(picture, width, height, width > 0 ? static_cast<float>(height) / width : 1.0f);
    layer.PlaceQuads();
    layer.RecreateVolatileResources();
    layer.Layout(1920, 1200);
  }
  // Top and bottom of a quad's positions.
  static std::pair<float, float> Span(DS_SimpleMesh<DX_V::PT>& quad) {
    const DX_V::PT* v = quad.Lock();
    // A quad that cannot be locked gives -1 for both edges, which matches no expected span, so the
    // comparison fails without reading through null.
    if (!v) return {-1, -1};
    std::pair<float, float> s{v[0].y, v[0].y};
    for (int i = 1; i < 4; ++i) s = {std::min(s.first, v[i].y), std::max(s.second, v[i].y)};
    quad.Unlock();
    return s;
  }
  // Whether the log has the line, and where.
  long Find(const std::string& line, std::size_t from = 0) const {
    const auto& log = device->Log();
    // Matches the start of a line, so arguments may be left out. Passing an earlier hit as the
    // starting point lets a test prove the order of two calls.
    for (std::size_t i = from; i < log.size(); ++i)
      if (log[i].rfind(line, 0) == 0) return static_cast<long>(i);
    return -1;
  }

  gfx::Ref<ShaderRefusingDevice> device = gfx::MakeRef<ShaderRefusingDevice>();
  TestScreen screen{1920, 1200, device.Get()};
};

TEST_F(FlameLayerTest, TheFireCoversTheLowest65PercentMovedByTheOffset) {
  // The top lies at 35% of the height: 0.35 * 1200 = 420, and 0.35 * 600 = 210. Offset 20 moves
  // both edges by 120, so the fire keeps its height of 780.
  const struct {
    int width, height;
    std::uint32_t offset;
    float top, bottom, aspect;
  } cases[] = {
      {1920, 1200, 0, 420, 1200, 0.625f},
      {1920, 1200, 20, 540, 1320, 0.625f},
      {800, 600, 0, 210, 600, 0.75f},
      {0, 0, 0, 0, 0, 1.0f},  // no picture: no proportions to divide
  };
  for (const auto& c : cases) {
    DS_FlameLight layer;
    layer.flameOffset.value = c.offset;
    Prepare(layer, c.width, c.height);
    const auto [top, bottom] = Span(layer.flame);
    EXPECT_FLOAT_EQ(top, c.top) << c.width << " x " << c.height << " offset " << c.offset;
    EXPECT_FLOAT_EQ(bottom, c.bottom);
    EXPECT_FLOAT_EQ(layer.heat.aspect, c.aspect);
    // The heat quad spans the whole picture and ignores the flame offset.
    EXPECT_EQ(Span(layer.heat), (std::pair<float, float>{0.0f, static_cast<float>(c.height)}));
  }
}

TEST_F(FlameLayerTest, WithoutAHeatEffectTheSlideIsNotCaptured) {
  DS_FlameLight layer;
  // The setting starts at 1 and Prepare turns it to 0, as no heat effect is there for it.
  ASSERT_EQ(layer.heatDistortion.value, 1);
  Prepare(layer, 1920, 1200);
  EXPECT_EQ(layer.heatDistortion.value, 0);
  EXPECT_FALSE(layer.UsesBackgroundCopy());
  device->ClearLog();
  layer.DrawBorders();
  const auto& log = device->Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("DrawPrimitive", 0) == 0; }),
            4)
      << "the bars alone";
}

// The heat distortion draws the composed slide through its effect only
// under the setting that captured it; other values draw the bars alone.
TEST_F(FlameLayerTest, OnlyHeatDistortion1DrawsTheComposedSlideThroughTheEffect) {
  std::ifstream in(std::string(GLIMMER_SOURCE_DIR) + "/content/effects/heat_distortion.fxd");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  fxbuild::EffectDescription description;
  std::vector<std::uint8_t> data;
  std::string error;
  ASSERT_TRUE(fxbuild::ParseDescription(text, &description, &error) && fxbuild::BuildEffect(description, &data, &error))
      << error;
  // Four draws are the bars and the fifth is the slide through the effect. Setting 2 shows that
  // being nonzero is not enough.
  const struct {
    std::int32_t setting;
    long draws;
  } cases[] = {{1, 5}, {0, 4}, {2, 4}};
  for (const auto& c : cases) {
    DS_FlameLight layer;
    Prepare(layer, 1920, 1200);
    // The effect is attached by hand after Prepare, which has already switched the setting off, so
    // the case's value must be written after it too.
    ASSERT_EQ(device->CreateEffect(data.data(), data.size(), &layer.heat.effect), core::kOk);
    layer.heatDistortion.value = c.setting;
    layer.Move(0.5f);
    if (layer.UsesBackgroundCopy()) layer.BeginCapture();
    layer.DrawImage();
    device->ClearLog();
    layer.DrawBorders();
    const auto& log = device->Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("DrawPrimitive", 0) == 0; }),
              c.draws)
        << "heatDistortion " << c.setting;
    EXPECT_EQ(device->CurrentRenderTarget(), device->BackBuffer()) << "heatDistortion " << c.setting;
  }
}

TEST_F(FlameLayerTest, TheFireIsDrawnThroughItsShadersAndLeavesNoneBound) {
  DS_FlameLight layer;
  Prepare(layer, 1920, 1200);
  ASSERT_TRUE(layer.HasFlameShaders()) << "the shader texts assemble";
  layer.Move(0.5f);
  device->ClearLog();
  layer.DrawImage();
  const long ps = Find("SetPixelShader(ps");
  ASSERT_NE(ps, -1);
  // The search starts at the shader's line, so an earlier strip cannot be taken for the fire. The
  // two resets are then looked for after this draw.
  const long draw = Find("DrawPrimitive(TriangleStrip, 0, 2)", ps);
  ASSERT_NE(draw, -1);
  EXPECT_NE(Find("SetPixelShader(null)", draw), -1);
  EXPECT_NE(Find("SetVertexShader(null)", draw), -1);

  const struct {
    const char* what;
    bool refuse;
    int show;
  } cases[] = {{"a refused pixel shader", true, 1}, {"showFlame 0", false, 0}};
  for (const auto& c : cases) {
    DS_FlameLight plain;
    plain.showFlame.value = c.show;
    // This must be set before Prepare, because the layer creates its shaders in there.
    device->refuse = c.refuse;
    Prepare(plain, 1920, 1200);
    device->ClearLog();
    plain.DrawImage();
    // The prefix also matches a call with null, so the plain path must not touch the pixel shader
    // at all.
    EXPECT_EQ(Find("SetPixelShader("), -1) << c.what;
    EXPECT_NE(Find("DrawPrimitive"), -1) << c.what << ": the picture is drawn";
    device->refuse = false;
  }
}

}  // namespace
