// The clock: hand angles from the time of day, the fixed time, where the
// face and the hands land, and what follows its size and placement.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "objects3d/animation.h"
#include "objects3d_fixture.h"

namespace {

using objects3d_test::At;
using objects3d_test::Objects3D;

constexpr float kPi = std::numbers::pi_v<float>;

TEST(ClockTime, HandAngles) {
  struct Case {
    int h, m, s;
    float hour, minute;
  } cases[] = {
      {10, 30, 0, 315, 180},  // the hour hand halfway between 10 and 11
      {12, 59, 30, 29.5f, 357},
      {3, 0, 0, 90, 0},
      {6, 0, 0, 180, 0},
      {0, 0, 0, 0, 0},
      {23, 45, 59, 352.5f, 275.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + ":" + std::to_string(c.m) + ":" + std::to_string(c.s));
    const objects3d::TimeOfDay t{c.h, c.m, c.s};
    EXPECT_NEAR(objects3d::HandAngle(t, true), c.hour, 1e-3f);
    EXPECT_NEAR(objects3d::HandAngle(t, false), c.minute, 1e-3f);
  }
}

TEST(ClockTime, FixedTimeText) {
  struct Case {
    const char* text;
    bool ok;
    int h, m, s;
  } cases[] = {
      {"10:30", true, 10, 30, 0}, {"00:00:00", true, 0, 0, 0}, {"23:59:59", true, 23, 59, 59},
      {"24:00", false, 0, 0, 0},  {"12:60", false, 0, 0, 0},   {"12:00:60", false, 0, 0, 0},
      {"9:30", false, 0, 0, 0},   {"12-30", false, 0, 0, 0},   {"12:30:", false, 0, 0, 0},
      {"", false, 0, 0, 0},       {"12:30:00x", false, 0, 0, 0}, {"1a:30", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    objects3d::TimeOfDay t{7, 7, 7};
    EXPECT_EQ(objects3d::ParseTimeOfDay(c.text, t), c.ok);
    if (c.ok) {
      EXPECT_EQ(t.hours, c.h);
      EXPECT_EQ(t.minutes, c.m);
      EXPECT_EQ(t.seconds, c.s);
    } else {
      EXPECT_EQ(t.hours, 7);  // untouched
    }
  }
}

TEST(ClockTime, SystemTimeIsATimeOfDay) {
  objects3d::TimeOfDay t{-1, -1, -1};
  ASSERT_TRUE(objects3d::SystemTimeOfDay(t));
  EXPECT_GE(t.hours, 0);
  EXPECT_LE(t.hours, 23);
  EXPECT_GE(t.minutes, 0);
  EXPECT_LE(t.minutes, 59);
}

class Clock : public Objects3D {
 protected:
  // A clock of the given size centred at (cx, cy), as the slide makes it.
  std::unique_ptr<DS_ABObj> Make(int cx, int cy, std::uint32_t size, std::uint32_t count = 1) {
    DS_ClockConstructor clock;
    clock.placement.extra1.value = cx;
    clock.placement.extra2.value = cy;
    clock.size.value = size;
    clock.count.value = count;
    return clock.CreateObject();
  }
};

TEST_F(Clock, FaceDiameterIsTheSizeAroundTheCentre) {
  struct Case {
    int cx, cy;
    std::uint32_t size;
  } cases[] = {{500, 400, 400}, {120, 700, 200}, {0, 0, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size));
    std::unique_ptr<DS_ABObj> object = Make(c.cx, c.cy, c.size);
    DS_3DObjArray& array = Array<DS_3DObjArray>(object);
    ASSERT_EQ(array.instances.size(), 1u);
    array.Move(0.03f);
    const DS_Frame& face = *array.instances[0].root;
    const float r = static_cast<float>(c.size) / 2;
    const core::Vec3 centre = At(face, {0, 0, 0});
    EXPECT_NEAR(centre.x, c.cx, 1e-3f);
    EXPECT_NEAR(centre.y, c.cy, 1e-3f);
    // The disc's rim (radius 50 in x-z): +x to the right, +z to the top.
    EXPECT_NEAR(At(face, {50, 0, 0}).x, c.cx + r, 1e-2f);
    EXPECT_NEAR(At(face, {0, 0, 50}).y, c.cy - r, 1e-2f);
    EXPECT_NEAR(At(face, {0, 0, 50}).x, c.cx, 1e-2f);
    // The bounding box is the square around the centre; the marker and
    // the hit test see it.
    auto& clock = static_cast<DS_ClockConstructor&>(*array.owner);
    const int h = static_cast<int>(c.size / 2);
    EXPECT_EQ(clock.placement.x1.value, c.cx - h);
    EXPECT_EQ(clock.placement.x2.value, c.cx + h);
    EXPECT_EQ(clock.placement.y1.value, c.cy - h);
    EXPECT_EQ(clock.placement.y2.value, c.cy + h);
    EXPECT_EQ(clock.GetViewQuad().Left(), static_cast<float>(c.cx - h));
    EXPECT_EQ(clock.GetViewQuad().Bottom(), static_cast<float>(c.cy + h));
  }
}

TEST_F(Clock, HandsPointWhereTheTimeSays) {
  struct Case {
    int h, m, s;
    float hourAngle, minuteAngle;  // degrees clockwise from twelve
  } cases[] = {{3, 0, 0, 90, 0}, {10, 30, 0, 315, 180}, {6, 0, 0, 180, 0}, {12, 59, 30, 29.5f, 357}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + ":" + std::to_string(c.m));
    SetTime(c.h, c.m, c.s);
    std::unique_ptr<DS_ABObj> object = Make(500, 400, 400);
    DS_3DObjArray& array = Array<DS_3DObjArray>(object);
    array.Move(0.03f);
    const Instance3D& clock = array.instances[0];
    ASSERT_EQ(clock.parts.size(), 2u);
    // The disc's rim at +z is the hand's tip: the hour hand's at
    // (50 * 0.3 + 10) * 4 = 100 pixels from the centre, the minute hand's at
    // (50 * 0.38 + 13) * 4 = 128.
    const struct {
      const DS_Frame& node;
      float angle, length;
    } hands[] = {{*clock.parts[0], c.hourAngle, 100}, {*clock.parts[1], c.minuteAngle, 128}};
    for (const auto& hand : hands) {
      const float a = hand.angle * kPi / 180;
      const core::Vec3 tip = At(hand.node, {0, 0, 50});
      EXPECT_NEAR(tip.x, 500 + hand.length * std::sin(a), 0.05f);
      EXPECT_NEAR(tip.y, 400 - hand.length * std::cos(a), 0.05f);
    }
  }
}

