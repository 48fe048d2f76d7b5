#pragma once
// An audio player for tests: it plays nothing, records every call as a line
// of text and answers from what the test sets up (which files can be played,
// which events are pending).

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/audio_player.h"

namespace platform {

class RecordingAudioPlayer : public AudioPlayer {
 public:
  void StartAudioGraph() override;
  bool HasAudioGraph() const override { return has_graph_; }
  bool PlayFile(const std::u16string& path) override;
  long NextAudioEvent() override;
  void SetVolume(long hundredths_of_db) override;
  void StopAudio() override;
  void ReleaseAudioGraph() override;

  // The calls so far, one line each: "start", "play NAME", "fail NAME"
  // (PlayFile refused), "volume N", "stop", "release".
  std::vector<std::string> calls;
  // The files PlayFile accepts; every other one cannot be played.
  std::set<std::u16string> playable;
  // Events NextAudioEvent hands out in order while a graph exists.
  std::deque<long> events;
  // The file started last (empty when none) and the level set last.
  std::u16string playing;
  long volume = kFullVolume;

 private:
  bool has_graph_ = false;
};

}  // namespace platform
