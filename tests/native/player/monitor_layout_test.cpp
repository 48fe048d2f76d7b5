// Which parts of a window play a scene each: the screen's monitors as RandR
// lists them, seen through the window.
#include <gtest/gtest.h>

#include "player/monitor_layout.h"

namespace player {

// Googletest calls this to print a rectangle when a comparison fails. It finds it by
// argument-dependent lookup, which does not search the unnamed namespace below, so it must stay
// outside. The right monitor below prints as 1280x1024+1920+0.
void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

namespace {

TEST(MonitorParts, OnePartPerMonitorTheWindowShows) {
  // Rectangles in screen coordinates; the optional second member marks the primary monitor.
  const Monitor left{{0, 0, 1920, 1080}}, right{{1920, 0, 1280, 1024}};
  const PixelRect both{0, 0, 3200, 1080};
  struct Case {
    const char* what;
    PixelRect window;
    std::vector<Monitor> monitors;
    // Relative to the window's corner, not the screen's, and compared in order. For the window at
    // 100,50 sized 3000x900, the left monitor shows 1920 - 100 = 1820 columns; the right one
    // starts at 1820 and shows 3100 - 1920 = 1180.
    std::vector<PixelRect> parts;
  } cases[] = {
      {"no RandR: the whole window", both, {}, {{0, 0, 3200, 1080}}},
      {"one monitor", {0, 0, 1920, 1080}, {left}, {{0, 0, 1920, 1080}}},
      {"two side by side, from the left", both, {right, left}, {left.rect, right.rect}},
      {"the primary monitor first", both, {left, {right.rect, true}}, {right.rect, left.rect}},
      {"from the top, then from the left", {0, 0, 200, 200},
       {{{100, 100, 100, 100}}, {{0, 100, 100, 100}}, {{100, 0, 100, 100}}, {{0, 0, 100, 100}}},
       {{0, 0, 100, 100}, {100, 0, 100, 100}, {0, 100, 100, 100}, {100, 100, 100, 100}}},
      {"one output cut into two monitors gives way to them", {0, 0, 1600, 600},
       {{{0, 0, 1600, 600}, true}, {{0, 0, 1000, 600}}, {{1000, 0, 600, 600}}},
       {{0, 0, 1000, 600}, {1000, 0, 600, 600}}},
      {"monitors inside an output that do not fill it are left to it", {0, 0, 1600, 600},
       {{{0, 0, 1600, 600}}, {{0, 0, 1000, 600}}, {{1000, 100, 600, 400}}}, {{0, 0, 1600, 600}}},
      {"mirrored monitors count once", {0, 0, 1920, 1080}, {left, left}, {{0, 0, 1920, 1080}}},
      {"a smaller mirror shows a piece of the larger one", {0, 0, 1920, 1080},
       {left, {{0, 0, 1280, 1024}}}, {{0, 0, 1920, 1080}}},
      {"a daemon's window on one monitor", {1920, 0, 1280, 1024}, {left, right}, {{0, 0, 1280, 1024}}},
      {"a window across both: each monitor's part of it", {100, 50, 3000, 900}, {left, right},
       {{0, 0, 1820, 900}, {1820, 0, 1180, 900}}},
      {"a monitor off the window is left out", {0, 0, 3200, 1080},
       {left, right, {{5000, 0, 800, 600}}}, {left.rect, right.rect}},
  };
  for (const Case& c : cases) EXPECT_EQ(MonitorParts(c.window, c.monitors), c.parts) << c.what;
}

// Twelve monitors in a row are cut to the first nine from the left; the last one kept starts at 8
// * 100 = 800.
TEST(MonitorParts, AtMostNineLikeTheSaversUnits) {
  std::vector<Monitor> row;
  for (int i = 0; i < 12; ++i) row.push_back({{i * 100, 0, 100, 100}});
  const auto parts = MonitorParts({0, 0, 1200, 100}, row);
  // Fatal, so that back() is not called on an empty list.
  ASSERT_EQ(parts.size(), kMaxMonitorParts);
  EXPECT_EQ(parts.back(), (PixelRect{800, 0, 100, 100}));
}

// Covering means that no pixel of the 300x200 window is left over. Parts may overlap or stick out,
// but one missing column, x = 100 in the gap case, is enough to fail.
TEST(MonitorParts, CoveringTheWindow) {
  struct Case {
    const char* what;
    std::vector<PixelRect> parts;
    bool covers;
  } cases[] = {
      {"the whole window", {{0, 0, 300, 200}}, true},
      {"two halves", {{0, 0, 100, 200}, {100, 0, 200, 200}}, true},
      {"overlapping parts", {{0, 0, 200, 200}, {100, 0, 200, 200}}, true},
      {"a gap between", {{0, 0, 100, 200}, {101, 0, 199, 200}}, false},
      {"monitors of different heights", {{0, 0, 100, 200}, {100, 0, 200, 150}}, false},
      {"a part larger than the window", {{-10, -10, 400, 400}}, true},
      {"no part", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CoversWindow(c.parts, 300, 200), c.covers) << c.what;
}

// Neighbours must share an edge after rounding. From 1600 to 1000 wide, the edge at 333 falls on
// 208.125 and becomes 208 for both parts, so the right one is 1000 - 208 = 792 wide. Scaling its
// width alone gives 791.875, which cut to 791 would leave a column bare.
TEST(MonitorParts, PartsScaleWithTheWindowAndStillMeet) {
  struct Case {
    PixelRect part;
    int to_width, to_height;
    PixelRect scaled;
  } cases[] = {
      {{0, 0, 1000, 600}, 1600, 600, {0, 0, 1000, 600}},
      {{1000, 0, 600, 600}, 800, 300, {500, 0, 300, 300}},
      {{0, 0, 333, 600}, 1000, 600, {0, 0, 208, 600}},
      {{333, 0, 1267, 600}, 1000, 600, {208, 0, 792, 600}},
  };
  // The parts are given for a 1600x600 window, the size scaled from.
  for (const Case& c : cases) EXPECT_EQ(ScalePart(c.part, 1600, 600, c.to_width, c.to_height), c.scaled);
}

}  // namespace
}  // namespace player
