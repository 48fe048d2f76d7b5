#pragma once
// The audio player on GStreamer: one playbin element plays one file at a
// time; the end of a file is an event read from its bus without waiting.

#include <string>

#include "platform/audio_player.h"

namespace player {

class GstAudioPlayer : public platform::AudioPlayer {
 public:
  GstAudioPlayer();
  ~GstAudioPlayer() override;
  GstAudioPlayer(const GstAudioPlayer&) = delete;
  GstAudioPlayer& operator=(const GstAudioPlayer&) = delete;

  void StartAudioGraph() override;
  bool HasAudioGraph() const override { return playbin_ != nullptr; }
  bool PlayFile(const std::u16string& path) override;
  long NextAudioEvent() override;
  void SetVolume(long hundredths_of_db) override;
  void StopAudio() override;
  void ReleaseAudioGraph() override;

 private:
  void* playbin_ = nullptr;  // GstElement*
  double volume_ = 1.0;      // linear
};

// The linear gain of a level in hundredths of a decibel (0 at the silent level).
double LinearVolume(long hundredths_of_db);

}  // namespace player
