#pragma once
// Background music: the play list of a scene slot played one file after
// another through the process's one audio player, at the level the user
// chose. Which player plays (DirectShow, a recording one in tests) is decided
// by the program; this code decides what plays and how loud.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_settings.h"
#include "platform/audio_player.h"
#include "platform/temp_files.h"
#include "scene/slide_show.h"

namespace app {

// The stored settings; a value that is not stored keeps the one given.
using SoundSettingsReader = std::function<SoundSettings(const SoundSettings&)>;

// The player level for a volume setting in hundredths of a decibel: 100 is
// full level, each step down 0.4 dB (0 gives -40 dB, quiet but audible);
// muted is silence.
long VolumeLevel(std::uint32_t volume, bool mute);

using AudioList = std::vector<std::unique_ptr<DS_AudioFile>>;

class BackgroundMusic {
 public:
  explicit BackgroundMusic(SoundSettingsReader read_settings);
  ~BackgroundMusic() { EndOwnThread(); }
  BackgroundMusic(const BackgroundMusic&) = delete;
  BackgroundMusic& operator=(const BackgroundMusic&) = delete;

  // From now on the player is driven from a thread of its own: building a
  // graph and starting its first file take a second or more, which the
  // caller's thread (the frame loop) must not wait for. Every operation
  // below then hands its work to that thread, in the order given, and
  // returns at once. `thread_start` runs first on the new thread (the saver
  // enters its COM apartment there). Graph events are fetched there too:
  // NextAudioEvent answers from what was fetched already and asks for a
  // fetch, and `events_ready` is called on the player thread once for each
  // event fetched, so that the caller asks again (the saver posts itself the
  // graph's event message). The settings reader runs on the player thread.
  // Play lists and positions given to StepPlayList are used there until
  // EndOwnThread.
  void RunOnOwnThread(std::function<void()> thread_start, std::function<void()> events_ready);
  // Ends the player thread: steps not taken yet are dropped, the music stops
  // and its graph is released there, and the thread is joined. Play lists
  // given earlier may go after this. Does nothing without a thread.
  void EndOwnThread();

  // Music plays through this player from now on; builds its graph. Only the
  // full-screen and test runs call this: without it nothing ever plays.
  void StartAudioGraph(platform::AudioPlayer& player);
  // The same, except that the graph is built when the first file is to play
  // (building it takes a while, and a run's first picture need not wait).
  void StartAudioGraphLater(platform::AudioPlayer& player);
  // Builds the graph again after ReleaseAudioGraph (or for the first time
  // after StartAudioGraphLater), so that music goes on once a reset device is
  // back. Does nothing when no music was started.
  void RestoreAudioGraph();
  // The code of the next graph event; kNoAudioEvent when there is none or
  // no graph (an event message may still arrive after a release).
  long NextAudioEvent();
  void StopAudio();
  void ReleaseAudioGraph();

  // One step of a slot's play list: starts the file at `position`, reads the
  // settings again and applies them, and moves `position` to the next entry
  // (back to the first after the last). A file that cannot be played, or
  // whose name is not a local path (platform::IsLocalFilePath), is
  // passed over for the one after it, at most once around the list, so a
  // list of unplayable files stays silent and the step still ends. Without a
  // graph nothing plays and the position moves by one entry. An empty list
  // plays nothing.
  void StepPlayList(const AudioList& audio, std::size_t& position);

  // The settings the last step read.
  SoundSettings settings() const;

 private:
  // Runs `work` at once, or hands it to the player thread when there is one.
  void Do(std::function<void()> work);
  void PlayerThread(const std::function<void()>& thread_start);
  void FetchEvents();
  void RestoreGraphNow();
  void StepNow(const AudioList& audio, std::size_t& position);

  // Used by whichever thread drives the player (only one ever does).
  platform::AudioPlayer* player_ = nullptr;  // null: no music in this run
  bool graph_waiting_ = false;               // StartAudioGraphLater: not built yet
  SoundSettingsReader read_settings_;

  // Shared between the caller's thread and the player thread.
  mutable std::mutex lock_;
  SoundSettings settings_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool ending_ = false;
  std::deque<long> events_;   // fetched, not yet answered
  bool fetch_asked_ = false;  // a fetch waits in work_
  std::function<void()> events_ready_;
  std::thread thread_;
};

// The plain file name an entry's bytes are written under in the temporary
// folder: the last part of the name the document stored (after the last
// separator of either kind), or, when that is not a plain file name, a name
// made from the entry's index that keeps a plain extension ("audio2.wav").
std::u16string TempAudioName(const std::u16string& stored_name, std::size_t index);

// Makes every entry of a play list playable by name. An entry without bytes
// keeps its name. When a file exists at the stored name (a local one, see
// platform::IsLocalFilePath) it is used and the bytes are dropped; otherwise
// the bytes are written into the temporary folder under the entry's
// TempAudioName, made unique within the list (ignoring case, as Windows
// does: "Track01.wav", "Track01-2.wav", ...), and the entry names that
// file. When writing fails the entry stays as it was.
void ExtractAudioFiles(AudioList& audio, platform::TempFiles& files);

}  // namespace app
