// Sprite swarms with real Direct3D 9 over a dark picture: a god ray is a
// bright band slanted at its angle, and a flow's sprites move between two
// frames in the flow's direction.
#include <cmath>
#include <memory>
#include <string>

#include "d3d9_fixture.h"
#include "document/resource_manager.h"
#include "core/scene_context.h"
#include "layers/layer_2d.h"
#include "sprites/flow.h"
#include "sprites/god_ray.h"
#include "sprites/sprite_array.h"

namespace gfx::test {
namespace {

constexpr Rgb kWhite{0xFF, 0xFF, 0xFF}, kDark{0x18, 0x18, 0x18};

// The picture is 400 x 300 on an 800 x 600 screen: two screen pixels a
// picture pixel, no bars. Sprites are placed in picture pixels.
class SpriteDrawTest : public D3D9Test {
 protected:
  SpriteDrawTest() {
    back_buffer_width = 800;
    back_buffer_height = 600;
  }

  void SetUp() override {
    D3D9Test::SetUp();
    manager_ = std::make_unique<DS_DocResManager>();
    scene_.emplace(core::SceneContext{.device = device.Get(), .resources = manager_.get(), .screen = &screen_});
    const auto dark = MakeTexture(400, 300, [](std::uint32_t, std::uint32_t) { return 0xFF181818u; });
    layer_ = std::make_unique<DS_2D_Light>();
    layer_->CreateDeviceResources();
    layer_->SetImage(dark, 400, 300, 0.75f);
    layer_->Layout(1, 1);
    layer_->RecreateVolatileResources();
    // The slide's placement, published as the slide show does.
    screen_.Show(layer_->Layout(800, 600));
  }

  // The layer and the document's media go before the device.
  void TearDown() override {
    layer_.reset();
    manager_.reset();
    scene_.reset();
    D3D9Test::TearDown();
  }

  // Points the family at an opaque white picture of the document, made
  // from a PNG file as the document's pictures are.
  void WhitePicture(DS_BaseSpriteProp& family) {
    LibraryFile file;
    file.file_name = u"white.png";
    file.SetData(MakePng(8, 8, [](int, int, int, int) { return 0xFFFFFFFFu; }));
    manager_->AddImageFile(file, family.image);
  }

  // The sprite array the family makes for its slide.
  static DS_SpriteArrayObj& Array(std::unique_ptr<DS_ABObj>& object) {
    auto* array = dynamic_cast<DS_SpriteArrayObj*>(object.get());
    EXPECT_TRUE(array);
    return *array;
  }

  // One frame as the slide draws it: move, the picture, the swarm.
  void Frame(DS_ABObj& object, float time) {
    object.Move(time);
    device->Clear(ClearFlags::Target, 0xFF808080, 1.0f, 0);
    layer_->DrawImage();
    object.Render(*layer_);
    layer_->DrawBorders();
  }

  // The pixel of the screen at picture position (x, y).
  void ExpectPicturePixel(float x, float y, Rgb want, const std::string& what) {
    ExpectPixel(static_cast<int>(std::lround(2 * x)), static_cast<int>(std::lround(2 * y)), want, 16, what);
  }

  core::UnitScreen screen_{.backBufferWidth = 800, .backBufferHeight = 600};
  std::unique_ptr<DS_DocResManager> manager_;
  std::optional<core::ScopedSceneContext> scene_;
  std::unique_ptr<DS_2D_Light> layer_;
};

TEST_F(SpriteDrawTest, GodRayIsABrightBandSlantedAtItsAngle) {
  struct Case {
    unsigned angle;
    float slope;  // the band's centre moves this many pixels right per pixel down
  } cases[] = {{90, 0.0f}, {60, -0.5774f}, {115, 0.4663f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("rayAngle " + std::to_string(c.angle));
    DS_GodRayConstructor rays;
    rays.count.value = 1;
    rays.size.value = 30;
    rays.rayAngle.value = c.angle;
    WhitePicture(rays);
    std::unique_ptr<DS_ABObj> object = rays.CreateObject();
    SpriteInstance& ray = Array(object).instances.at(0);
    // The shaft at the middle of the picture, fully lit, not drifting.
    ray.position.x = 200;
    ray.velocity.x = 0;
    ray.alphaFactor = 1;
    Frame(*object, 0.03f);

    // As tall as the picture, centred on its middle row.
    EXPECT_FLOAT_EQ(ray.position.y, 150);
    EXPECT_FLOAT_EQ(ray.halfHeight, 150);
    for (float y : {12.0f, 75.0f, 150.0f, 225.0f, 288.0f}) {
      const float centre = 200 + c.slope * (y - 150);
      const std::string row = "row " + std::to_string(static_cast<int>(y));
      ExpectPicturePixel(centre, y, kWhite, row + ", inside the band");
      ExpectPicturePixel(centre - 11, y, kWhite, row + ", near its left edge");
      ExpectPicturePixel(centre + 11, y, kWhite, row + ", near its right edge");
      ExpectPicturePixel(centre - 25, y, kDark, row + ", left of the band");
      ExpectPicturePixel(centre + 25, y, kDark, row + ", right of the band");
    }
  }
}

TEST_F(SpriteDrawTest, FlowMovesItsSpritesInItsDirection) {
  struct Case {
    unsigned angle;
    float dx, dy;  // direction of travel in picture pixels, y down
  } cases[] = {{0, 1, 0}, {270, 0, 1}, {135, -0.7071f, -0.7071f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("flowAngle " + std::to_string(c.angle));
    DS_FlowConstructor flow;
    flow.count.value = 2;
    flow.size.value = 12;
    flow.flowSpeed = 100;
    flow.flowAngle.value = c.angle;
    WhitePicture(flow);
    std::unique_ptr<DS_ABObj> object = flow.CreateObject();
    DS_SpriteArrayObj& array = Array(object);
    const float start[2][2] = {{150, 110}, {250, 190}};
    for (int i = 0; i < 2; ++i) array.instances.at(i).position = {start[i][0], start[i][1], 0};

    // Speed 50 runs the clock in real time: 100 picture pixels a second.
    Frame(*object, 0.03f);
    for (int i = 0; i < 2; ++i) {
      const float x = start[i][0] + 3 * c.dx, y = start[i][1] + 3 * c.dy;
      ExpectPicturePixel(x, y, kWhite, "sprite " + std::to_string(i) + " in the first frame");
    }
    for (int frame = 2; frame <= 10; ++frame) Frame(*object, 0.03f * frame);
    for (int i = 0; i < 2; ++i) {
      const std::string sprite = "sprite " + std::to_string(i);
      const float x = start[i][0] + 30 * c.dx, y = start[i][1] + 30 * c.dy;
      ExpectPicturePixel(x, y, kWhite, sprite + " 30 pixels on");
      ExpectPicturePixel(start[i][0], start[i][1], kDark, sprite + " has left its first place");
      ExpectPicturePixel(start[i][0] - 20 * c.dx, start[i][1] - 20 * c.dy, kDark, sprite + ", behind it");
    }
  }
}

}  // namespace
}  // namespace gfx::test
