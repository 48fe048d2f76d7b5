// The 3D objects' drawing cases both devices run: meshes loaded from .x
// text through the resource manager and drawn by the layer as the slide
// draws them. The clock's face is as wide as its size around its centre
// with the hands where the time puts them; butterflies draw only around
// their band, and their wings beat from frame to frame.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>

#include "core/random.h"
#include "core/scene_context.h"
#include "core/unit_screen.h"
#include "scene_conformance.h"
#include "document/resource_manager.h"
#include "layers/layer_2d.h"
#include "make_png.h"
#include "objects3d/clock_time.h"
#include "objects3d/object_3d.h"

namespace gfx::test::conformance {
namespace {

constexpr Rgba kWhite{0xFF, 0xFF, 0xFF}, kBlack{0, 0, 0}, kDark{0x18, 0x18, 0x18};
constexpr float kPi = std::numbers::pi_v<float>;

std::uint32_t OpaqueWhite(int, int, int, int) { return 0xFFFFFFFFu; }
std::uint32_t OpaqueBlack(int, int, int, int) { return 0xFF000000u; }

// A .x text mesh from positions (x, y, z, u, v) and triangles.
std::string XText(const std::vector<std::array<float, 5>>& v, const std::vector<std::array<int, 3>>& t) {
  std::string s = "xof 0303txt 0032\nMesh Shape {\n " + std::to_string(v.size()) + ";\n";
  for (std::size_t i = 0; i < v.size(); ++i)
    s += " " + std::to_string(v[i][0]) + ";" + std::to_string(v[i][1]) + ";" + std::to_string(v[i][2]) +
         (i + 1 < v.size() ? ";,\n" : ";;\n");
  s += " " + std::to_string(t.size()) + ";\n";
  for (std::size_t i = 0; i < t.size(); ++i)
    s += " 3;" + std::to_string(t[i][0]) + "," + std::to_string(t[i][1]) + "," + std::to_string(t[i][2]) +
         (i + 1 < t.size() ? ";,\n" : ";;\n");
  s += " MeshTextureCoords {\n  " + std::to_string(v.size()) + ";\n";
  for (std::size_t i = 0; i < v.size(); ++i)
    s += "  " + std::to_string(v[i][3]) + ";" + std::to_string(v[i][4]) + (i + 1 < v.size() ? ";,\n" : ";;\n");
  return s + " }\n}\n";
}

// The clock's disc: radius 50 in the x-z plane.
std::string Disc() {
  std::vector<std::array<float, 5>> v = {{0, 0, 0, 0.5f, 0.5f}};
  std::vector<std::array<int, 3>> t;
  constexpr int kSides = 48;
  for (int s = 0; s < kSides; ++s) {
    const float a = 2 * kPi * static_cast<float>(s) / kSides;
    v.push_back({50 * std::cos(a), 0, 50 * std::sin(a), 0.5f + std::cos(a) / 2, 0.5f - std::sin(a) / 2});
    t.push_back({0, 1 + (s + 1) % kSides, 1 + s});
  }
  return XText(v, t);
}

// A butterfly's body along z and a wing reaching out along +x.
std::string Body() {
  return XText({{-5, -5, -35, 0, 0}, {5, -5, -35, 1, 0}, {5, 5, 35, 1, 1}, {-5, 5, 35, 0, 1}, {0, 0, 40, 0.5f, 1}},
               {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}});
}
std::string Wing() { return XText({{0, 0, 40, 0, 0}, {60, 0, 40, 1, 0}, {60, 0, -40, 1, 1}, {0, 0, -40, 0, 1}}, {{0, 1, 2}, {0, 2, 3}}); }

class ObjectConformance : public SceneConformance {
 protected:
  // A dark 480 x 300 picture over the whole back buffer: a picture pixel is
  // a back-buffer pixel.
  void SetUp() override {
    SceneConformance::SetUp();
    if (HasFatalFailure()) return;
    SceneConformance::Picture(480, 300);
  }

  void TearDown() override {
    objects3d::SetTimeOfDaySource(nullptr);
    SceneConformance::TearDown();
  }

  // The document's copy of a library resource (mesh text or picture).
  void Media(std::int64_t id, std::vector<std::uint8_t> bytes) {
    LibraryFile file;
    file.file_name = u"media";
    file.SetData(bytes);
    manager_->RawFiles[ResourceKey::FromLibrary(u"shared_assets.dll", id)].push_back(file);
  }
  void Media(std::int64_t id, const std::string& text) { Media(id, std::vector<std::uint8_t>(text.begin(), text.end())); }
  void Picture(DS_ImageFileLink& link, std::uint32_t (*argb)(int, int, int, int)) {
    LibraryFile file;
    file.file_name = u"picture.png";
    file.SetData(MakePng(16, 16, argb));
    manager_->AddImageFile(file, link);
  }

