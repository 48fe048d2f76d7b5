/*
 * Logs calls as text and imitates a player whose graph must be started before files play, events
 * come out or the volume changes. Stop and release are logged even without a graph.
 */
#include "platform/memory/recording_audio_player.h"

#include "core/text.h"

namespace platform {

void RecordingAudioPlayer::StartAudioGraph() {
  calls.push_back("start");
  has_graph_ = true;
}

bool RecordingAudioPlayer::PlayFile(const std::u16string& path) {
  const bool ok = has_graph_ && playable.contains(path);
  calls.push_back((ok ? "play " : "fail ") + core::Utf16ToUtf8(path));
  // A refused file leaves the previous one in place.
  if (ok) playing = path;
  return ok;
}

long RecordingAudioPlayer::NextAudioEvent() {
  // Events queued without a graph stay pending until one is started.
  if (!has_graph_ || events.empty()) return kNoAudioEvent;
  const long code = events.front();
  events.pop_front();
  return code;
}

void RecordingAudioPlayer::SetVolume(long hundredths_of_db) {
  if (!has_graph_) return;
  calls.push_back("volume " + std::to_string(hundredths_of_db));
  volume = hundredths_of_db;
}

void RecordingAudioPlayer::StopAudio() {
  calls.push_back("stop");
  playing.clear();
}

void RecordingAudioPlayer::ReleaseAudioGraph() {
  calls.push_back("release");
  has_graph_ = false;
  playing.clear();
}

}  // namespace platform
