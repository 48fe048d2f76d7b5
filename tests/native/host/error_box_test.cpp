/*
 * Checks the moving error box by stepping it with chosen elapsed times in seconds. The first step
 * on a default box places it and asks for a repaint of the whole window; later steps move it, turn
 * it at the edges and report the old and new rectangle when it has moved. The box keeps its
 * position and speed between calls, so the order of the steps matters.
 */
#include "host/error_box.h"

#include <gtest/gtest.h>

namespace host {
namespace {

const IntRect kScreen{0, 0, 1920, 1080};

TEST(ErrorBox, FirstStepPlacesTheBox) {
  ErrorBox box;
  // The 300x150 box is centered: (1920 - 300) / 2 = 810 and (1080 - 150) / 2 = 465. The speeds
  // equal a tenth of the screen width and a twentieth of its height per second.
  const ErrorBoxRepaint r = StepErrorBox(box, kScreen, false, 0);
  EXPECT_EQ(box.rect(), (IntRect{810, 465, 1110, 615}));
  EXPECT_FLOAT_EQ(box.speed_x, 192);
  EXPECT_FLOAT_EQ(box.speed_y, 54);
  // What the window showed before must go, not only the box's place.
  EXPECT_TRUE(r.whole_window);

  ErrorBox preview;
  const IntRect small{0, 0, 152, 112};
  EXPECT_TRUE(StepErrorBox(preview, small, true, 0).whole_window);
  EXPECT_EQ(preview.rect(), small);
  // The preview box stands still.
  EXPECT_FALSE(StepErrorBox(preview, small, true, 5).box_moved);
  EXPECT_EQ(preview.rect(), small);
}

TEST(ErrorBox, MovesAndBouncesAtTheEdges) {
  // A step that would cross an edge flips the speed and moves from the old position the other way,
  // without clamping. At the right edge 1600 + 96 + 300 = 1996 exceeds 1920, so the box goes to
  // 1600 - 96 = 1504.
  const struct {
    const char* name;
    ErrorBox box;
    float elapsed;
    IntRect expected;
    float speed_x, speed_y;
  } cases[] = {
      {"plain move", {100, 100, 300, 150, 192, 54}, 1.0f, {292, 154, 592, 304}, 192, 54},
      {"turns at the right edge", {1600, 100, 300, 150, 192, 54}, 0.5f, {1504, 127, 1804, 277}, -192, 54},
      {"turns at the left edge", {10, 100, 300, 150, -192, 54}, 0.1f, {29, 105, 329, 255}, 192, 54},
      {"turns at the bottom", {100, 920, 300, 150, 192, 54}, 0.5f, {196, 893, 496, 1043}, 192, -54},
      {"turns at the top", {100, 2, 300, 150, 192, -54}, 0.1f, {119, 7, 419, 157}, 192, 54},
      {"no time, no move", {100, 100, 300, 150, 192, 54}, 0.0f, {100, 100, 400, 250}, 192, 54},
  };
  for (const auto& c : cases) {
    ErrorBox box = c.box;
    StepErrorBox(box, kScreen, false, c.elapsed);
    EXPECT_EQ(box.rect(), c.expected) << c.name;
    EXPECT_FLOAT_EQ(box.speed_x, c.speed_x) << c.name;
    EXPECT_FLOAT_EQ(box.speed_y, c.speed_y) << c.name;
  }
}

TEST(ErrorBox, RepaintsOnlyWhenTheIntegerPositionChanges) {
  ErrorBox box{100, 100, 300, 150, 192, 54};
  EXPECT_FALSE(StepErrorBox(box, kScreen, false, 0.001f).box_moved);  // 0.19 px
  const ErrorBoxRepaint r = StepErrorBox(box, kScreen, false, 0.03f);
  ASSERT_TRUE(r.box_moved);
  EXPECT_EQ(r.old_rect, (IntRect{100, 100, 400, 250}));
  EXPECT_EQ(r.new_rect, box.rect());
}

TEST(ErrorBox, StaysOnTheScreenOverALongRun) {
  ErrorBox box;
  StepErrorBox(box, kScreen, false, 0);
  // These 90 seconds cover 17280 pixels across, over a free width of 1620, so the box turns many
  // times at both sides.
  for (int i = 0; i < 3000; ++i) {
    StepErrorBox(box, kScreen, false, 0.03f);
    const IntRect r = box.rect();
    // The slack is one step rounded up: 192 * 0.03 = 5.76 pixels across and 54 * 0.03 = 1.62 down.
    ASSERT_GE(r.left, -6) << i;
    ASSERT_LE(r.right, 1926) << i;
    ASSERT_GE(r.top, -2) << i;
    ASSERT_LE(r.bottom, 1082) << i;
  }
}

}  // namespace
}  // namespace host
