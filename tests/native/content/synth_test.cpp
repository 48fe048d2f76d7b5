// synth: scores parse or name the line of their mistake; rendering is
// deterministic, loops without a seam and makes a valid WAV; the demo's
// scores last 30 to 90 seconds.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "score.h"
#include "synth.h"

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Score, NoteNamesGiveEqualTemperedFrequencies) {
  // Each semitone is a factor of 2^(1/12) counted from A4: C4 lies nine below, 440 * 2^(-9/12) =
  // 261.6256, and Bb3 eleven below.
  const std::pair<const char*, double> cases[] = {{"A4", 440.0}, {"A3", 220.0}, {"C4", 261.6256}, {"C#4", 277.1826}, {"Bb3", 233.0819}};
  for (const auto& [name, hz] : cases) EXPECT_NEAR(synth::NoteFrequency(name), hz, 0.001) << name;
  for (const char* bad : {"H4", "A", "A#", "A9", "a4", "C44"}) EXPECT_THROW(synth::NoteFrequency(bad), std::invalid_argument) << bad;
}

TEST(Score, MistakesNameTheirLine) {
  const std::string head = "tempo 60\nlength 4\ninstrument bell shape=bell\n";
  const std::pair<std::string, std::string> cases[] = {
      {"note 0 bell 1 Q4\n", "line 4: not a note: Q4"},
      {"note 0 harp 1 A4\n", "line 4: no instrument named harp"},
      {"note 4 bell 1 A4\n", "line 4: note starts outside the piece's length"},
      {"arp 0 bell 0 1 A4\n", "line 4: step must be above 0"},
      {"tempo fast\n", "line 4: not a number for tempo: fast"},
      {"rate 100\n", "line 4: rate must lie between 8000 and 96000"},
      {"echo 1 1.5\n", "line 4: echo level must lie in 0..1"},
      {"instrument x shape=organ\n", "line 4: unknown shape organ"},
      {"play A4\n", "line 4: cannot read: play A4"},
      {"# only a comment\n", "line 4: the score has no notes"},
  };
  for (const auto& [line, message] : cases) {
    try {
      synth::ParseScore(head + line);
      // Records the failure and goes on with the next case. Only ScoreError is caught, so an
      // exception of another kind would end the test at once.
      ADD_FAILURE() << "accepted: " << line;
    } catch (const synth::ScoreError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(Synth, ArpeggiosStepAndChordsStack) {
  // The arpeggio starts at beat 1 with a step of 0.5, so its notes fall on 1, 1.5 and 2, each 2
  // beats long. The notes of the chord share beat 4.
  const synth::Score s = synth::ParseScore(
      "length 8\ninstrument p shape=pad\narp 1 p 0.5 2 C4 E4 G4  # three notes\nnote 4 p 1 A3 A4\n");
  ASSERT_EQ(s.notes.size(), 5u);
  EXPECT_DOUBLE_EQ(s.notes[0].beat, 1.0);
  EXPECT_DOUBLE_EQ(s.notes[2].beat, 2.0);
  EXPECT_DOUBLE_EQ(s.notes[2].length, 2.0);
  EXPECT_DOUBLE_EQ(s.notes[3].beat, 4.0);
  EXPECT_DOUBLE_EQ(s.notes[4].beat, 4.0);
}

// A note that rings past the end of the piece continues at its start: the
// loop's last and first samples join smoothly.
TEST(Synth, ATailPastTheEndWrapsToTheStart) {
  // At tempo 60 a beat is one second, so the piece is 2 * 8000 = 16000 samples. The note ends
  // exactly at beat 2, which puts its whole release past the end.
  const synth::Score s = synth::ParseScore(
      "tempo 60\nlength 2\nrate 8000\ninstrument s shape=soft attack=0.01 release=1.5\nnote 1.5 s 0.5 A3\n");
  const std::vector<float> samples = synth::Render(s);
  ASSERT_EQ(samples.size(), 16000u);
  float start_level = 0.0f;
  // 400 samples are 50 ms, about eleven periods of the 220 Hz tone, enough to meet its peaks. No
  // note starts here, so any sound comes from the wrapped tail.
  for (int i = 0; i < 400; ++i) start_level = std::max(start_level, std::fabs(samples[i]));
  EXPECT_GT(start_level, 0.2f) << "the release rings on at the start";
  // One step of a 220 Hz tone at 8 kHz moves at most about 0.17 of the peak.
  EXPECT_LT(std::fabs(samples.front() - samples.back()), 0.25f);
}

TEST(Synth, WavHeaderDescribesSixteenBitMono) {
  const std::vector<std::uint8_t> wav = synth::EncodeWav({0.0f, 0.5f, -1.0f, 2.0f}, 22050);
  ASSERT_EQ(wav.size(), 44u + 8u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // The RIFF size leaves out the first eight bytes of the file. Two of its four bytes are enough
  // for a number this small.
  EXPECT_EQ(wav[4] | wav[5] << 8, 44 + 8 - 8);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(wav[22], 1);                              // mono
  EXPECT_EQ(wav[24] | wav[25] << 8, 22050);
  EXPECT_EQ(wav[34], 16);                             // bits
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(wav[40], 8);
  // Joins two little-endian bytes; the cast to 16 bits brings back the sign, so 0x8001 reads as
  // -32767.
  const auto sample = [&](int i) { return static_cast<std::int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8); };
  EXPECT_EQ(sample(0), 0);
  // Full scale is 32767 in both directions: 0.5 gives 16383.5, rounded to 16384, and -1.0 gives
  // -32767, not -32768.
  EXPECT_EQ(sample(1), 16384);
  EXPECT_EQ(sample(2), -32767);
  EXPECT_EQ(sample(3), 32767);  // clipped
}

TEST(DemoMusic, EachScoreIsThirtyToNinetySecondsAndRendersTheSameTwice) {
  for (const char* name : {"evening.score", "night.score"}) {
    SCOPED_TRACE(name);
    const std::string text = ReadText(std::string(GLIMMER_SOURCE_DIR) + "/content/music/" + name);
    const synth::Score score = synth::ParseScore(text);
    EXPECT_GE(score.seconds(), 30.0);
    EXPECT_LE(score.seconds(), 90.0);
    const std::vector<float> first = synth::Render(score);
    // The score is parsed afresh for the second rendering, and the samples must match exactly,
    // without a tolerance.
    EXPECT_EQ(first, synth::Render(synth::ParseScore(text)));
    // The length follows from the score alone; ringing tails do not add samples, since they wrap
    // to the start.
    EXPECT_EQ(first.size(), static_cast<std::size_t>(std::llround(score.seconds() * score.rate)));
  }
}

}  // namespace
