/*
 * Turns a score into looping audio in two steps: every note is mixed additively into a circular
 * buffer, then the finished samples are packed as WAV bytes. Each note sample is the product of
 * instrument gain, envelope and tone. Echo is added once all notes are in, and scaling comes last,
 * because the peak is known only then.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// One sample of an instrument's tone t seconds into a note, before its
// envelope.
double Tone(Shape shape, double frequency, double t) {
  switch (shape) {
    case Shape::kPad: {
      // Three slightly detuned voices of a soft saw (six harmonics), with a
      // slow shimmer.
      double v = 0.0;
      const double detune[3] = {0.997, 1.0, 1.003};
      for (double d : detune) {
        const double f = frequency * d * (1.0 + 0.002 * std::sin(kTwoPi * 0.3 * t));
        for (int h = 1; h <= 6; ++h) v += std::sin(kTwoPi * f * h * t) / (h * h * 0.6 + 0.4);
      }
      return v / 4.0;
    }
    case Shape::kBell: {
      // Frequency modulation at a non-integer ratio, its brightness fading.
      const double index = 2.2 * std::exp(-t * 3.0);
      return std::sin(kTwoPi * frequency * t + index * std::sin(kTwoPi * frequency * 3.5 * t)) * std::exp(-t * 1.2);
    }
    case Shape::kSoft:
      return std::sin(kTwoPi * frequency * t) + 0.25 * std::sin(kTwoPi * 2.0 * frequency * t);
  }
  return 0.0;
}

// The fade starts from the level the attack had reached, so a short note doesn't jump at release:
// attack 0.1 and held 0.05 give 0.5 at the turn.
double Envelope(const Instrument& ins, double t, double held) {
  if (t < 0.0) return 0.0;
  const double rise = std::min(1.0, t / ins.attack);
  if (t <= held) return rise;
  const double level = std::min(1.0, held / ins.attack);
  return level * std::exp(-(t - held) * 5.0 / ins.release);
}

}  // namespace

std::vector<float> Render(const Score& score) {
  const double seconds_per_beat = 60.0 / score.tempo;
  const auto loop = static_cast<std::size_t>(std::llround(score.seconds() * score.rate));
  // At least one slot, so the modulo by the ring size below never divides by zero.
  std::vector<double> ring(std::max<std::size_t>(loop, 1), 0.0);

  for (const Note& note : score.notes) {
    const Instrument& ins = score.instruments[note.instrument];
    const double held = note.length * seconds_per_beat;
    const double sounding = held + ins.release;  // exp(-5) past the release: silent enough
    const auto start = static_cast<std::size_t>(std::llround(note.beat * seconds_per_beat * score.rate));
    const auto count = static_cast<std::size_t>(sounding * score.rate);
    for (std::size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / score.rate;
      // A note running past the end adds onto the start: with 1000 slots, start 900 and i 150 land
      // in slot 50.
      ring[(start + i) % ring.size()] += ins.gain * Envelope(ins, t, held) * Tone(ins.shape, note.frequency, t);
    }
  }

  if (score.echo_level > 0.0) {
    // Three fading repeats, taken from the dry ring so the echo also wraps.
    const auto delay = static_cast<std::size_t>(std::llround(score.echo_beats * seconds_per_beat * score.rate));
    // A copy is needed because the loop writes into ring while reading; reading ring itself would
    // echo the echoes.
    const std::vector<double> dry = ring;
    double level = score.echo_level;
    for (int tap = 1; tap <= 3; ++tap, level *= score.echo_level) {
      for (std::size_t i = 0; i < ring.size(); ++i) ring[(i + tap * delay) % ring.size()] += level * dry[i];
    }
  }

  double peak = 0.0;
  for (double v : ring) peak = std::max(peak, std::fabs(v));
  // Silence keeps a scale of 0 rather than dividing by zero. Gains therefore set only the balance
  // between instruments, not final loudness.
  const double scale = peak > 0.0 ? 0.8 / peak : 0.0;
  std::vector<float> out(ring.size());
  for (std::size_t i = 0; i < ring.size(); ++i) out[i] = static_cast<float>(ring[i] * scale);
  return out;
}

std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int rate) {
  std::vector<std::uint8_t> out;
  auto put = [&](std::uint32_t v, int bytes) {
    // Low byte first, as WAV requires.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  const auto data_size = static_cast<std::uint32_t>(samples.size() * 2);
  tag("RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk, 8 for the
  // data header.
  put(36 + data_size, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(static_cast<std::uint32_t>(rate), 4);
  put(static_cast<std::uint32_t>(rate) * 2, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(data_size, 4);
  for (float s : samples) {
    // Clamping keeps the value within 16 bits; 0.8 becomes 26214.
    const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
    put(static_cast<std::uint32_t>(static_cast<std::int16_t>(v)), 2);
  }
  return out;
}

}  // namespace synth
