#pragma once
// A score of ours: a short looping piece as plain text, and the parser.
//
//   tempo 66                      beats per minute
//   length 32                     beats; the piece loops after this
//   rate 22050                    samples per second of the output
//   echo 0.75 0.3                 delay in beats and level of a soft echo
//   instrument NAME shape=pad|bell|soft attack=S release=S gain=G
//   note BEAT INSTRUMENT LENGTH NOTE...        the notes together (a chord)
//   arp BEAT INSTRUMENT STEP LENGTH NOTE...    one note every STEP beats
//
// Notes are names with octaves: C4 is middle C, A4 is 440 Hz, sharps as
// C#4, flats as Bb3. Beats and lengths may be fractions ("0.5"). A '#'
// that starts a word begins a comment.

#include <stdexcept>
#include <string>
#include <vector>

namespace synth {

enum class Shape { kPad, kBell, kSoft };

struct Instrument {
  std::string name;
  Shape shape = Shape::kSoft;
  double attack = 0.01;   // seconds
  double release = 0.5;   // seconds
  double gain = 0.2;
};

struct Note {
  double beat = 0.0;
  double length = 1.0;   // beats
  double frequency = 440.0;
  int instrument = 0;    // index into Score::instruments
};

struct Score {
  double tempo = 60.0;
  double length = 16.0;
  int rate = 22050;
  double echo_beats = 0.0;
  double echo_level = 0.0;
  std::vector<Instrument> instruments;
  std::vector<Note> notes;

  double seconds() const { return length * 60.0 / tempo; }
};

struct ScoreError : std::runtime_error {
  ScoreError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line(line) {}
  int line;
};

// Throws ScoreError naming the line of the first mistake.
Score ParseScore(const std::string& text);

// The frequency of a note name such as "A4" or "C#3"; throws
// std::invalid_argument for anything else.
double NoteFrequency(const std::string& name);

}  // namespace synth
