// The sprite families' drawing cases both devices run: a layer over a dark
// picture draws one family's swarm as the slide does, and the probes find
// the sprites where the family's rules put them.
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <string>

#include "core/random.h"
#include "core/scene_context.h"
#include "core/unit_screen.h"
#include "scene_conformance.h"
#include "document/resource_manager.h"
#include "layers/layer_2d.h"
#include "make_png.h"
#include "sprites/fish.h"
#include "sprites/small_families.h"
#include "sprites/sprite_array.h"
#include "sprites/static_objects.h"

namespace gfx::test::conformance {
namespace {

constexpr Rgba kWhite{0xFF, 0xFF, 0xFF}, kDark{0x18, 0x18, 0x18}, kRed{0xFF, 0, 0}, kGreen{0, 0xFF, 0};
constexpr float kPi = std::numbers::pi_v<float>;

std::uint32_t OpaqueWhite(int, int, int, int) { return 0xFFFFFFFFu; }
// Red on the left half, green on the right: which way a picture faces.
std::uint32_t RedThenGreen(int x, int, int w, int) { return x < w / 2 ? 0xFFFF0000u : 0xFF00FF00u; }

// The layer's picture fills the back buffer exactly.
class SpriteConformance : public SceneConformance {
 protected:
  // Points the family at a w x h picture of the document.
  void SpritePicture(DS_BaseSpriteProp& family, int w, int h, std::uint32_t (*argb)(int, int, int, int)) {
    LibraryFile file;
    file.file_name = u"sprite.png";
    file.SetData(MakePng(w, h, argb));
    manager_->AddImageFile(file, family.image);
  }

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

