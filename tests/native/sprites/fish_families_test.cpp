// Spawn and update rules of fish, birds and ghosts, on plain sprite
// instances in a 1000 x 800 view.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "core/random.h"
#include "family_fixture.h"
#include "sprites/fish.h"

namespace {

using sprite_test::Draws;
using sprite_test::DrawsUsed;
using sprite_test::kH;
using sprite_test::kW;
using SpriteFamilies = sprite_test::SpriteFamilies;

// A sprite that makes no course decision in the next step.
void NoDecisionYet(const DS_FishConstructor& family, SpriteInstance& s) { s.timer = family.clock + 10; }

TEST_F(SpriteFamilies, FishSpawnDrawsSpeedThenPlaceAndFacesItsWay) {
  DS_FishConstructor fish;
  fish.size.value = 60;
  fish.pictureAspect = 0.5f;  // 60 wide, 30 tall
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    SpriteInstance s;
    fish.InitSpriteInstance(s);
    // None of the four spawn draws goes to the fade, so this factor has to be set by hand and must
    // survive the spawn for the fully opaque vertex colour checked below.
    s.alphaFactor = 1;
    const std::vector<float> r = Draws(seed, 4);
    // DrawsUsed reseeds with the same seed, so the spawn sees exactly the values in r. The count
    // of 4 pins that nothing else is drawn in between, which would shift the later values.
    EXPECT_EQ(DrawsUsed(seed, [&] { fish.SpawnSprite(s); }), 4);
    EXPECT_FLOAT_EQ(s.velocity.x, -80 + r[0] * 160);
    EXPECT_FLOAT_EQ(s.velocity.y, -50 + r[1] * 100);
    EXPECT_FLOAT_EQ(s.position.x, r[2] * kW);
    EXPECT_FLOAT_EQ(s.position.y, r[3] * kH);
    // The sign of halfWidth carries the mirroring, so only its magnitude follows from the size: 60
    // / 2 = 30, and 60 x 0.5 / 2 = 15 for the height.
    EXPECT_FLOAT_EQ(std::fabs(s.halfWidth), 30);
    EXPECT_FLOAT_EQ(s.halfHeight, 15);
    // Mirrored from its first frame when it moves left.
    EXPECT_EQ(s.halfWidth < 0, s.velocity.x < 0);
    EXPECT_EQ(s.vertexColor, 0xFFFFFFFFu);
  }
}

