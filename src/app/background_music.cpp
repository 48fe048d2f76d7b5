/*
 * Plays a list of audio files one after another through a single player, on the caller's thread or
 * on one of its own. Operations wrap their work in closures and pass them to Do, which runs them
 * at once or queues them for PlayerThread. Graph events travel back through a second queue, and
 * one mutex guards both queues and the last settings read. A player must be given before any step
 * can be heard, and ExtractAudioFiles must first give embedded entries a file name to play from.
 */
#include "app/background_music.h"

#include <algorithm>
#include <set>
#include <utility>

namespace app {

long VolumeLevel(std::uint32_t volume, bool mute) {
  // Below, volume 50 gives (50 - 100) * 100 * 0.4 = -2000, which is -20 dB.
  if (mute) return platform::kSilentVolume;
  // 0.4 as a float, widened: the level steps the settings dialog was made for.
  return static_cast<long>((static_cast<double>(volume) - 100.0) * 100.0 * static_cast<double>(0.4f));
}

BackgroundMusic::BackgroundMusic(SoundSettingsReader read_settings)
    : read_settings_(std::move(read_settings)) {}

void BackgroundMusic::RunOnOwnThread(std::function<void()> thread_start, std::function<void()> events_ready) {
  // A second call while the thread exists changes nothing, not even the callbacks.
  if (thread_.joinable()) return;
  // Both members are set before the thread starts, so it sees them without taking the lock.
  events_ready_ = std::move(events_ready);
  ending_ = false;
  thread_ = std::thread([this, start = std::move(thread_start)] { PlayerThread(start); });
}

void BackgroundMusic::EndOwnThread() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // Whatever waits is of no use any more; what ends the music is not.
    work_.clear();
    // Queued rather than run here, so that the player is still driven only from its own thread.
    // Work already running finishes first.
    work_.emplace_back([this] {
      if (player_) {
        player_->StopAudio();
        player_->ReleaseAudioGraph();
      }
    });
    ending_ = true;
  }
  wake_.notify_one();
  // The lock must be free by now: the thread needs it to take the closing work, and joining while
  // holding it would deadlock.
  thread_.join();
  thread_ = std::thread();
  events_.clear();
  // Clearing the queue may have dropped a waiting fetch. If the flag stayed set, NextAudioEvent
  // would never ask for one again on a later thread.
  fetch_asked_ = false;
}

void BackgroundMusic::PlayerThread(const std::function<void()>& thread_start) {
  if (thread_start) thread_start();
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return ending_ || !work_.empty(); });
      // The wait ends with an empty queue only when ending_ is set, so work queued before the end
      // still runs.
      if (work_.empty()) return;
      work = std::move(work_.front());
      work_.pop_front();
    }
    // Runs without the lock, since StepNow and FetchEvents take it themselves and the mutex is not
    // recursive. Callers can also go on queuing during a slow graph build.
    work();
  }
}

void BackgroundMusic::Do(std::function<void()> work) {
  if (!thread_.joinable()) {
    work();
    return;
  }
  {
    const std::lock_guard<std::mutex> hold(lock_);
    work_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void BackgroundMusic::StartAudioGraph(platform::AudioPlayer& player) {
  Do([this, &player] {
    // Only the address is kept, so the player must outlive its use here.
    player_ = &player;
    player_->StartAudioGraph();
  });
}

void BackgroundMusic::StartAudioGraphLater(platform::AudioPlayer& player) {
  Do([this, &player] {
    player_ = &player;
    graph_waiting_ = true;
  });
}

void BackgroundMusic::RestoreAudioGraph() {
  Do([this] { RestoreGraphNow(); });
}

void BackgroundMusic::RestoreGraphNow() {
  // Cleared before the build, so a build that fails is not repeated by the next step.
  graph_waiting_ = false;
  if (player_ && !player_->HasAudioGraph()) player_->StartAudioGraph();
}

long BackgroundMusic::NextAudioEvent() {
  if (!thread_.joinable()) return player_ ? player_->NextAudioEvent() : platform::kNoAudioEvent;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!events_.empty()) {
      const long code = events_.front();
      events_.pop_front();
      return code;
    }
    // One fetch collects all waiting events, so a second request before it has run would be
    // useless.
    if (fetch_asked_) return platform::kNoAudioEvent;
    fetch_asked_ = true;
  }
  // Called after the lock is released, because Do locks the same mutex.
  Do([this] { FetchEvents(); });
  return platform::kNoAudioEvent;
}

void BackgroundMusic::FetchEvents() {
  std::size_t fetched = 0;
  {
    std::deque<long> codes;
    if (player_)
      for (long code = player_->NextAudioEvent(); code != platform::kNoAudioEvent; code = player_->NextAudioEvent())
        codes.push_back(code);
    fetched = codes.size();
    // The player is emptied before locking, so the caller never waits on it. Clearing the flag and
    // adding the codes under one lock means NextAudioEvent sees either a pending fetch or its
    // results.
    const std::lock_guard<std::mutex> hold(lock_);
    fetch_asked_ = false;
    events_.insert(events_.end(), codes.begin(), codes.end());
  }
  // One call per event: the saver answers each of its messages with one.
  if (events_ready_)
    for (std::size_t i = 0; i < fetched; ++i) events_ready_();
}

void BackgroundMusic::StopAudio() {
  Do([this] {
    if (player_) player_->StopAudio();
  });
}

