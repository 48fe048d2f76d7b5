#include "host/input.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(MouseMoveCounter, SixthMoveToANewPositionEnds) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> moves;
    int ends_at;  // index of the move that ends, -1 if none
  } cases[] = {
      {"five one-pixel moves do not end", {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}}, -1},
      {"the sixth does", {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}}, 5},
      {"repeats are not moves",
       {{10, 10}, {10, 10}, {11, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {14, 10}, {15, 10}}, 8},
      // The position starts as (-1, -1): a first message there is no move.
      {"start position", {{-1, -1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, 6},
      {"going back counts", {{1, 1}, {2, 2}, {1, 1}, {2, 2}, {1, 1}, {2, 2}}, 5},
  };
  for (const auto& c : cases) {
    MouseMoveCounter counter;
    int ended = -1;
    for (std::size_t i = 0; i < c.moves.size(); ++i)
      if (counter.OnMove(c.moves[i].first, c.moves[i].second) && ended < 0) ended = int(i);
    EXPECT_EQ(ended, c.ends_at) << c.name;
  }
}

TEST(MouseMoveCounter, ResetKeepsTheLastPosition) {
  MouseMoveCounter counter;
  for (int i = 0; i < 5; ++i) counter.OnMove(i, 0);
  counter.Reset();
  EXPECT_EQ(counter.count(), 0);
  EXPECT_FALSE(counter.OnMove(4, 0));  // same as before the reset
  EXPECT_EQ(counter.count(), 0);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(counter.OnMove(10 + i, 0));
  EXPECT_TRUE(counter.OnMove(20, 0));
}

TEST(MouseMoveCounter, CoordinatesAreSigned16Bit) {
  // A window on a monitor left of the primary one gets negative positions.
  EXPECT_EQ(LowWordSigned(0x0005FFFEu), -2);
  EXPECT_EQ(HighWordSigned(0x0005FFFEu), 5);
  EXPECT_EQ(HighWordSigned(0x8000FFFFu), -32768);
}

}  // namespace
}  // namespace host
