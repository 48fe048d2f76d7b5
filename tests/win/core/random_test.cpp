/*
 * Seeds both generators alike, zero included, and compares ten thousand draws per seed in order,
 * stopping at the first mismatch.
 */
#include "core/random.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace core {
namespace {

TEST(Random, MatchesTheWindowsRuntimeRand) {
  for (unsigned seed : {1u, 20261213u, 0u}) {
    std::srand(seed);
    SeedRandom(seed);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(Random(), std::rand()) << "seed " << seed << " value " << i;
  }
}

}  // namespace
}  // namespace core