// The edge facing the view decides. With a half width of 30, a centre at -20 still reaches x = 10
// and keeps going, while -31 reaches only -1 and turns. On the right, 1020 - 30 = 990 is still
// inside the 1000 px view and 1031 - 30 = 1001 is not. A turn flips both the velocity and the sign
// of halfWidth.
TEST_F(SpriteFamilies, FishTurnsOnlyOnceWhollyOutsideTheView) {
  struct Case {
    const char* what;
    float x, vx, halfWidth;
    float wantVx, wantHalfWidth;
  } cases[] = {
      {"partly out on the left keeps going", -20, -40, -30, -40, -30},
      {"wholly out on the left turns right", -31, -40, -30, 40, 30},
      {"partly out on the right keeps going", 1020, 40, 30, 40, 30},
      {"wholly out on the right turns left", 1031, 40, 30, -40, -30},
      {"inside keeps going", 500, -40, -30, -40, -30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_FishConstructor fish;
    fish.speed.value = 0;  // judged where it stands
    SpriteInstance s = Spawned(fish);
    s.position = {c.x, 400, 0};
    s.velocity = {c.vx, 0, 0};
    s.halfWidth = c.halfWidth;
    s.halfHeight = 15;
    // A course decision in this step could replace the velocity and hide whether the edge rule
    // acted.
    NoDecisionYet(fish, s);
    Step(fish, 0.1f);
    fish.UpdateSprite(s);
    EXPECT_EQ(s.velocity.x, c.wantVx);
    EXPECT_EQ(s.halfWidth, c.wantHalfWidth);
  }
}

// Unlike the sides, top and bottom turn the fish as soon as part of it crosses. With a half height
// of 15, y = 10 puts the upper edge at -5 and bounces, while 16 leaves it at 1. Likewise 790 + 15
// = 805 is past the 800 px view and 784 + 15 = 799 is not.
TEST_F(SpriteFamilies, FishBouncesOffTheTopAndBottom) {
  struct Case {
    float y, vy, wantVy;
  } cases[] = {{10, -20, 20}, {16, -20, -20}, {790, 20, -20}, {784, 20, 20}, {400, -5, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    DS_FishConstructor fish;
    fish.speed.value = 0;
    SpriteInstance s = Spawned(fish);
    s.position = {500, c.y, 0};
    s.velocity = {10, c.vy, 0};
    s.halfHeight = 15;
    NoDecisionYet(fish, s);
    Step(fish, 0.1f);
    fish.UpdateSprite(s);
    EXPECT_EQ(s.velocity.y, c.wantVy);
  }
}

TEST_F(SpriteFamilies, FishSwimsOffTheLeftTurnsAndComesBackFacingRight) {
  DS_FishConstructor fish;
  fish.size.value = 40;
  // Course decisions stay active in this run, and with no vertical drift each new vertical speed
  // is drawn from an empty range and stays 0.
  fish.driftY = 0;
  SpriteInstance s = Spawned(fish);
  s.position = {20, 400, 0};
  s.velocity = {-80, 0, 0};
  s.halfWidth = -20;
  bool turned = false;
  for (int i = 0; i < 100; ++i) {
    Step(fish, 0.1f);
    fish.UpdateSprite(s);
    ASSERT_EQ(s.velocity.y, 0);  // driftY 0: strictly horizontal
    ASSERT_EQ(s.halfWidth < 0, s.velocity.x < 0) << "step " << i;  // always facing its way
    if (s.velocity.x > 0) turned = true;
    if (!turned) {
      // The fish is wholly out once its centre passes -20. The bound allows one more step at the
      // full 80 px per unit, 8 px in 0.1, plus rounding.
      ASSERT_GT(s.position.x, -20 - 80 * 0.1f - 1e-3f) << "turned late";
    }
  }
  // Without this, a fish that never reached the edge would pass the loop unnoticed.
  EXPECT_TRUE(turned);
}

TEST_F(SpriteFamilies, FishCourseChangeKeepsTheHeading) {
  // A decision once a clock unit has passed; an even value brings a new
  // speed: x on the old heading (drawn first), then y.
  DS_FishConstructor fish;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    for (float vx : {-30.0f, 30.0f}) {
      SpriteInstance s = Spawned(fish);
      s.position = {500, 400, 0};
      s.velocity = {vx, 7, 0};
      s.halfWidth = vx < 0 ? -20.0f : 20.0f;
      Step(fish, 0.1f);
      s.timer = fish.clock - 1.01f;  // the last decision more than a clock unit ago
      // Looks ahead at what the update will draw: the first value decides by its parity, the next
      // two become the speeds. DrawsUsed reseeds below, so the update starts from the same point.
      core::SeedRandom(seed);
      const bool change = core::Random() % 2 == 0;
      const std::vector<float> r = [&] {
        std::vector<float> v;
        for (int i = 0; i < 2; ++i) v.push_back(core::RandomUnit());
        return v;
      }();
      EXPECT_EQ(DrawsUsed(seed, [&] { fish.UpdateSprite(s); }), change ? 3 : 1);
      EXPECT_EQ(s.timer, fish.clock);
      if (change) {
        // Only the size of the drawn speed counts, the sign comes from the old heading. With r[0]
        // = 0.25 the draw is -80 + 40 = -40, which gives 40 for a fish moving right and -40 for
        // one moving left.
        EXPECT_FLOAT_EQ(s.velocity.x, std::copysign(std::fabs(-80 + r[0] * 160), vx));
        EXPECT_FLOAT_EQ(s.velocity.y, -50 + r[1] * 100);
      } else {
        EXPECT_EQ(s.velocity.x, vx);
        EXPECT_EQ(s.velocity.y, 7);
      }
    }
  }
}

TEST_F(SpriteFamilies, FishStandingStillKeepsTheHeadingItFaces) {
  // A horizontal speed of 0 has no sign: the new speed follows the facing.
  for (float halfWidth : {-20.0f, 20.0f}) {
    SCOPED_TRACE(halfWidth);
    DS_FishConstructor fish;
    SpriteInstance s = Spawned(fish);
    s.position = {500, 400, 0};
    s.velocity = {0, 0, 0};
    s.halfWidth = halfWidth;
    EXPECT_EQ(DS_FishConstructor::OnHeading(12, s), halfWidth < 0 ? -12 : 12);
    // Course changes until one comes up.
    for (int i = 0; i < 40 && s.velocity.x == 0; ++i) {
      Step(fish, 0.1f);
      // Putting the timer back each round makes every update a decision, so the loop waits only
      // for an even value.
      s.timer = fish.clock - 1.01f;
      fish.UpdateSprite(s);
    }
    ASSERT_NE(s.velocity.x, 0);
    EXPECT_EQ(s.velocity.x < 0, halfWidth < 0);
  }
}

TEST_F(SpriteFamilies, FishBirdsAndGhostsFreezeAtSpeedZero) {
  DS_FishConstructor fish;
  DS_BirdConstructor bird;
  DS_GhostConstructor ghost;
  // The element type is spelled out because the three pointers differ in type and a bare braced
  // list could not be deduced.
  for (DS_FishConstructor* family : std::initializer_list<DS_FishConstructor*>{&fish, &bird, &ghost}) {
    family->speed.value = 0;
    // All three get a pulse, and the sprite a fade rate, so an unchanged alpha shows that the fade
    // is frozen and not merely absent.
    family->pulseSpeed = 0.66f;
    SpriteInstance s = Spawned(*family, 0.66f);
    const SpriteInstance first = s;
    for (int i = 0; i < 50; ++i) {
      Step(*family, 0.1f);
      family->UpdateSprite(s);
    }
    EXPECT_EQ(s.position.x, first.position.x);
    EXPECT_EQ(s.position.y, first.position.y);
    EXPECT_EQ(s.alphaFactor, first.alphaFactor);
  }
}

// --- birds -------------------------------------------------------------------------

TEST_F(SpriteFamilies, BirdKeepsABriskPaceAndSinks) {
  // A vertical speed below 0.7 x driftY, here 35, is scaled by 0.3 / 0.7 and shifted down by 35,
  // so -35..35 maps onto 20..50. Thus 10 becomes about 39.3 and -30 about 22.1, while -40 is brisk
  // enough to stay. With driftY 0 the threshold and the shift are both 0.
  struct Case {
    const char* what;
    float vx, vy;
    float driftY;
    float wantVy;  // NAN: not checked
  } cases[] = {
      {"slow vertical becomes sinking", 70, 10, 50, 10 * 0.3f / 0.7f + 35},
      {"slow upward becomes slow sinking", 70, -30, 50, -30 * 0.3f / 0.7f + 35},
      {"brisk vertical stays", 70, -40, 50, -40},
      {"no vertical drift adds nothing", 70, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_BirdConstructor bird;
    bird.driftY = c.driftY;
    bird.speed.value = 0;
    SpriteInstance s = Spawned(bird);
    s.position = {500, 400, 0};
    s.velocity = {c.vx, c.vy, 0};
    s.halfWidth = 20;
    NoDecisionYet(bird, s);
    Step(bird, 0.1f);
    bird.UpdateSprite(s);
    EXPECT_FLOAT_EQ(s.velocity.y, c.wantVy);
    EXPECT_EQ(s.velocity.x, c.vx);  // 70 is not below 0.7 x 80
  }

  // A slow horizontal pace is replaced by one in [0.7, 1] x driftX on the
  // same heading, drawn after the fish's own decision.
  for (float vx : {-20.0f, 20.0f}) {
    DS_BirdConstructor bird;
    bird.speed.value = 0;
    SpriteInstance s = Spawned(bird);
    s.position = {500, 400, 0};
    s.velocity = {vx, 45, 0};
    s.halfWidth = vx < 0 ? -20.0f : 20.0f;
    NoDecisionYet(bird, s);
    Step(bird, 0.1f);
    const std::vector<float> r = Draws(23, 1);
    EXPECT_EQ(DrawsUsed(23, [&] { bird.UpdateSprite(s); }), 1);
    // The new pace lies between 56 and 80; r[0] = 0.5 would give 56 + 12 = 68, with the sign of
    // vx.
    EXPECT_FLOAT_EQ(s.velocity.x, std::copysign(0.7f * 80 + r[0] * (80 - 0.7f * 80), vx));
  }
}

// --- ghosts ----------------------------------------------------------------------------

TEST_F(SpriteFamilies, GhostDefaultsAndSpawnAtARandomPointInItsPulse) {
  DS_GhostConstructor ghost;
  EXPECT_EQ(ghost.driftX, 50);
  EXPECT_EQ(ghost.driftY, 50);
  EXPECT_FLOAT_EQ(ghost.pulseSpeed, 0.66f);
  EXPECT_EQ(ghost.Opacity(), 127);
  SpriteInstance s;
  ghost.InitSpriteInstance(s);
  const std::vector<float> r = Draws(9, 5);
  // The four draws of the fish spawn come first, so the fade point is the fifth value.
  EXPECT_EQ(DrawsUsed(9, [&] { ghost.SpawnSprite(s); }), 5);
  EXPECT_FLOAT_EQ(s.velocity.x, -50 + r[0] * 100);
  EXPECT_FLOAT_EQ(s.alphaFactor, r[4]);
}

TEST_F(SpriteFamilies, GhostFadesInAboutOneAndAHalfUnitsThenComesBackElsewhere) {
  DS_GhostConstructor ghost;
  ghost.size.value = 40;
  SpriteInstance s = Spawned(ghost, -0.66f);
  // The spawn has just drawn a random fade point; the timing below needs a start from full.
  s.alphaFactor = 1;
  s.alphaRate = -0.66f;
  s.position = {500, 400, 0};
  // Almost no motion, so a changed x at the end comes from the respawn.
  s.velocity = {0.001f, 0, 0};
  float faded = -1;
  for (int i = 1; i <= 400; ++i) {
    NoDecisionYet(ghost, s);
    const core::Vec3 before = s.position;
    Step(ghost, 0.01f);
    ghost.UpdateSprite(s);
    // The rate turning positive marks the bottom of the fade, the moment the ghost is placed anew.
    if (s.alphaRate > 0) {
      faded = ghost.clock;
      // Respawned: a new place, held at the bottom of the fade.
      EXPECT_NE(s.position.x, before.x);
      EXPECT_FLOAT_EQ(s.alphaFactor, 0);
      break;
    }
    // The top byte is the opacity of 127 scaled by the fade and cut to a whole number, so a factor
    // of 0.5 gives 63.
    ASSERT_EQ(s.vertexColor >> 24, static_cast<std::uint32_t>(127 * s.alphaFactor));
  }
  // Falling from 1 to 0 at 0.66 per unit takes about 1.515 units, and the tolerance is two steps
  // of 0.01. If the fade never ended, faded would still be -1 and fail here.
  EXPECT_NEAR(faded, 1 / 0.66f, 0.02f);
}

}  // namespace
