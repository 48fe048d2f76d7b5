#pragma once
// The one process-wide 15-bit random generator that all scene code draws
// from. It produces the sequence of the Windows C runtime's rand(): values
// 0..32767, the same sequence from the same seed, on every platform, so that
// native tests see exactly what the screensaver sees.

#include <cstdint>

namespace core {

constexpr int kRandomMax = 32767;

// Restarts the sequence (srand). The process starts as if seeded with 1.
void SeedRandom(std::uint32_t seed);
// The next value, 0..kRandomMax (rand).
int Random();
// The next value as a fraction: Random() / 32767, 0 and 1 included.
float RandomUnit();

// The scene's uniform number in [0, 1], both ends included: the next value
// divided by kRandomMax.
float RandomUnit();
// An even chance: true when the next value is even.
bool RandomEven();

}  // namespace core
