#include "app/background_music.h"

#include <utility>

namespace app {

long VolumeLevel(std::uint32_t volume, bool mute) {
  if (mute) return platform::kSilentVolume;
  // 0.4 as a float, widened: the level steps the settings dialog was made for.
  return static_cast<long>((static_cast<double>(volume) - 100.0) * 100.0 * static_cast<double>(0.4f));
}

BackgroundMusic::BackgroundMusic(SoundSettingsReader read_settings)
    : read_settings_(std::move(read_settings)) {}

void BackgroundMusic::StartAudioGraph(platform::AudioPlayer& player) {
  player_ = &player;
  player_->StartAudioGraph();
}

void BackgroundMusic::StartAudioGraphLater(platform::AudioPlayer& player) {
  player_ = &player;
  graph_waiting_ = true;
}

void BackgroundMusic::RestoreAudioGraph() {
  graph_waiting_ = false;
  if (player_ && !player_->HasAudioGraph()) player_->StartAudioGraph();
}

long BackgroundMusic::NextAudioEvent() {
  return player_ ? player_->NextAudioEvent() : platform::kNoAudioEvent;
}

void BackgroundMusic::ApplyVolume(bool mute) {
  if (player_) player_->SetVolume(VolumeLevel(settings_.volume, mute));
}

void BackgroundMusic::StopAudio() {
  if (player_) player_->StopAudio();
}

void BackgroundMusic::ReleaseAudioGraph() {
  if (player_) player_->ReleaseAudioGraph();
}

void BackgroundMusic::StepPlayList(const AudioList& audio, std::size_t& position) {
  if (audio.empty()) return;
  if (graph_waiting_) RestoreAudioGraph();
  if (position >= audio.size()) position = 0;
  const auto advance = [&] { position = (position + 1) % audio.size(); };
  if (!player_ || !player_->HasAudioGraph()) {
    advance();
    return;
  }
  for (std::size_t tried = 0; tried < audio.size(); ++tried) {
    const DS_AudioFile* entry = audio[position].get();
    const bool playing = entry && player_->PlayFile(entry->data.file_name);
    advance();
    if (playing) {
      if (read_settings_) settings_ = read_settings_(settings_);
      ApplyVolume(settings_.muted);
      return;
    }
  }
}

namespace {

bool IsPlainExtension(const std::u16string& extension) {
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
  if (dot != std::u16string::npos && IsPlainExtension(last.substr(dot + 1))) made += last.substr(dot);
  return made;
}

void ExtractAudioFile(DS_AudioFile& entry, std::size_t index, platform::TempFiles& files) {
  EmbeddedFile& data = entry.data;
  if (data.size() == 0) return;
  if (files.FileExists(data.file_name)) {
    data.SetData({});
    return;
  }
  std::u16string path = files.WriteTempFile(TempAudioName(data.file_name, index), data.bytes());
  if (path.empty()) return;
  data.file_name = std::move(path);
  data.SetData({});
}

}  // namespace app
