#include "core/random.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Random, FollowsTheWindowsRuntimeSequence) {
  // The first values of msvcrt's rand() after srand(1) and after srand(42).
  SeedRandom(1);
  EXPECT_EQ(Random(), 41);
  EXPECT_EQ(Random(), 18467);
  EXPECT_EQ(Random(), 6334);
  EXPECT_EQ(Random(), 26500);
  SeedRandom(42);
  EXPECT_EQ(Random(), 175);
  EXPECT_EQ(Random(), 400);
}

TEST(Random, StaysInFifteenBitsAndRepeatsFromTheSameSeed) {
  SeedRandom(12345);
  int first[100];
  for (int& v : first) {
    v = Random();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, kRandomMax);
  }
  SeedRandom(12345);
  for (int v : first) EXPECT_EQ(Random(), v);
}

}  // namespace
}  // namespace core