  // The back buffer's pixel at picture position (x, y).
  void ExpectPicturePixel(float x, float y, Rgba want, const std::string& what) {
    ExpectPixel(static_cast<int>(std::lround(scale_ * x)), static_cast<int>(std::lround(scale_ * y)), want, 16, what);
  }

};

// The shipped watermark: a 420-pixel-wide picture centred at (953, 1176)
// of a 1920 x 1200 picture, drawn once at full opacity without a tint.
TEST_F(SpriteConformance, StaticPictureSitsAtItsPlacement) {
  Picture(1920, 1200);  // a quarter of a picture pixel per back-buffer pixel
  DS_StatObjConstructor watermark;
  watermark.placement.extra1.value = 953;
  watermark.placement.extra2.value = 1176;
  watermark.size.value = 420;
  SpritePicture(watermark, 420, 40, OpaqueWhite);
  std::unique_ptr<DS_ABObj> object = watermark.CreateObject();
  DS_SpriteArrayObj& array = Array(object);
  ASSERT_EQ(array.instances.size(), 1u);
  Frame(*object, 0.03f);
  // 420 x 40 picture pixels: x 743..1163, y 1156..1196.
  EXPECT_EQ(array.owner->GetViewQuad().Left(), 743);
  EXPECT_EQ(array.owner->GetViewQuad().Right(), 1163);
  ExpectPicturePixel(953, 1176, kWhite, "its centre");
  ExpectPicturePixel(760, 1176, kWhite, "near its left end");
  ExpectPicturePixel(1146, 1176, kWhite, "near its right end");
  ExpectPicturePixel(953, 1162, kWhite, "near its top");
  ExpectPicturePixel(720, 1176, kDark, "left of it");
  ExpectPicturePixel(1190, 1176, kDark, "right of it");
  ExpectPicturePixel(953, 1140, kDark, "above it");
}

TEST_F(SpriteConformance, StaticPictureTurnedNinetySwapsItsBox) {
  Picture(480, 300);
  struct Case {
    std::uint32_t rotation;
    float width, height;  // of the drawn box
  } cases[] = {{0, 200, 100}, {90, 100, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE("rotation " + std::to_string(c.rotation));
    DS_StatObjConstructor picture;
    picture.placement.extra1.value = 240;
    picture.placement.extra2.value = 150;
    picture.size.value = 200;
    picture.rotation.value = c.rotation;
    SpritePicture(picture, 200, 100, RedThenGreen);
    std::unique_ptr<DS_ABObj> object = picture.CreateObject();
    Frame(*object, 0.03f);
    const float hw = c.width / 2, hh = c.height / 2;
    const core::QuadSpec box = Array(object).owner->GetViewQuad();
    EXPECT_EQ(box.Right() - box.Left(), c.width);
    EXPECT_EQ(box.Bottom() - box.Top(), c.height);
    ExpectPicturePixel(240 - hw - 8, 150, kDark, "left of the box");
    ExpectPicturePixel(240 + hw + 8, 150, kDark, "right of the box");
    ExpectPicturePixel(240, 150 - hh - 8, kDark, "above the box");
    ExpectPicturePixel(240, 150 + hh + 8, kDark, "below the box");
    if (c.rotation == 0) {
      ExpectPicturePixel(240 - hw + 8, 150, kRed, "its left end");
      ExpectPicturePixel(240 + hw - 8, 150, kGreen, "its right end");
    } else {
      // Counter-clockwise: the picture's right end is now at the top.
      ExpectPicturePixel(240, 150 - hh + 8, kGreen, "its top");
      ExpectPicturePixel(240, 150 + hh - 8, kRed, "its bottom");
    }
  }
}

TEST_F(SpriteConformance, FlowerBaseStaysPutWhileItsTopSways) {
  Picture(480, 300);
  // A 40 x 80 picture at (240, 150): its foot at (240, 190), its top at
  // y 110. Leaning by 30 degrees moves the top by 80 x tan 30 = 46 pixels.
  struct Case {
    const char* what;
    float phase;
    float topShift;
  } cases[] = {{"leaning one way", kPi / 2, -46.2f}, {"the other way", -kPi / 2, 46.2f}, {"upright", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_FlowerConstructor flower;
    flower.placement.extra1.value = 240;
    flower.placement.extra2.value = 150;
    flower.size.value = 80;
    flower.swayAmplitude = 30;
    flower.speed.value = 0;  // the clock stays at 0: the phase alone leans it
    SpritePicture(flower, 40, 80, OpaqueWhite);
    std::unique_ptr<DS_ABObj> object = flower.CreateObject();
    Array(object).instances.at(0).velocity.y = c.phase;
    Frame(*object, 0.03f);
    ExpectPicturePixel(240, 186, kWhite, "the foot");
    ExpectPicturePixel(216, 186, kDark, "left of the foot");
    ExpectPicturePixel(264, 186, kDark, "right of the foot");
    const float top = 240 + c.topShift * (190.0f - 114.0f) / 80.0f;
    ExpectPicturePixel(top, 114, kWhite, "the top, where the lean puts it");
    if (c.topShift != 0) ExpectPicturePixel(240, 114, kDark, "where the upright top would be");
  }
}

TEST_F(SpriteConformance, FishMovingLeftIsDrawnMirrored) {
  Picture(480, 300);
  // The picture faces right: its head (green) on the right.
  std::set<bool> seen;
  for (std::uint32_t seed = 1; seed <= 12 && seen.size() < 2; ++seed) {
    DS_FishConstructor fish;
    fish.size.value = 64;
    fish.driftY = 0;
    fish.speed.value = 0;
    fish.viewLeft = fish.viewRight = 0.5f;  // spawned at the view's middle
    fish.viewTop = fish.viewBottom = 0.5f;
    SpritePicture(fish, 64, 32, RedThenGreen);
    core::SeedRandom(seed);
    std::unique_ptr<DS_ABObj> object = fish.CreateObject();
    const SpriteInstance& s = Array(object).instances.at(0);
    const bool left = s.velocity.x < 0;
    if (!seen.insert(left).second) continue;
    SCOPED_TRACE(left ? "moving left" : "moving right");
    Frame(*object, 0.03f);
    ExpectPicturePixel(240 - 20, 150, left ? kGreen : kRed, "the left half");
    ExpectPicturePixel(240 + 20, 150, left ? kRed : kGreen, "the right half");
    ExpectPicturePixel(240 + 40, 150, kDark, "beyond it");
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(SpriteConformance, LightningNeverShowsAtSpeedZeroAndFlashesOtherwise) {
  Picture(480, 300);
  for (std::uint32_t speed : {0u, 50u}) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    DS_LightingConstructor lightning;
    lightning.count.value = 3;
    lightning.size.value = 60;
    lightning.speed.value = speed;
    lightning.additive.value = 0;
    SpritePicture(lightning, 8, 8, OpaqueWhite);
    core::SeedRandom(2);
    std::unique_ptr<DS_ABObj> object = lightning.CreateObject();
    DS_SpriteArrayObj& array = Array(object);
    int lit = 0;
    for (int frame = 1; frame <= 120; ++frame) {
      Frame(*object, 0.05f * static_cast<float>(frame));
      for (const SpriteInstance& s : array.instances) {
        if (s.alphaFactor == 1) {
          ++lit;
          ExpectPicturePixel(s.position.x, s.position.y, kWhite, "a fresh flash, frame " + std::to_string(frame));
        } else if (s.alphaFactor == 0) {
          // Dark sprites leave the picture as it was, unless a lit one
          // covers the same place.
          bool covered = false;
          for (const SpriteInstance& o : array.instances)
            covered |= o.alphaFactor > 0 && std::fabs(o.position.x - s.position.x) < 45 &&
                       std::fabs(o.position.y - s.position.y) < 45;
          if (!covered) ExpectPicturePixel(s.position.x, s.position.y, kDark, "a dark flash");
        }
      }
      if (HasFailure()) return;
    }
    if (speed == 0)
      EXPECT_EQ(lit, 0);
    else
      EXPECT_GT(lit, 2);
  }
}

}  // namespace
}  // namespace gfx::test::conformance
