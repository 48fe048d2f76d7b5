#pragma once
// The audio player: one media graph per process that plays one file at a
// time. The Windows implementation is a DirectShow filter graph whose events
// are posted to a window; tests use a recording player.

#include <string>

namespace platform {

// Event codes the graph reports.
constexpr long kAudioComplete = 1;  // the file has played to its end
constexpr long kNoAudioEvent = -1;  // no event is pending

// Volume levels in hundredths of a decibel.
constexpr long kFullVolume = 0;
constexpr long kSilentVolume = -10000;

class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;

  // Builds the graph; parts that cannot be built stay absent and every later
  // operation that needs them does nothing.
  virtual void StartAudioGraph() = 0;
  // True while a graph exists (between StartAudioGraph and ReleaseAudioGraph).
  virtual bool HasAudioGraph() const = 0;
  // Starts the file from its beginning; false when it cannot be played.
  virtual bool PlayFile(const std::u16string& path) = 0;
  // The code of the next pending event, or kNoAudioEvent; never waits.
  virtual long NextAudioEvent() = 0;
  // Sets the output level (kFullVolume .. kSilentVolume).
  virtual void SetVolume(long hundredths_of_db) = 0;
  virtual void StopAudio() = 0;
  // Releases the graph; StartAudioGraph may build a new one.
  virtual void ReleaseAudioGraph() = 0;
};

}  // namespace platform
