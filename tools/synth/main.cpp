// synth: renders a score of ours (score.h) to a looping WAV file.
//   synth SCORE -o FILE.wav

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "score.h"
#include "synth.h"

// Exit codes: 0 for success, 2 for a wrong command line, 1 for a file or score that fails. The
// argument order is fixed, with -o third.
int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[2]) != "-o") {
    std::cerr << "usage: synth SCORE -o FILE.wav\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "synth: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  synth::Score score;
  try {
    // Bad note names arrive as ScoreError too, because ParseScore converts them.
    score = synth::ParseScore(text);
  } catch (const synth::ScoreError& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  const std::vector<std::uint8_t> wav = synth::EncodeWav(synth::Render(score), score.rate);
  // Opened only after parsing and rendering, so a faulty score leaves an existing output file
  // untouched.
  std::ofstream out(argv[3], std::ios::binary);
  out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  // Also catches a failed open, which makes the write fail.
  if (!out) {
    std::cerr << "synth: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
