#pragma once
// A small additive and FM synthesizer that renders a score to 16-bit mono
// WAV. The piece is rendered onto a ring exactly one loop long: the tails
// of the last notes and the echo wrap to its start, so the file loops
// without a seam. The same score gives the same bytes.

#include <cstdint>
#include <vector>

#include "score.h"

namespace synth {

// Samples in -1..1, one loop long, peak normalised to 0.8.
std::vector<float> Render(const Score& score);

// A 16-bit PCM mono WAV file of the samples.
std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int rate);

}  // namespace synth
