// Spawn and update rules of sparkles, fog, lightning and grass, on plain
// sprite instances in a 1000 x 800 view.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/random.h"
#include "family_fixture.h"
#include "sprites/small_families.h"

namespace {

using sprite_test::Draws;
using sprite_test::DrawsUsed;
using sprite_test::kH;
using sprite_test::kW;
using SpriteFamilies = sprite_test::SpriteFamilies;

constexpr float kPi = std::numbers::pi_v<float>;

// --- sparkles ------------------------------------------------------------------

TEST_F(SpriteFamilies, SparkleSpawnDrawsDriftPlaceAndPulsePointInThatOrder) {
  DS_SparkleConstructor sparkle;
  sparkle.viewLeft = 0.5f;
  sparkle.viewTop = 0.25f;
  SpriteInstance s;
  sparkle.InitSpriteInstance(s);
  // Replays the first six values of seed 21, one more than the spawn takes. A change in the order
  // or number of draws therefore shows up as a wrong field below or as a count other than five.
  const std::vector<float> r = Draws(21, 6);
  EXPECT_EQ(DrawsUsed(21, [&] { sparkle.SpawnSprite(s); }), 5);
  EXPECT_FLOAT_EQ(s.velocity.x, r[0] * 50 - 25);
  EXPECT_FLOAT_EQ(s.velocity.y, r[1] * 50 - 25);
  // The view is 1000 x 800, so a left edge of 0.5 starts at x = 500 and leaves 500 of width, and a
  // top of 0.25 starts at y = 200 and leaves 600 of height.
  EXPECT_FLOAT_EQ(s.position.x, 500 + r[2] * 500);
  EXPECT_FLOAT_EQ(s.position.y, 200 + r[3] * 600);
  EXPECT_FLOAT_EQ(s.alphaFactor, r[4]);
  EXPECT_EQ(s.baseVelocity.x, 0);
}

TEST_F(SpriteFamilies, SparkleSizeSwellsWithItsAlpha) {
  // The width share is 0.5 + 0.5 x alpha, and the height share is 0.5 + 0.5 x alpha x width share.
  // For alpha 0.5 that gives 0.75 and 0.5 + 0.25 x 0.75 = 0.6875, so the sprite changes shape as
  // well as size.
  struct Case {
    float alpha, width, height;  // half sizes as shares of scale x size / 2
  } cases[] = {{1, 1, 1}, {0, 0.5f, 0.5f}, {0.5f, 0.75f, 0.6875f}, {0.2f, 0.6f, 0.56f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    DS_SparkleConstructor sparkle;
    sparkle.size.value = 40;
    SpriteInstance s = Spawned(sparkle, 0);
    // The spawn draws a random alpha, so the case's value is set afterwards, just before the
    // update that derives the size from it.
    s.alphaFactor = c.alpha;
    Step(sparkle, 0.05f);
    sparkle.UpdateSprite(s);
    EXPECT_FLOAT_EQ(s.halfWidth, 20 * c.width);
    EXPECT_FLOAT_EQ(s.halfHeight, 20 * c.height);
  }
}

TEST_F(SpriteFamilies, SparkleWithoutPulseDriftsForEverAtItsFirstSize) {
  DS_SparkleConstructor sparkle;
  sparkle.size.value = 30;
  sparkle.pulseSpeed = 0;
  SpriteInstance s = Spawned(sparkle, 0);
  const float alpha = s.alphaFactor;
  for (int i = 0; i < 100; ++i) {
    const core::Vec3 before = s.position;
    Step(sparkle, 0.1f);
    // A respawn would take five random numbers, so a count of zero proves that the sparkle was
    // never started again.
    ASSERT_EQ(DrawsUsed(40 + i, [&] { sparkle.UpdateSprite(s); }), 0) << "step " << i;
    ASSERT_NEAR(s.position.x, before.x + 0.1f * s.velocity.x, 1e-3) << "step " << i;
    ASSERT_EQ(s.alphaFactor, alpha);
  }
  // Size 30 has a half size of 15, scaled by 0.5 + 0.5 x alpha: from 7.5 when dark to 15 when
  // fully lit.
  EXPECT_FLOAT_EQ(s.halfWidth, 7.5f + 7.5f * alpha);
}

TEST_F(SpriteFamilies, SparkleStartsAgainElsewhereAtTheBottomOfItsFade) {
  DS_SparkleConstructor sparkle;
  sparkle.minAlpha = 0.1f;
  SpriteInstance s = Spawned(sparkle, -1);
  // One step of 0.05 at rate -1 takes 0.12 down to 0.07, below the floor of 0.1, so this single
  // update has to respawn the sparkle.
  s.alphaFactor = 0.12f;
  s.alphaRate = -1;
  Step(sparkle, 0.05f);
  const std::vector<float> r = Draws(31, 5);
  EXPECT_EQ(DrawsUsed(31, [&] { sparkle.UpdateSprite(s); }), 5);
  EXPECT_FLOAT_EQ(s.position.x, r[2] * kW);
  EXPECT_FLOAT_EQ(s.position.y, r[3] * kH);
  // The respawn also draws an alpha as its fifth number, but the floor wins and the rate turns
  // positive, so the sparkle fades in at its new place instead of popping up half lit.
  EXPECT_FLOAT_EQ(s.alphaFactor, 0.1f);
  EXPECT_EQ(s.alphaRate, 1);
}

// --- fog -------------------------------------------------------------------------

TEST_F(SpriteFamilies, FogSpawnDrawsPlaceDriftPulseAndTurnInThatOrder) {
  DS_FogConstructor fog;
  EXPECT_EQ(fog.Opacity(), 127);
  fog.driftX = 40;
  fog.driftY = 10;
  SpriteInstance s;
  fog.InitSpriteInstance(s);
  const std::vector<float> r = Draws(12, 6);
  EXPECT_EQ(DrawsUsed(12, [&] { fog.SpawnSprite(s); }), 6);
  EXPECT_FLOAT_EQ(s.position.x, r[0] * kW);
  EXPECT_FLOAT_EQ(s.position.y, r[1] * kH);
  // The drift setting is a limit in both directions: 40 gives a speed from -40 to 40, with a draw
  // of 0.5 standing still.
  EXPECT_FLOAT_EQ(s.velocity.x, -40 + r[2] * 80);
  EXPECT_FLOAT_EQ(s.velocity.y, -10 + r[3] * 20);
  EXPECT_FLOAT_EQ(s.alphaFactor, r[4]);
  // The turn for one update lies within 0.004 radians either way. The sprite keeps it as a
  // transform, so the test turns the unit x axis by it and compares the cosine and sine.
  const float angle = r[5] * 0.008f - 0.004f;
  const core::Vec3 turned = core::TransformNormal({1, 0, 0}, s.spin);
  EXPECT_NEAR(turned.x, std::cos(angle), 1e-6);
  EXPECT_NEAR(turned.y, std::sin(angle), 1e-6);
}

TEST_F(SpriteFamilies, FogWithoutDriftStaysButTurnsAndPulsesAboveItsFloor) {
  DS_FogConstructor fog;
  fog.driftX = 0;
  fog.driftY = 0;
  fog.pulseSpeed = 0.5f;
  SpriteInstance s = Spawned(fog, -0.5f);
  const core::Vec3 place = s.position;
  const core::Vec3 axis = core::TransformNormal({1, 0, 0}, s.spin);
  // Reads the patch's own turn back from its transform. 200 turns of at most 0.004 add up to 0.8
  // radians, well inside the range of atan2, so the final angle can be compared without wrapping.
  const float turn = std::atan2(axis.y, axis.x);
  float lowest = 1;
  for (int i = 1; i <= 200; ++i) {
    Step(fog, 0.1f);
    ASSERT_EQ(DrawsUsed(60 + i, [&] { fog.UpdateSprite(s); }), 0);  // never respawns
    lowest = std::min(lowest, s.alphaFactor);
    ASSERT_EQ(s.position.x, place.x);
    ASSERT_EQ(s.position.y, place.y);
  }
  EXPECT_FLOAT_EQ(lowest, 0.2f);
  // 200 frames, each turning by the patch's own angle.
  EXPECT_NEAR(std::atan2(s.axisX.y, s.axisX.x), 200 * turn, 1e-3);
  // The top byte of the colour is the opacity of 127 scaled by alpha and cut to a whole number:
  // alpha 0.5 would give 63.
  EXPECT_EQ(s.vertexColor >> 24, static_cast<std::uint32_t>(127 * s.alphaFactor));
}

// Each of the first four cases starts just past one edge and heading out. The drift must come back
// with its sign turned and its size unchanged, which is why the comparison is exact.
TEST_F(SpriteFamilies, FogOnAnEdgeMovesInwardsAfterItsFirstUpdate) {
  struct Case {
    const char* what;
    float x, y, vx, vy;
    float wantVx, wantVy;
  } cases[] = {
      {"left edge moving out", -1, 400, -20, 0, 20, 0},
      {"right edge moving out", 1001, 400, 20, 0, -20, 0},
      {"top edge moving out", 500, -1, 0, -20, 0, 20},
      {"bottom edge moving out", 500, 801, 0, 20, 0, -20},
      {"inside keeps its drift", 500, 400, -20, 20, -20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_FogConstructor fog;
    SpriteInstance s = Spawned(fog, 0);
    s.position = {c.x, c.y, 0};
    s.velocity = {c.vx, c.vy, 0};
    // With a step this short a speed of 20 covers only a fraction of a pixel, so the patch is
    // still past the edge when the rule looks at it.
    Step(fog, 0.01f);
    fog.UpdateSprite(s);
    EXPECT_EQ(s.velocity.x, c.wantVx);
    EXPECT_EQ(s.velocity.y, c.wantVy);
  }
}

// --- lightning ---------------------------------------------------------------------

TEST_F(SpriteFamilies, LightningSpawnDrawsPlaceTiltAndMirrorInThatOrder) {
  DS_LightingConstructor lightning;
  EXPECT_EQ(lightning.additive.value, 1);
  lightning.size.value = 200;
  // The aspect is height over width and the size is the longer side, so the height is 200 and the
  // width 200 / 2.
  lightning.pictureAspect = 2;  // 100 wide, 200 tall
  for (std::uint32_t seed : {4u, 5u, 6u, 7u}) {
    SCOPED_TRACE(seed);
    SpriteInstance s;
    lightning.InitSpriteInstance(s);
    // Lit before the spawn, so the zero expected at the end can only come from the spawn itself.
    s.alphaFactor = 1;
    const std::vector<float> r = Draws(seed, 3);
    // The mirror flag is the parity of the fourth raw value, not a fraction, so the generator is
    // seeded again and the three values for place and tilt are thrown away first.
    core::SeedRandom(seed);
    for (int i = 0; i < 3; ++i) core::Random();
    const bool mirrored = core::Random() % 2 != 0;
    EXPECT_EQ(DrawsUsed(seed, [&] { lightning.SpawnSprite(s); }), 4);
    EXPECT_FLOAT_EQ(s.halfWidth, 50);
    EXPECT_FLOAT_EQ(s.halfHeight, 100);
    // The whole picture inside the view.
    EXPECT_FLOAT_EQ(s.position.x, 50 + r[0] * 900);
    EXPECT_FLOAT_EQ(s.position.y, 100 + r[1] * 600);
    // The tilt spans 22.5 degrees either way; a draw of 0.5 gives an upright flash.
    const float tilt = r[2] * kPi / 4 - kPi / 8;
    EXPECT_NEAR(s.axisY.x, -std::sin(tilt), 1e-6);
    EXPECT_NEAR(s.axisY.y, std::cos(tilt), 1e-6);
    // Mirroring turns only the width axis round. The height axis keeps its sign, so a mirrored
    // flash still leans the same way.
    EXPECT_NEAR(s.axisX.x, (mirrored ? -1 : 1) * std::cos(tilt), 1e-6);
    EXPECT_EQ(s.alphaFactor, 0);  // dark until the pause rule lights it
  }
}

TEST_F(SpriteFamilies, LightningLargerThanTheViewTakesTheReversedRange) {
  DS_LightingConstructor lightning;
  lightning.size.value = 2000;  // square: 1000 either way from the centre
  SpriteInstance s;
  lightning.InitSpriteInstance(s);
  const std::vector<float> r = Draws(8, 2);
  core::SeedRandom(8);
  lightning.SpawnSprite(s);
  // The lowest allowed centre (1000) lies above the highest (0 across, -200 down), so the span is
  // negative and the range runs backwards. A draw of 0.5 gives 500 and 400, the middle of the
  // view.
  EXPECT_FLOAT_EQ(s.position.x, 1000 + r[0] * ((1000 - 1000) - (0 + 1000)));
  EXPECT_FLOAT_EQ(s.position.y, 1000 + r[1] * ((800 - 1000) - (0 + 1000)));
}

TEST_F(SpriteFamilies, LightningFlashesAfterADarkPauseAndDiesOut) {
  DS_LightingConstructor lightning;
  lightning.size.value = 100;
  SpriteInstance s = Spawned(lightning, 0);
  core::SeedRandom(3);
  // Dark: nothing is drawn until a clock unit has passed.
  for (int i = 0; i < 9; ++i) {
    // Nine steps of 0.1 reach 0.9, just short of the full clock unit the pause lasts.
    Step(lightning, 0.1f);
    ASSERT_EQ(DrawsUsed(70 + i, [&] { lightning.UpdateSprite(s); }), 0);
    ASSERT_EQ(s.alphaFactor, 0);
    ASSERT_EQ(s.vertexColor >> 24, 0u);
  }
  // Past the pause, a decision every clock unit; even values light a flash.
  int flashes = 0;
  // The counting above seeded the generator on each step, so a fixed seed is set here to make the
  // run of decisions repeatable.
  core::SeedRandom(17);
  // The step limit ends the loop even if no flash ever comes; the count checked after it then
  // reports the failure.
  for (int i = 0; i < 400 && flashes < 5; ++i) {
    Step(lightning, 0.05f);
    const float before = s.alphaFactor;
    lightning.UpdateSprite(s);
    if (before == 0 && s.alphaFactor == 1) {
      ++flashes;
      EXPECT_EQ(s.vertexColor >> 24, 255u);
      // The flash notes the clock at which it was lit.
      EXPECT_EQ(s.timer, lightning.clock);
    }
    // Leaves out the updates that light a flash. A flash lasts four steps of 0.05 after lighting:
    // 0.7, 0.4, 0.1, then 0 because the fade is clamped.
    if (before != 0 && s.alphaFactor != 1) {
      // Dying out at 6 a clock unit, never below 0.
      EXPECT_NEAR(s.alphaFactor, std::max(0.0f, before - 0.3f), 1e-5);
    }
  }
  EXPECT_EQ(flashes, 5);
}

TEST_F(SpriteFamilies, LightningAtSpeedZeroNeverFlashes) {
  DS_LightingConstructor lightning;
  lightning.speed.value = 0;
  lightning.size.value = 100;
  SpriteInstance s = Spawned(lightning, 0);
  for (int i = 0; i < 500; ++i) {
    // The argument is a time that keeps growing, not a step. At speed 0 the clock must still
    // stand, so the dark pause never runs out.
    lightning.StepClock(0.1f * i);
    lightning.UpdateSprite(s);
    ASSERT_EQ(s.alphaFactor, 0) << "step " << i;
    ASSERT_EQ(s.vertexColor >> 24, 0u);
  }
}

// --- grass ---------------------------------------------------------------------------

TEST_F(SpriteFamilies, GrassSpawnStandsOnTheBottomEdgeWithARandomPhase) {
  DS_GrassConstructor grass;
  grass.viewBottom = 0.75f;
  grass.size.value = 80;
  grass.pictureAspect = 4;  // 20 wide, 80 tall
  SpriteInstance s;
  grass.InitSpriteInstance(s);
  const std::vector<float> r = Draws(14, 2);
  core::SeedRandom(14);
  // Discards the values for place and phase; the parity of the third decides the mirroring.
  core::Random(), core::Random();
  const bool mirrored = core::Random() % 2 != 0;
  EXPECT_EQ(DrawsUsed(14, [&] { grass.SpawnSprite(s); }), 3);
  EXPECT_FLOAT_EQ(s.position.x, r[0] * kW);
  // A bottom of 0.75 puts the edge at y = 600. The position is the centre of the sprite, so it
  // sits half of the 80 pixel height above that.
  EXPECT_FLOAT_EQ(s.position.y, 600 - 40);
  // A blade does not travel, so its velocity fields carry other data: z keeps the x of the foot,
  // which the sway needs because it shifts the centre, and y keeps the phase.
  EXPECT_FLOAT_EQ(s.velocity.z, s.position.x);
  EXPECT_FLOAT_EQ(s.velocity.y, r[1] * kPi / 2);
  EXPECT_EQ(s.axisX.x, mirrored ? -1 : 1);
}

TEST_F(SpriteFamilies, GrassSwaysAboutItsFootWithinItsAmplitude) {
  struct Case {
    float amplitude;
    float widest;  // degrees
  } cases[] = {{0, 0}, {3, 3}, {25, 25}, {90, 89}, {400, 89}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amplitude);
    DS_GrassConstructor grass;
    grass.swayAmplitude = c.amplitude;
    grass.size.value = 80;
    SpriteInstance s = Spawned(grass, 0);
    const float foot = s.velocity.z;
    float widest = 0;
    for (int i = 0; i < 100; ++i) {
      Step(grass, 0.1f);
      grass.UpdateSprite(s);
      // The middle of the lower edge. To keep it still the centre must shift against the shear: at
      // a lean of 25 degrees the shear is about 0.466, so with a half height of 40 the centre
      // moves by about 18.7 pixels.
      const core::Vec3 lower = s.position + s.axisY * s.halfHeight;
      ASSERT_TRUE(std::isfinite(s.position.x));
      // The tolerance is wide because at 89 degrees the shear is about 57, so the foot is the
      // difference of two numbers in the thousands.
      ASSERT_NEAR(lower.x, foot, 1e-2) << "step " << i;
      widest = std::max(widest, std::fabs(std::atan(s.axisY.x)) * 180 / kPi);
    }
    EXPECT_LE(widest, c.widest + 1e-3f);
    if (c.amplitude == 0) {
      EXPECT_EQ(s.position.x, foot);
    }
    if (c.amplitude == 3) {
      // 100 steps of 0.1 cover 10 clock units, more than one whole swing, and one of them falls
      // close enough to the peak to pass 2.9 of the 3 degrees.
      EXPECT_GT(widest, 2.9f);
    }
  }
}

TEST_F(SpriteFamilies, GrassSwaysAsAWaveAcrossTheView) {
  // Two blades with the same phase a quarter of the view apart are a
  // quarter turn apart in their sway.
  DS_GrassConstructor grass;
  grass.swayAmplitude = 10;
  grass.size.value = 80;
  SpriteInstance a = Spawned(grass, 0), b = Spawned(grass, 0);
  // Sets phase 0 and the foot's x by hand. The wave adds a full turn across the 1000 wide view, so
  // 250 adds a quarter turn and 500 a half turn.
  a.velocity = {0, 0, 250};
  b.velocity = {0, 0, 500};
  a.position.x = 250;
  b.position.x = 500;
  Step(grass, 0.5f);
  grass.UpdateSprite(a);
  grass.UpdateSprite(b);
  const float k = std::tan(10 * kPi / 180 * std::sin(grass.clock + kPi / 2));
  EXPECT_NEAR(a.axisY.x, k, 1e-5);
  EXPECT_NEAR(b.axisY.x, std::tan(10 * kPi / 180 * std::sin(grass.clock + kPi)), 1e-5);
}

TEST_F(SpriteFamilies, GrassBeforeAnyLayoutStaysFinite) {
  // No view size yet: the wave across a view of no width has no spread.
  SetViewSize(0, 0);
  DS_GrassConstructor grass;
  grass.size.value = 80;
  SpriteInstance s = Spawned(grass, 0);
  Step(grass, 0.5f);
  grass.UpdateSprite(s);
  EXPECT_TRUE(std::isfinite(s.axisY.x));
  EXPECT_TRUE(std::isfinite(s.position.x));
  // Only the clock and the blade's own phase are left in the sine, at the default amplitude of 3
  // degrees. Dividing the foot's x by a width of zero would have made the result infinite or not a
  // number.
  EXPECT_NEAR(s.axisY.x, std::tan(3 * kPi / 180 * std::sin(grass.clock + s.velocity.y)), 1e-6);
}

}  // namespace
