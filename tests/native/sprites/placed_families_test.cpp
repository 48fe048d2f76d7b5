// Spawn and update rules of the placed families: static pictures, flowers
// and discharges, on plain sprite instances.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/random.h"
#include "family_fixture.h"
#include "gfx/recording/recording_device.h"
#include "sprites/sprite_array.h"
#include "sprites/static_objects.h"

namespace {

using sprite_test::DrawsUsed;
using SpriteFamilies = sprite_test::SpriteFamilies;

// A sprite of a placed family as the runtime array makes it, for a picture
// of the given aspect (height / width).
SpriteInstance SpawnedPicture(DS_StatObjConstructor& family, float aspect) {
  family.pictureAspect = aspect;
  SpriteInstance s;
  family.InitSpriteInstance(s);
  s.alphaFactor = 1;
  family.UpdateVertexColor(s);
  family.SpawnSprite(s);
  return s;
}

void Place(DS_StatObjConstructor& family, int cx, int cy, std::uint32_t size, std::uint32_t rotation) {
  family.placement.extra1.value = cx;
  family.placement.extra2.value = cy;
  family.size.value = size;
  family.rotation.value = rotation;
}

// The middle of the quad's lower edge and of its upper edge.
core::Vec3 LowerMiddle(const SpriteInstance& s) { return s.position + s.axisY * s.halfHeight; }
core::Vec3 UpperMiddle(const SpriteInstance& s) { return s.position - s.axisY * s.halfHeight; }

// --- static pictures ----------------------------------------------------------

TEST_F(SpriteFamilies, StaticPictureBoxIsTheTurnedPicturesBox) {
  struct Case {
    const char* what;
    float aspect;
    std::uint32_t size, rotation;
    int cx, cy;
    int left, right, top, bottom;
  } cases[] = {
      {"square, upright", 1.0f, 100, 0, 500, 400, 450, 550, 350, 450},
      {"square turned 90: the same box", 1.0f, 100, 90, 500, 400, 450, 550, 350, 450},
      {"200 x 100, upright", 0.5f, 200, 0, 500, 400, 400, 600, 350, 450},
      {"200 x 100 turned 90: 100 wide, 200 tall", 0.5f, 200, 90, 500, 400, 450, 550, 300, 500},
      {"200 x 100 turned 270", 0.5f, 200, 270, 500, 400, 450, 550, 300, 500},
      {"square turned 45: the diagonal", 1.0f, 100, 45, 500, 400, 429, 570, 329, 470},
      // The shipped watermark: a 420 x 39 picture centred at (953, 1176).
      {"the watermark", 39.0f / 420.0f, 420, 0, 953, 1176, 743, 1163, 1156, 1195},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_StatObjConstructor picture;
    Place(picture, c.cx, c.cy, c.size, c.rotation);
    const SpriteInstance s = SpawnedPicture(picture, c.aspect);
    EXPECT_EQ(s.position.x, static_cast<float>(c.cx));
    EXPECT_EQ(s.position.y, static_cast<float>(c.cy));
    EXPECT_EQ(picture.placement.x1.value, c.left);
    EXPECT_EQ(picture.placement.x2.value, c.right);
    EXPECT_EQ(picture.placement.y1.value, c.top);
    EXPECT_EQ(picture.placement.y2.value, c.bottom);
    // What the editor's marker and hit test see is that box.
    const core::QuadSpec quad = picture.GetViewQuad();
    EXPECT_EQ(quad.Left(), static_cast<float>(c.left));
    EXPECT_EQ(quad.Right(), static_cast<float>(c.right));
    EXPECT_EQ(quad.Top(), static_cast<float>(c.top));
    EXPECT_EQ(quad.Bottom(), static_cast<float>(c.bottom));
  }
}

TEST_F(SpriteFamilies, StaticPictureTurnsCounterClockwiseOnScreen) {
  // y grows downwards: counter-clockwise by 90 turns the width axis up.
  DS_StatObjConstructor picture;
  Place(picture, 100, 100, 50, 90);
  const SpriteInstance s = SpawnedPicture(picture, 1);
  EXPECT_NEAR(s.axisX.x, 0, 1e-6);
  EXPECT_NEAR(s.axisX.y, -1, 1e-6);
  EXPECT_NEAR(s.axisY.x, 1, 1e-6);
  EXPECT_NEAR(s.axisY.y, 0, 1e-6);
}

TEST_F(SpriteFamilies, StaticPictureNeverMovesAndDrawsNothingOfItsOwn) {
  DS_StatObjConstructor picture;
  Place(picture, 300, 200, 80, 30);
  picture.minScale = 0.5f;
  SpriteInstance s;
  picture.InitSpriteInstance(s);
  // The spawn takes no random numbers: all sprites share the centre.
  EXPECT_EQ(DrawsUsed(7, [&] { picture.SpawnSprite(s); }), 0);
  const SpriteInstance spawned = s;
  for (int i = 0; i < 20; ++i) {
    Step(picture, 0.1f);
    EXPECT_EQ(DrawsUsed(8 + i, [&] { picture.UpdateSprite(s); }), 0);
  }
  EXPECT_EQ(s.position.x, spawned.position.x);
  EXPECT_EQ(s.position.y, spawned.position.y);
  EXPECT_EQ(s.axisY.x, spawned.axisY.x);
}

TEST_F(SpriteFamilies, StaticPictureOfAStoredGiantSizeKeepsItsEdgesInRange) {
  // A document may store any size: the box stops at what an int holds.
  DS_StatObjConstructor picture;
  Place(picture, 100, 100, 0xFFFFFFFFu, 0);
  SpawnedPicture(picture, 1);
  EXPECT_EQ(picture.placement.x1.value, -2147483520);
  EXPECT_EQ(picture.placement.x2.value, 2147483520);
  EXPECT_EQ(picture.placement.y1.value, -2147483520);
  EXPECT_EQ(picture.placement.y2.value, 2147483520);
}

TEST_F(SpriteFamilies, StaticPictureDefaultsToTheMiddleOfTheViewOfTheMoment) {
  DS_StatObjConstructor picture;
  EXPECT_EQ(picture.placement.extra1.value, 500);
  EXPECT_EQ(picture.placement.extra2.value, 400);
}

// --- flowers -----------------------------------------------------------------

TEST_F(SpriteFamilies, FlowerWithoutSwayStandsExactlyUpright) {
  DS_FlowerConstructor flower;
  flower.swayAmplitude = 0;
  Place(flower, 400, 300, 100, 0);
  SpriteInstance s = SpawnedPicture(flower, 2);
  for (int i = 0; i < 30; ++i) {
    Step(flower, 0.3f);
    flower.UpdateSprite(s);
    ASSERT_EQ(s.axisY.x, 0) << "step " << i;
    ASSERT_EQ(s.position.x, 400) << "step " << i;
    ASSERT_EQ(s.position.y, 300) << "step " << i;
  }
}

TEST_F(SpriteFamilies, FlowerBaseStaysPutWhileItsTopSways) {
  struct Case {
    const char* what;
    std::uint32_t rotation;
    float amplitude;
  } cases[] = {
      {"upright, default sway", 0, 1.5f},
      {"upright, wide sway", 0, 30},
      {"turned 30", 30, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_FlowerConstructor flower;
    flower.swayAmplitude = c.amplitude;
    Place(flower, 400, 300, 100, c.rotation);
    SpriteInstance s = SpawnedPicture(flower, 2);  // 50 wide, 100 tall
    const core::Vec3 base = LowerMiddle(s);
    float leftmost = 1e9f, rightmost = -1e9f;
    for (int i = 0; i < 70; ++i) {
      Step(flower, 0.1f);  // 7 clock units: more than one whole swing
      flower.UpdateSprite(s);
      const core::Vec3 foot = LowerMiddle(s);
      ASSERT_NEAR(foot.x, base.x, 1e-3) << "step " << i;
      ASSERT_NEAR(foot.y, base.y, 1e-3) << "step " << i;
      // The top is sheared by tan(lean) of the height, the lean following
      // sin(clock) x amplitude.
      const float lean = std::sin(flower.clock) * c.amplitude * std::numbers::pi_v<float> / 180;
      ASSERT_NEAR(s.axisY.x, std::tan(lean) * std::cos(c.rotation * std::numbers::pi_v<float> / 180) +
                                 std::sin(c.rotation * std::numbers::pi_v<float> / 180),
                  1e-4)
          << "step " << i;
      const float top = UpperMiddle(s).x;
      leftmost = std::min(leftmost, top);
      rightmost = std::max(rightmost, top);
    }
    // The top swings both ways by up to 100 x tan(amplitude) for an upright
    // flower.
    if (c.rotation == 0) {
      const float reach = 100 * std::tan(c.amplitude * std::numbers::pi_v<float> / 180);
      EXPECT_NEAR(leftmost, 400 - reach, reach * 0.02f + 1e-3f);
      EXPECT_NEAR(rightmost, 400 + reach, reach * 0.02f + 1e-3f);
    }
  }
}

TEST_F(SpriteFamilies, FlowerAtSpeedZeroIsFrozen) {
  DS_FlowerConstructor flower;
  flower.speed.value = 0;
  flower.swayAmplitude = 10;
  Place(flower, 400, 300, 100, 0);
  SpriteInstance s = SpawnedPicture(flower, 1);
  s.velocity.y = 1;  // a phase that leans it
  Step(flower, 0.1f);
  flower.UpdateSprite(s);
  const core::Vec3 axis = s.axisY, position = s.position;
  EXPECT_NE(axis.x, 0);
  for (int i = 0; i < 10; ++i) {
    Step(flower, 0.1f);
    flower.UpdateSprite(s);
  }
  EXPECT_EQ(s.axisY.x, axis.x);
  EXPECT_EQ(s.position.x, position.x);
}

TEST_F(SpriteFamilies, SwayOfNinetyDegreesOrMoreStaysFinite) {
  // sin x amplitude reaches 90 and beyond: lying flat has no finite shear,
  // so the lean stops a degree short of it.
  const float limit = std::tan(89 * std::numbers::pi_v<float> / 180);
  for (float amplitude : {90.0f, 135.0f, 180.0f, 1000.0f}) {
    SCOPED_TRACE(amplitude);
    DS_FlowerConstructor flower;
    flower.swayAmplitude = amplitude;
    Place(flower, 400, 300, 100, 0);
    SpriteInstance s = SpawnedPicture(flower, 1);
    const core::Vec3 base = LowerMiddle(s);
    for (float phase : {std::numbers::pi_v<float> / 2, -std::numbers::pi_v<float> / 2, 0.3f}) {
      s.velocity.y = phase;
      flower.UpdateSprite(s);
      ASSERT_TRUE(std::isfinite(s.axisY.x) && std::isfinite(s.position.x)) << phase;
      EXPECT_LE(std::fabs(s.axisY.x), limit * 1.0001f) << phase;
      EXPECT_NEAR(LowerMiddle(s).x, base.x, 1e-2) << phase;
    }
  }
  EXPECT_NEAR(LeanShear(180), limit, limit * 1e-5f);
  EXPECT_NEAR(LeanShear(0), -limit, limit * 1e-5f);
  EXPECT_NEAR(LeanShear(135), 1, 1e-5f);  // as 1 / tan(180 - 135)
  EXPECT_NEAR(LeanShear(60), -0.57735f, 1e-5f);
}

// --- discharges ----------------------------------------------------------------

TEST_F(SpriteFamilies, DischargeJumpsToARandomOtherFrame) {
  DS_DischargeConstructor discharge;
  discharge.frameCount = 2;
  core::SeedRandom(5);
  std::uint32_t frame = 0;
  for (int i = 0; i < 20; ++i) {
    const std::uint32_t next = discharge.NextFrame(frame);
    ASSERT_EQ(next, 1 - frame) << "step " << i;  // strictly alternating
    frame = next;
  }

  discharge.frameCount = 5;
  core::SeedRandom(9);
  std::vector<int> seen(5);
  frame = 0;
  for (int i = 0; i < 200; ++i) {
    const std::uint32_t next = discharge.NextFrame(frame);
    ASSERT_LT(next, 5u);
    ASSERT_NE(next, frame) << "step " << i;
    ++seen[next];
    frame = next;
  }
  for (int f = 0; f < 5; ++f) EXPECT_GT(seen[f], 20) << "frame " << f;
}

TEST_F(SpriteFamilies, DischargeChoiceDrawsUntilTheRemainderDiffers) {
  // The generator's values in turn, modulo the frame count; the first that
  // differs from the current frame is the answer.
  DS_DischargeConstructor discharge;
  discharge.frameCount = 3;
  core::SeedRandom(11);
  std::vector<int> values;
  for (int i = 0; i < 50; ++i) values.push_back(core::Random());
  for (std::uint32_t current = 0; current < 3; ++current) {
    int used = 0;
    while (values[used] % 3 == static_cast<int>(current)) ++used;
    core::SeedRandom(11);
    EXPECT_EQ(discharge.NextFrame(current), static_cast<std::uint32_t>(values[used] % 3)) << current;
    EXPECT_EQ(DrawsUsed(11, [&] { discharge.NextFrame(current); }), used + 1) << current;
  }
}

TEST_F(SpriteFamilies, DischargeOfOneFrameOrNoneKeepsFrameZero) {
  // No other frame exists: the choice ends at once, drawing nothing.
  for (std::uint32_t frames : {0u, 1u}) {
    DS_DischargeConstructor discharge;
    discharge.frameCount = frames;
    std::uint32_t next = 99;
    EXPECT_EQ(DrawsUsed(3, [&] { next = discharge.NextFrame(0); }), 0) << frames;
    EXPECT_EQ(next, 0u) << frames;
  }
}

// --- the runtime object ----------------------------------------------------------

TEST_F(SpriteFamilies, PlacedFamiliesMakeAMarkedSpriteArrayWithTheirBox) {
  gfx::Ref<gfx::RecordingDevice> device = gfx::MakeRef<gfx::RecordingDevice>(1000, 800);
  core::SceneContext context = core::CurrentScene();
  context.device = device.Get();
  const core::ScopedSceneContext scene(context);
  DS_FlowerConstructor flower;
  Place(flower, 300, 200, 60, 0);
  std::unique_ptr<DS_ABObj> object = flower.CreateObject();
  auto* array = dynamic_cast<DS_SpriteArrayObj*>(object.get());
  ASSERT_TRUE(array);
  EXPECT_EQ(array->boundsMarker, 1u);
  ASSERT_EQ(array->instances.size(), 1u);
  // The copy placed the square picture's box around the centre.
  EXPECT_EQ(array->owner->GetViewQuad().Left(), 270);
  EXPECT_EQ(array->owner->GetViewQuad().Bottom(), 230);
  EXPECT_EQ(array->instances[0].position.x, 300);
}

}  // namespace
