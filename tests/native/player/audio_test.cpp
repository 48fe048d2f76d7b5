// The player's music through the real GStreamer pipeline: a short tone file
// played to its end, heard through ALSA's default device, which this test
// points at a WAV file ($HOME/.asoundrc) so that the level can be measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>
#include <vector>

#include <gst/gst.h>

#include "player/gst_audio_player.h"

namespace player {
namespace {

namespace fs = std::filesystem;

void WriteTone(const fs::path& path, double seconds, double amplitude) {
  const int rate = 44100;
  const auto n = static_cast<std::uint32_t>(seconds * rate);
  std::vector<std::int16_t> samples(n);
  for (std::uint32_t i = 0; i < n; ++i)
    samples[i] = static_cast<std::int16_t>(amplitude * 32767 * std::sin(2 * 3.14159265358979 * 440 * i / rate));
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream out(path, std::ios::binary);
  out << "RIFF" << u32(36 + 2 * n) << "WAVEfmt " << u32(16) << u16(1) << u16(1) << u32(rate) << u32(2 * rate) << u16(2)
      << u16(16) << "data" << u32(2 * n);
  out.write(reinterpret_cast<const char*>(samples.data()), 2 * n);
}

// The peak of a captured WAV file (0..1), its data read to the end of the
// file: a device closed early leaves the header's sizes unset.
double Peak(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 12;
  std::uint16_t format = 0, bits = 0;
  while (at + 8 <= bytes.size()) {
    std::uint32_t size;
    std::memcpy(&size, &bytes[at + 4], 4);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
      std::memcpy(&format, &bytes[at + 8], 2);
      std::memcpy(&bits, &bytes[at + 22], 2);
    }
    if (std::memcmp(&bytes[at], "data", 4) == 0) {
      at += 8;
      break;
    }
    at += 8 + size;
  }
  double peak = 0;
  if (format == 1 && bits == 16) {
    for (std::size_t i = at; i + 2 <= bytes.size(); i += 2) {
      std::int16_t s;
      std::memcpy(&s, &bytes[i], 2);
      peak = std::max(peak, std::abs(s / 32768.0));
    }
  } else if (format == 3 && bits == 32) {
    for (std::size_t i = at; i + 4 <= bytes.size(); i += 4) {
      float s;
      std::memcpy(&s, &bytes[i], 4);
      peak = std::max(peak, static_cast<double>(std::fabs(s)));
    }
  } else if (format == 1 && bits == 32) {
    for (std::size_t i = at; i + 4 <= bytes.size(); i += 4) {
      std::int32_t s;
      std::memcpy(&s, &bytes[i], 4);
      peak = std::max(peak, std::abs(s / 2147483648.0));
    }
  }
  return peak;
}

class PlayerAudio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One folder per process: ctest runs the tests side by side.
    folder = fs::path(::testing::TempDir()) / ("glimmer_player_audio_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Before GStreamer or ALSA start: the default device writes this file.
    std::ofstream(folder / ".asoundrc") << "pcm.!default { type file; slave.pcm \"null\"; file \""
                                        << (folder / "heard.wav").string() << "\"; format \"wav\" }\n";
    setenv("HOME", folder.c_str(), 1);
    // No sound server: straight to ALSA.
    setenv("PULSE_SERVER", "none", 1);
    WriteTone(folder / "tone.wav", 0.4, 0.5);
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  // Plays the tone file at the level and waits for its end; the peak heard.
  double PlayTone(long level, bool* completed, const char* file = "tone.wav") {
    fs::remove(folder / "heard.wav");
    GstAudioPlayer audio;
    audio.StartAudioGraph();
    EXPECT_TRUE(audio.HasAudioGraph());
    audio.SetVolume(level);
    EXPECT_TRUE(audio.PlayFile((folder / file).u16string()));
    *completed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!*completed && std::chrono::steady_clock::now() < deadline) {
      *completed = audio.NextAudioEvent() == platform::kAudioComplete;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    audio.ReleaseAudioGraph();  // closes the device, which finishes the file
    return Peak(folder / "heard.wav");
  }

  static fs::path folder;
};
fs::path PlayerAudio::folder;

TEST_F(PlayerAudio, ToneIsHeardAtTheLevelAndReportsItsEnd) {
  // The tone peaks at 0.5; each level in hundredths of a decibel.
  struct Case {
    long level;
    double low, high;
  } cases[] = {
      {platform::kFullVolume, 0.4, 0.6},
      {-2000, 0.04, 0.06},  // -20 dB
      {platform::kSilentVolume, 0.0, 0.001},
  };
  for (const auto& c : cases) {
    bool completed = false;
    const double peak = PlayTone(c.level, &completed);
    EXPECT_TRUE(completed) << "level " << c.level << ": the end of the file was not reported";
    EXPECT_GE(peak, c.low) << "level " << c.level;
    EXPECT_LE(peak, c.high) << "level " << c.level;
  }
}

// Music of the common kinds plays: the tone encoded by GStreamer's own
// encoders into each, played to its end at its level.
TEST_F(PlayerAudio, OggMp3AndFlacPlayAsWavDoes) {
  struct Case {
    const char* file;
    const char* encoder;
  } cases[] = {
      {"tone.ogg", "vorbisenc ! oggmux"},
      {"tone.mp3", "lamemp3enc ! id3v2mux"},
      {"tone.flac", "flacenc"},
  };
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  for (const auto& c : cases) {
    const std::string line = "filesrc location=\"" + (folder / "tone.wav").string() +
                             "\" ! wavparse ! audioconvert ! audioresample ! " + c.encoder + " ! filesink location=\"" +
                             (folder / c.file).string() + "\"";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(line.c_str(), &error);
    ASSERT_TRUE(pipeline && !error) << c.file << ": no encoder (" << (error ? error->message : "") << ")";
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* done = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND,
                                                  GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    ASSERT_TRUE(done && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS) << c.file << ": not encoded";
    gst_message_unref(done);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    bool completed = false;
    const double peak = PlayTone(platform::kFullVolume, &completed, c.file);
    EXPECT_TRUE(completed) << c.file << ": the end of the file was not reported";
    EXPECT_GE(peak, 0.4) << c.file;
    EXPECT_LE(peak, 0.65) << c.file;
  }
}

TEST_F(PlayerAudio, FilesThatCannotPlayAreRefused) {
  GstAudioPlayer audio;
  EXPECT_FALSE(audio.PlayFile((folder / "tone.wav").u16string())) << "no graph yet";
  audio.StartAudioGraph();
  EXPECT_FALSE(audio.PlayFile((folder / "missing.wav").u16string()));
  EXPECT_FALSE(audio.PlayFile(u""));
  EXPECT_EQ(audio.NextAudioEvent(), platform::kNoAudioEvent);
}

}  // namespace
}  // namespace player
