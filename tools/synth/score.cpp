/*
 * Reads the line-based score text into a Score, stopping at the first mistake with a ScoreError
 * that carries the line number. ParseScore splits each line into words and picks a branch by the
 * first word and the word count; Number and Positive check the values, and NoteFrequency turns
 * note names into hertz. Lines take effect in order, so an instrument has to be defined above the
 * notes that use it.
 */
#include "score.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace synth {

namespace {

// what names the value in the error message.
double Number(const std::string& word, int line, const char* what) {
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12x" leaves end at 'x' and is refused.
  // An empty word, as from "attack=", would pass that test and needs its own. isfinite refuses
  // "inf", "nan" and values that overflow.
  if (word.empty() || *end != '\0' || !std::isfinite(v)) throw ScoreError(line, std::string("not a number for ") + what + ": " + word);
  return v;
}

double Positive(const std::string& word, int line, const char* what) {
  const double v = Number(word, line, what);
  if (v <= 0.0) throw ScoreError(line, std::string(what) + " must be above 0");
  return v;
}

}  // namespace

// Counts semitones from A4, each a factor of 2^(1/12). C4 is -9, giving about 261.63 Hz; Bb3 is 2
// - 1 - 12 = -11, about 233.08 Hz.
double NoteFrequency(const std::string& name) {
  // Offsets from the A of the same octave. Octave numbers change at C, so C to G lie below that A
  // and B above it.
  static const std::map<char, int> kSemitone = {{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4}, {'G', -2}, {'A', 0}, {'B', 2}};
  if (name.size() < 2 || !kSemitone.count(name[0])) throw std::invalid_argument("not a note: " + name);
  int semitone = kSemitone.at(name[0]);
  std::size_t i = 1;
  if (name[i] == '#') ++semitone, ++i;
  else if (name[i] == 'b') --semitone, ++i;
  // Exactly one octave digit, 0 to 8, must remain. The length is compared first, so "C#" is
  // refused before name[i] is examined.
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') throw std::invalid_argument("not a note: " + name);
  const int octave = name[i] - '0';
  return 440.0 * std::pow(2.0, (semitone + 12 * (octave - 4)) / 12.0);
}

Score ParseScore(const std::string& text) {
  Score score;
  std::istringstream lines(text);
  std::string line_text;
  int line = 0;
  // Returns the position that Note::instrument stores. With two instruments of one name, the first
  // is found. The lambda sees line by reference, so its error names the current line.
  auto instrument_index = [&](const std::string& name) {
    for (std::size_t i = 0; i < score.instruments.size(); ++i) {
      if (score.instruments[i].name == name) return static_cast<int>(i);
    }
    throw ScoreError(line, "no instrument named " + name);
  };
  // NoteFrequency knows no line numbers, so its exception is rethrown here as a ScoreError with
  // the current one.
  auto add_note = [&](double beat, int instrument, double length, const std::string& name) {
    try {
      score.notes.push_back({beat, length, NoteFrequency(name), instrument});
    } catch (const std::invalid_argument& e) {
      throw ScoreError(line, e.what());
    }
  };

  while (std::getline(lines, line_text)) {
    ++line;
    std::istringstream in(line_text);
    std::vector<std::string> w;
    // Only a '#' at the start of a word ends the line, so the sharp in "C#4" survives.
    for (std::string word; in >> word && word[0] != '#';) w.push_back(word);
    if (w.empty()) continue;
    const std::string& key = w[0];
    // A known key with the wrong number of words matches no branch and ends in the "cannot read"
    // error.
    if ((key == "tempo" || key == "length" || key == "rate") && w.size() == 2) {
      const double v = Positive(w[1], line, key.c_str());
      if (key == "tempo") score.tempo = v;
      if (key == "length") score.length = v;
      if (key == "rate") {
        if (v < 8000 || v > 96000) throw ScoreError(line, "rate must lie between 8000 and 96000");
        // A fractional rate is cut to whole samples: 22050.7 becomes 22050.
        score.rate = static_cast<int>(v);
      }
    } else if (key == "echo" && w.size() == 3) {
      score.echo_beats = Positive(w[1], line, "echo delay");
      score.echo_level = Number(w[2], line, "echo level");
      if (score.echo_level < 0.0 || score.echo_level >= 1.0) throw ScoreError(line, "echo level must lie in 0..1");
    } else if (key == "instrument" && w.size() >= 2) {
      Instrument ins;
      ins.name = w[1];
      for (std::size_t i = 2; i < w.size(); ++i) {
        // Splits at the first '='; anything after it belongs to the value.
        const std::size_t eq = w[i].find('=');
        if (eq == std::string::npos) throw ScoreError(line, "expected key=value: " + w[i]);
        const std::string k = w[i].substr(0, eq), v = w[i].substr(eq + 1);
        if (k == "shape") {
          if (v == "pad") ins.shape = Shape::kPad;
          else if (v == "bell") ins.shape = Shape::kBell;
          else if (v == "soft") ins.shape = Shape::kSoft;
          else throw ScoreError(line, "unknown shape " + v);
        } else if (k == "attack") {
          ins.attack = Positive(v, line, "attack");
        } else if (k == "release") {
          ins.release = Positive(v, line, "release");
        } else if (k == "gain") {
          ins.gain = Positive(v, line, "gain");
        } else {
          throw ScoreError(line, "unknown instrument setting " + k);
        }
      }
      // Added only once every setting has been read; settings not given keep the Instrument
      // defaults.
      score.instruments.push_back(ins);
    } else if (key == "note" && w.size() >= 5) {
      const double beat = Number(w[1], line, "beat");
      const int ins = instrument_index(w[2]);
      const double length = Positive(w[3], line, "length");
      for (std::size_t i = 4; i < w.size(); ++i) add_note(beat, ins, length, w[i]);
    } else if (key == "arp" && w.size() >= 6) {
      const double beat = Number(w[1], line, "beat");
      const int ins = instrument_index(w[2]);
      const double step = Positive(w[3], line, "step");
      const double length = Positive(w[4], line, "length");
      // "arp 4 NAME 0.5 1 A3 C4 E4" starts its notes at beats 4, 4.5 and 5, each 1 beat long.
      for (std::size_t i = 5; i < w.size(); ++i) add_note(beat + step * static_cast<double>(i - 5), ins, length, w[i]);
    } else {
      throw ScoreError(line, "cannot read: " + line_text);
    }
    // Compares with the length known so far. Without an earlier length line that is the default
    // 16, so a note at beat 20 is refused even if "length 32" follows.
    if (!score.notes.empty() && (score.notes.back().beat < 0.0 || score.notes.back().beat >= score.length)) {
      throw ScoreError(line, "note starts outside the piece's length");
    }
  }
  if (score.notes.empty()) throw ScoreError(line, "the score has no notes");
  return score;
}

}  // namespace synth