TEST_F(Clock, AtThreeTheHourHandPointsRight) {
  SetTime(3, 0, 0);
  std::unique_ptr<DS_ABObj> object = Make(500, 400, 400);
  DS_3DObjArray& array = Array<DS_3DObjArray>(object);
  array.Move(0.03f);
  const core::Vec3 tip = At(*array.instances[0].parts[0], {0, 0, 50});
  EXPECT_GT(tip.x, 590);
  EXPECT_NEAR(tip.y, 400, 0.05f);
}

TEST_F(Clock, SizeAndPlacementChangesFollow) {
  SetTime(3, 0, 0);
  std::unique_ptr<DS_ABObj> object = Make(500, 400, 400);
  DS_3DObjArray& array = Array<DS_3DObjArray>(object);
  auto& clock = static_cast<DS_ClockConstructor&>(*array.owner);
  clock.size.SetValue(200);
  array.Move(0.03f);
  EXPECT_EQ(clock.placement.x1.value, 400);
  EXPECT_EQ(clock.placement.x2.value, 600);
  EXPECT_EQ(clock.placement.y1.value, 300);
  EXPECT_EQ(clock.placement.y2.value, 500);
  const DS_Frame& face = *array.instances[0].root;
  EXPECT_NEAR(At(face, {0, 0, 0}).x, 500, 1e-3f);
  EXPECT_NEAR(At(face, {50, 0, 0}).x, 600, 1e-2f);
  EXPECT_NEAR(At(*array.instances[0].parts[0], {0, 0, 50}).x, 550, 0.05f);  // the hour hand, halved

  clock.placement.extra1.value = 300;
  clock.placement.extra2.value = 250;
  clock.placement.NotifyChanged();
  array.Move(0.06f);
  EXPECT_NEAR(At(face, {0, 0, 0}).x, 300, 1e-3f);
  EXPECT_NEAR(At(face, {0, 0, 0}).y, 250, 1e-3f);
  EXPECT_EQ(clock.placement.x1.value, 200);
  EXPECT_EQ(clock.placement.y2.value, 350);
}

// A time that cannot be told keeps the hand where it was: its world is not
// multiplied by its parent's again frame after frame.
TEST_F(Clock, FailedTimeKeepsTheHandsStill) {
  SetTime(3, 0, 0);
  std::unique_ptr<DS_ABObj> object = Make(500, 400, 400);
  DS_3DObjArray& array = Array<DS_3DObjArray>(object);
  array.Move(0.03f);
  const core::Vec3 before = At(*array.instances[0].parts[0], {0, 0, 50});
  SetTime(9, 0, 0, false);
  for (float t : {0.06f, 0.09f, 0.12f}) {
    array.Move(t);
    const core::Vec3 tip = At(*array.instances[0].parts[0], {0, 0, 50});
    EXPECT_NEAR(tip.x, before.x, 1e-3f);
    EXPECT_NEAR(tip.y, before.y, 1e-3f);
  }
}

// With speed 0 the private clock stands, but the hands still show the time.
TEST_F(Clock, SpeedZeroStillShowsTheTime) {
  SetTime(6, 0, 0);
  DS_ClockConstructor clock;
  clock.placement.extra1.value = 500;
  clock.placement.extra2.value = 400;
  clock.speed.value = 0;
  std::unique_ptr<DS_ABObj> object = clock.CreateObject();
  DS_3DObjArray& array = Array<DS_3DObjArray>(object);
  array.Move(0.5f);
  EXPECT_EQ(array.owner->clock, 0);
  EXPECT_NEAR(At(*array.instances[0].parts[0], {0, 0, 50}).y, 500, 0.05f);  // down: 100 below the centre
}

TEST_F(Clock, SizeZeroKeepsTheMatricesInvertible) {
  std::unique_ptr<DS_ABObj> object = Make(500, 400, 0);
  DS_3DObjArray& array = Array<DS_3DObjArray>(object);
  array.Move(0.03f);
  EXPECT_NE(core::Determinant(array.instances[0].root->world), 0.0f);
  EXPECT_NE(core::Determinant(array.instances[0].parts[1]->world), 0.0f);
}

}  // namespace