void BackgroundMusic::ReleaseAudioGraph() {
  Do([this] {
    if (player_) player_->ReleaseAudioGraph();
  });
}

SoundSettings BackgroundMusic::settings() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return settings_;
}

void BackgroundMusic::StepPlayList(const AudioList& audio, std::size_t& position) {
  Do([this, &audio, &position] { StepNow(audio, position); });
}

void BackgroundMusic::StepNow(const AudioList& audio, std::size_t& position) {
  if (audio.empty()) return;
  if (graph_waiting_) RestoreGraphNow();
  // Keeps the index valid if the position lies beyond the end of this list.
  if (position >= audio.size()) position = 0;
  const auto advance = [&] { position = (position + 1) % audio.size(); };
  if (!player_ || !player_->HasAudioGraph()) {
    advance();
    return;
  }
  // With three entries and position 1, if entry 1 fails and entry 2 plays, the position ends at 0.
  // If all three fail, three advances bring it back to 1.
  for (std::size_t tried = 0; tried < audio.size(); ++tried) {
    const DS_AudioFile* entry = audio[position].get();
    const bool playing =
        entry && platform::IsLocalFilePath(entry->data.file_name) && player_->PlayFile(entry->data.file_name);
    advance();
    if (playing) {
      // The previous settings serve as defaults for the reader. It runs before the lock is taken,
      // because settings() locks too and the store read should not hold up other threads.
      const SoundSettings read = read_settings_ ? read_settings_(settings()) : settings();
      {
        const std::lock_guard<std::mutex> hold(lock_);
        settings_ = read;
      }
      player_->SetVolume(VolumeLevel(read.volume, read.muted));
      return;
    }
  }
}

namespace {

bool IsPlainExtension(const std::u16string& extension) {
  // The extension comes without its dot and must be 1 to 8 ASCII letters or digits.
  if (extension.empty() || extension.size() > 8) return false;
  for (char16_t c : extension) {
    const bool alnum = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace

std::u16string TempAudioName(const std::u16string& stored_name, std::size_t index) {
  const std::size_t separator = stored_name.find_last_of(u"\\/");
  const std::u16string last = separator == std::u16string::npos ? stored_name : stored_name.substr(separator + 1);
  if (platform::IsPlainFileName(last)) return last;

  std::u16string made = u"audio";
  for (char c : std::to_string(index)) made += static_cast<char16_t>(c);
  const std::size_t dot = last.find_last_of(u'.');
  // The check looks past the dot, but the dot is copied along with the extension.
  if (dot != std::u16string::npos && IsPlainExtension(last.substr(dot + 1))) made += last.substr(dot);
  return made;
}

namespace {

char16_t FoldCase(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string Folded(std::u16string name) {
  for (char16_t& c : name) c = FoldCase(c);
  return name;
}

// `name`, or when a name equal to it but for case is taken already, the
// first free one of "stem-2.ext", "stem-3.ext", ... (the stem cut where the
// name would grow too long). `taken` gets the name chosen.
std::u16string UniqueName(const std::u16string& name, std::set<std::u16string>& taken) {
  // Names are compared in folded form, but the returned name keeps its own case.
  if (taken.insert(Folded(name)).second) return name;
  const std::size_t dot = name.find_last_of(u'.');
  // A name whose only dot comes first has no extension here; all of it is the stem.
  const bool has_extension = dot != std::u16string::npos && dot > 0 && IsPlainExtension(name.substr(dot + 1));
  const std::u16string extension = has_extension ? name.substr(dot) : std::u16string();
  const std::u16string stem = has_extension ? name.substr(0, dot) : name;
  // Each taken name rules out at most one number.
  for (std::size_t n = 2; n <= taken.size() + 1; ++n) {
    std::u16string suffix = u"-";
    for (char c : std::to_string(n)) suffix += static_cast<char16_t>(c);
    // The suffix and extension are kept whole and the stem gives way: "-2" and ".wav" leave it six
    // characters less than the maximum.
    std::u16string cut = stem.substr(0, platform::kMaxPlainFileNameLength - suffix.size() - extension.size());
    while (!cut.empty() && (cut.back() == u' ' || cut.back() == u'.')) cut.pop_back();
    // Trimming can use up the whole stem, and "audio" then stands in for it.
    const std::u16string candidate = (cut.empty() ? u"audio" : cut) + suffix + extension;
    if (platform::IsPlainFileName(candidate) && taken.insert(Folded(candidate)).second) return candidate;
  }
  return name;
}

}  // namespace

void ExtractAudioFiles(AudioList& audio, platform::TempFiles& files) {
  std::set<std::u16string> taken;
  for (std::size_t index = 0; index < audio.size(); ++index) {
    if (!audio[index]) continue;
    EmbeddedFile& data = audio[index]->data;
    if (data.size() == 0) continue;
    if (platform::IsLocalFilePath(data.file_name) && files.FileExists(data.file_name)) {
      data.SetData({});
      continue;
    }
    // The index counts skipped entries too, so a made-up name carries the entry's place in the
    // list.
    std::u16string path = files.WriteTempFile(UniqueName(TempAudioName(data.file_name, index), taken), data.bytes());
    if (path.empty()) continue;
    data.file_name = std::move(path);
    // The bytes go only once the file is written and named, so a failed write loses nothing.
    data.SetData({});
  }
}

}  // namespace app