  void Frame(DS_ABObj& object, float time) {
    object.Move(time);
    device->Clear(ClearFlags::Target, 0xFF808080, 1.0f, 0);
    layer_->DrawImage();
    object.Render(*layer_);
    layer_->DrawBorders();
  }

};

// A white face of size 280 centred at (240, 150) with black hands at 3:00:
// the hour hand points right, the minute hand up.
TEST_F(ObjectConformance, ClockIsItsSizeAroundItsCentre) {
  objects3d::SetTimeOfDaySource([](objects3d::TimeOfDay& t) {
    t = {3, 0, 0};
    return true;
  });
  Media(70, Disc());
  DS_ClockConstructor clock;
  clock.placement.extra1.value = 240;
  clock.placement.extra2.value = 150;
  clock.size.value = 280;
  Picture(clock.texture, OpaqueWhite);
  Picture(clock.handsTexture, OpaqueBlack);
  std::unique_ptr<DS_ABObj> object = clock.CreateObject();
  ASSERT_TRUE(object);
  Frame(*object, 0.03f);
  // The rim: radius 140.
  ExpectPixel(240 + 134, 150, kWhite, 16, "inside the rim, right");
  ExpectPixel(240 + 146, 150, kDark, 16, "outside the rim, right");
  ExpectPixel(240 - 134, 150, kWhite, 16, "inside the rim, left");
  ExpectPixel(240 - 146, 150, kDark, 16, "outside the rim, left");
  ExpectPixel(240, 150 - 134, kWhite, 16, "inside the rim, top");
  ExpectPixel(240, 150 - 146, kDark, 16, "outside the rim, top");
  ExpectPixel(240, 150 + 134, kWhite, 16, "inside the rim, bottom");
  ExpectPixel(240, 150 + 146, kDark, 16, "outside the rim, bottom");
  // The hands (2.8 pixels wide): the hour hand reaches 70 to the right,
  // the minute hand 90 up.
  ExpectPixel(240 + 40, 150, kBlack, 24, "the hour hand");
  ExpectPixel(240, 150 - 60, kBlack, 24, "the minute hand");
  ExpectPixel(240 + 90, 150, kWhite, 16, "past the hour hand's tip");
  ExpectPixel(240 - 40, 150, kWhite, 16, "no hand at nine");
  ExpectPixel(240, 150 + 40, kWhite, 16, "no hand at six");
}

// Butterflies over the band y 150..240 (fractions 0.5..0.8): right after
// they start, everything drawn lies near the band, and the next frames
// differ as the wings beat.
TEST_F(ObjectConformance, ButterfliesDrawAroundTheirBandAndBeatTheirWings) {
  Media(68, Body());
  Media(69, Wing());
  DS_ButterflyConstructor butterflies;
  butterflies.count.value = 4;
  butterflies.size.value = 100;
  butterflies.viewTop = 0.5f, butterflies.viewBottom = 0.8f;
  Picture(butterflies.bodyTexture, OpaqueWhite);
  Picture(butterflies.texture, OpaqueWhite);
  core::SeedRandom(5);
  std::unique_ptr<DS_ABObj> object = butterflies.CreateObject();
  ASSERT_TRUE(object);
  std::vector<std::uint32_t> frames[3];
  for (int k = 0; k < 3; ++k) {
    Frame(*object, 0.03f * static_cast<float>(k + 1));
    frames[k] = BackBufferPixels();
    ASSERT_EQ(frames[k].size(), 480u * 300u);
  }
  int drawn = 0, outside = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 480; ++x) {
      const std::uint32_t p = frames[0][std::size_t(y) * 480 + x];
      if (((p >> 16) & 0xFF) < 0x60) continue;  // the dark picture
      ++drawn;
      // A butterfly reaches at most about 40 pixels from its body.
      if (y < 150 - 45 || y > 240 + 45) ++outside;
    }
  EXPECT_GT(drawn, 100) << "the butterflies are drawn";
  EXPECT_EQ(outside, 0) << "pixels drawn away from the band";
  EXPECT_NE(frames[0], frames[1]) << "the wings beat";
  EXPECT_NE(frames[1], frames[2]) << "the wings beat";
}

}  // namespace
}  // namespace gfx::test::conformance
