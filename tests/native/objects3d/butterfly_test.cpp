// The butterfly: its ramps, the wing beat, gliding, banking, the band's
// edges, the private clock's speed and the size.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/random.h"
#include "objects3d/animation.h"
#include "objects3d_fixture.h"

namespace {

using objects3d_test::Objects3D;

// The braces hold current, target and rate. Step adds rate times the clock step and stops at the
// target, so 8 at rate 4 ends at 10 and not 12, and the rate is kept. Aim sets a new target and
// gives the rate the sign that leads there. A rate of 0 keeps the old size, so 250 aimed downwards
// becomes -250. When target and current are equal, the sign is negative.
TEST(Ramp, StepAndAim) {
  struct Case {
    const char* what;
    Ramp start;
    float aimTarget, aimRate;  // aimRate NaN: no Aim
    float d;
    float current, target, rate;
  } cases[] = {
      {"steps towards a higher target", {0, 10, 4}, -1, -1, 1, 4, 10, 4},
      {"stops at the target", {8, 10, 4}, -1, -1, 1, 10, 10, 4},
      {"stops at a lower target", {1, 0, -4}, -1, -1, 1, 0, 0, -4},
      {"at the target: no step", {5, 5, 4}, -1, -1, 1, 5, 5, 4},
      {"aim below keeps the rate, turns it negative", {50, 50, 250}, -190, 0, 0, 50, -190, -250},
      {"aim above with a new rate", {0, 0, 50}, 25, 80, 0, 0, 25, 80},
      {"aim with a negative rate above: positive", {0, 0, 50}, 25, -80, 0, 0, 25, 80},
      {"aim at the current value: negative", {3, 0, 50}, 3, 0, 0, 3, 3, -50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ramp r = c.start;
    // Rows with -1 in both aim fields are just stepped. The other rows step by 0, so they show the
    // effect of Aim alone.
    if (c.aimTarget != -1 || c.aimRate != -1) r.Aim(c.aimTarget, c.aimRate);
    r.Step(c.d);
    EXPECT_FLOAT_EQ(r.current, c.current);
    EXPECT_FLOAT_EQ(r.target, c.target);
    EXPECT_FLOAT_EQ(r.rate, c.rate);
  }
}

// A butterfly family over the 1000 x 800 view whose band is x 100..900,
// y 200..600.
class Butterfly : public Objects3D {
 protected:
  void SetUp() override {
    Objects3D::SetUp();
    // The edges are fractions of the view, and y grows downwards: 0.1 and 0.9 of 1000 give 100 and
    // 900, and 0.25 and 0.75 of 800 give 200 and 600.
    family_.viewLeft = 0.1f, family_.viewRight = 0.9f;
    family_.viewTop = 0.25f, family_.viewBottom = 0.75f;
  }

  // One Animate of a fresh controller at (x, y) with clock step d; no
  // decision is due (the clock stands at 0).
  AC_Butterfly& Animate(AC_Butterfly& b, float d) {
    // The step is set on the family, which the controller reads through its pointer. The butterfly
    // passed in must therefore have been built with family_.
    family_.timeStep = d;
    b.Animate(node_);
    return b;
  }

  DS_ButterflyConstructor family_;
  DS_Frame node_;
};

TEST_F(Butterfly, EdgesOfTheBandSteerItBack) {
  // The inside row gives the unsteered values, and each other row changes just what its edge
  // governs. Being above and to the left applies both corrections together: 100 and gliding from
  // the top, heading 0 and speed 300 from the side.
  struct Case {
    const char* what;
    float x, y;
    int targetFlight;
    float verticalTarget, headingTarget, forwardTarget;
  } cases[] = {
      {"inside", 500, 400, 0, 50, 90, 50},
      {"above the top: sinks and glides", 500, 150, 1, 100, 90, 50},
      {"below the bottom: climbs", 500, 650, 0, -190, 90, 50},
      {"left of the band: turns right, speeds up", 50, 400, 0, 50, 0, 300},
      {"right of the band: turns left", 950, 400, 0, 50, -180, 300},
      {"above and left", 50, 150, 1, 100, 0, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AC_Butterfly b(&family_);
    b.position = {c.x, c.y, 0};
    b.heading = {90, 90, 350};
    // With a step of 0 nothing moves, so the test sees the targets that were chosen and not the
    // way towards them.
    Animate(b, 0);
    EXPECT_EQ(b.targetFlightState, c.targetFlight);
    EXPECT_FLOAT_EQ(b.verticalSpeed.target, c.verticalTarget);
    EXPECT_FLOAT_EQ(b.heading.target, c.headingTarget);
    EXPECT_FLOAT_EQ(b.forwardSpeed.target, c.forwardTarget);
    // From 90 down, at 350 degrees per clock unit.
    if (c.headingTarget != 90) {
      EXPECT_FLOAT_EQ(b.heading.rate, -350);
    }
  }
}

TEST_F(Butterfly, WingBeat) {
  struct Case {
    float angle, speed, d;
    float newAngle, newSpeed;
    int mirroredA, mirroredB;
  } cases[] = {
      {0, 100, 0.01f, 7, 100, 1, 0},
      {50, 100, 0.01f, 57, -160, 1, 0},     // past the top: down
      {-50, -160, 0.01f, -61.2f, 100, 0, 1},  // past the bottom: up
      {10, -160, 0.05f, -46, -160, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.angle) + " at " + std::to_string(c.speed));
    AC_Butterfly b(&family_);
    AC_ButterflyWing a, w;
    b.wingA = &a, b.wingB = &w;
    b.position = {500, 400, 0};
    b.flapAngle = c.angle;
    b.flapSpeed = c.speed;
    Animate(b, c.d);
    // The angle moves by 7 times speed times step: 50 + 7 * 100 * 0.01 = 57, and -50 - 7 * 160 *
    // 0.01 = -61.2. It is not pulled back to the limit it passed. Only the speed turns round.
    EXPECT_NEAR(b.flapAngle, c.newAngle, 1e-3f);
    EXPECT_FLOAT_EQ(b.flapSpeed, c.newSpeed);
    // The flags follow the direction before a turn. In the second row the speed has already become
    // -160, yet the wings still show the upward stroke.
    EXPECT_EQ(a.mirrored, c.mirroredA);
    EXPECT_EQ(w.mirrored, c.mirroredB);
    // Wing B is wing A mirrored across the body.
    EXPECT_FLOAT_EQ(w.wingMatrix.m[0][0], -a.wingMatrix.m[0][0]);
    EXPECT_FLOAT_EQ(w.wingMatrix.m[1][1], a.wingMatrix.m[1][1]);
  }
}

TEST_F(Butterfly, GlidingAndLeavingAGlide) {
  struct Case {
    // The glide waits for low wings: -20 degrees is not enough, -40 is. Then the speed falls to a
    // hundredth, from -160 to -1.6. The limit flapMax drops to 0 as soon as a glide is wanted,
    // before flightState changes.
    const char* what;
    int flight, target;
    float angle, speed, forward;
    int newFlight;
    float newSpeed, newMax;
  } cases[] = {
      {"starting to glide, wings not low yet", 0, 1, -20, -160, 50, 0, -160, 0},
      {"starting to glide, wings low: glides", 0, 1, -40, -160, 50, 1, -1.6f, 0},
      {"leaving a glide slowly", 1, 0, -40, -1.6f, 10, 0, 160, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AC_Butterfly b(&family_);
    b.position = {500, 400, 0};
    b.flightState = c.flight;
    b.targetFlightState = c.target;
    b.flapAngle = c.angle;
    b.flapSpeed = c.speed;
    b.flapMax = 55;
    b.forwardSpeed = {c.forward, c.forward, 350};
    Animate(b, 0);
    EXPECT_EQ(b.flightState, c.newFlight);
    EXPECT_FLOAT_EQ(b.flapSpeed, c.newSpeed);
    EXPECT_FLOAT_EQ(b.flapMax, c.newMax);
  }
}

// Leaving a glide at speed draws the new beat from -160 up to
// forward / 3 - 50.
TEST_F(Butterfly, LeavingAGlideAtSpeedDrawsItsBeat) {
  // Learns the first number that seed 7 gives, which Animate is expected to use for the new beat.
  core::SeedRandom(7);
  const float r = core::RandomUnit();
  AC_Butterfly b(&family_);
  b.position = {500, 400, 0};
  b.flightState = 1;
  b.forwardSpeed = {300, 300, 350};
  // Seeded again directly before Animate, so that r is its first draw. Another random draw placed
  // before the beat inside Animate would break this test.
  core::SeedRandom(7);
  Animate(b, 0);
  // At forward speed 300 the upper end is 300 / 3 - 50 = 50, a span of 210 from -160. A draw of
  // 0.5 would give -55.
  EXPECT_FLOAT_EQ(b.flapSpeed, -160 + r * (300.0f / 3 - 50 + 160));
}

TEST_F(Butterfly, TurningBanks) {
  // The bank takes its sign from the heading still to be covered. A difference of 2 degrees is too
  // small to bank for and gives 0.
  struct Case {
    float current, target, bank;
  } cases[] = {{0, 90, 25}, {90, 0, -25}, {10, 12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + " to " + std::to_string(c.target));
    AC_Butterfly b(&family_);
    b.position = {500, 400, 0};
    b.heading = {c.current, c.target, 350};
    Animate(b, 0);
    EXPECT_FLOAT_EQ(b.bank.target, c.bank);
  }
}

TEST_F(Butterfly, DecidesOnlyEveryQuarterClockUnit) {
  // The gap between clock and last must exceed a quarter: 1.0 - 0.8 is too short, 1.1 - 0.8 is
  // enough. The time stored is the clock's own value, 0.3 and not 0.25, so a late decision moves
  // the following ones back too.
  struct Case {
    float clock, last, lastAfter;
  } cases[] = {{0.2f, 0, 0}, {0.3f, 0, 0.3f}, {1.0f, 0.8f, 0.8f}, {1.1f, 0.8f, 1.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clock));
    AC_Butterfly b(&family_);
    b.position = {500, 400, 0};
    b.lastDecisionTime = c.last;
    family_.clock = c.clock;
    Animate(b, 0);
    EXPECT_FLOAT_EQ(b.lastDecisionTime, c.lastAfter);
  }
}

// The same butterfly with speed 25 travels half as far in the same time.
TEST_F(Butterfly, SpeedTwentyFiveRunsAtHalfRate) {
  float travelled[2];
  const std::uint32_t speeds[2] = {50, 25};
  for (int i = 0; i < 2; ++i) {
    DS_ButterflyConstructor family;
    family.speed.value = speeds[i];
    // Seeded for each run so that both butterflies are created with the same random values, which
    // leaves the speed as their one difference.
    core::SeedRandom(3);
    std::unique_ptr<DS_ABObj> object = family.CreateObject();
    DS_3DObjArray& array = Array<DS_3DObjArray>(object);
    auto& body = static_cast<AC_Butterfly&>(*array.instances[0].root->controller);
    const core::Vec3 start = body.position;
    array.Move(0.1f);
    travelled[i] = core::Length(body.position - start);
  }
  // Without this check, two butterflies that stood still would pass the next line as 0 and 0 / 2.
  EXPECT_GT(travelled[0], 0);
  EXPECT_NEAR(travelled[1], travelled[0] / 2, 1e-3f);
}

TEST_F(Butterfly, SizeRescalesEveryButterfly) {
  DS_ButterflyConstructor family;
  family.count.value = 3;
  std::unique_ptr<DS_ABObj> object = family.CreateObject();
  DS_3DObjArray& array = Array<DS_3DObjArray>(object);
  // Size is a percentage: 200 gives a scale of 2. The change must reach existing butterflies at
  // once, since no Move comes between this line and the check.
  array.owner->size.SetValue(200);
  for (Instance3D& instance : array.instances)
    EXPECT_FLOAT_EQ(static_cast<AC_Butterfly&>(*instance.root->controller).sizeScale.m[0][0], 2.0f);
  array.owner->size.SetValue(0);  // taken as 1: never a singular matrix
  // The world matrices are built again by Move, so the determinant has to be read after it.
  array.Move(0.03f);
  EXPECT_NE(core::Determinant(array.instances[0].root->world), 0.0f);
}

// Frame after frame the wings beat, and the butterflies keep to their band:
// they may overshoot an edge a little while they turn back.
TEST_F(Butterfly, FlutterStaysNearItsBand) {
  DS_ButterflyConstructor family;
  family.count.value = 6;
  family.viewTop = 0.25f, family.viewBottom = 0.75f;
  // Fixes the random choices at creation and during flight, so the 3000 frames run the same way
  // each time.
  core::SeedRandom(11);
  std::unique_ptr<DS_ABObj> object = family.CreateObject();
  DS_3DObjArray& array = Array<DS_3DObjArray>(object);
  // Each starts beyond any possible position, so the first one seen replaces all four.
  float lowest = 1e9f, highest = -1e9f, left = 1e9f, right = -1e9f;
  int wingChanges = 0;
  core::Matrix lastWing = array.instances[0].parts[0]->world;
  for (int frame = 1; frame <= 3000; ++frame) {
    // Move takes the time reached and not a step: the value climbs by 1/30 up to 100.
    array.Move(static_cast<float>(frame) / 30);
    for (Instance3D& instance : array.instances) {
      const core::Vec3 p = static_cast<AC_Butterfly&>(*instance.root->controller).position;
      lowest = std::min(lowest, p.y), highest = std::max(highest, p.y);
      left = std::min(left, p.x), right = std::max(right, p.x);
    }
    const core::Matrix& wing = array.instances[0].parts[0]->world;
    if (wing.m[1][1] != lastWing.m[1][1] || wing.m[0][1] != lastWing.m[0][1]) ++wingChanges;
    lastWing = wing;
  }
  EXPECT_GT(wingChanges, 2000);
  // The band is y 200 to 600, and an overshoot of 120 is allowed on either side while a butterfly
  // turns back.
  EXPECT_GT(lowest, 200 - 120);
  EXPECT_LT(highest, 600 + 120);
  // The sideways limits are measured from the edges of the 1000 wide view, because this family
  // keeps its default left and right.
  EXPECT_GT(left, -150);
  EXPECT_LT(right, 1000 + 150);
}

}  // namespace
