#include "core/random.h"

namespace core {

namespace {
// Linear congruential state of the generator; the scene runs on one thread.
std::uint32_t g_state = 1;
}  // namespace

void SeedRandom(std::uint32_t seed) { g_state = seed; }

int Random() {
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int>((g_state >> 16) & 0x7FFFu);
}

float RandomUnit() { return static_cast<float>(Random()) / static_cast<float>(kRandomMax); }

bool RandomEven() { return Random() % 2 == 0; }

}  // namespace core
