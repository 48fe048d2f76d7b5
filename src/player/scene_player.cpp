/*
 * Plays one scene by tying its slot to the music and the settings. Several scenes may take turns
 * in one window, so Prepare and DrawFrame first make their own slot the current one. Prepare has
 * to succeed before the first DrawFrame.
 */
#include "player/scene_player.h"

#include "core/scene_context.h"
#include "platform/module_resources.h"

namespace player {

// Options and source are kept by reference and must outlive the scene. The music's callback holds
// `this` and reads settings_, which is declared, and so built, before music_.
ScenePlayer::ScenePlayer(const PlayerOptions& options, const SceneSource& source, gfx::Ref<gfx::Device> device,
                         std::uint32_t width, std::uint32_t height, platform::SettingsStore& settings,
                         platform::TempFiles& temp_files, platform::AudioPlayer* audio)
    : options_(options),
      source_(source),
      width_(width),
      height_(height),
      settings_(settings),
      temp_files_(temp_files),
      music_([this](const app::SoundSettings& defaults) { return Sound(defaults); }) {
  slot_.device = std::move(device);
  // Only borrowed: the source owns the modules.
  slot_.modules = source_.modules.get();
  if (audio) music_.StartAudioGraph(*audio);
}

// The caller makes the device's OpenGL context current first, as WindowPart's destructor does.
ScenePlayer::~ScenePlayer() {
  music_.StopAudio();
  music_.ReleaseAudioGraph();
  // The scene's objects go while their device is still the current one.
  slot_.slide_show.reset();
  slot_.resources.reset();
  app::LeaveSceneSlot(slot_);
}

app::SoundSettings ScenePlayer::Sound(const app::SoundSettings& defaults) const {
  app::SoundSettings sound = settings_.ReadSoundSettings(defaults);
  // Tests whether the option was given, not its value, so --volume 0 counts. A stored mute stays
  // in force without --mute.
  if (options_.volume) sound.volume = *options_.volume;
  if (options_.mute) sound.muted = true;
  return sound;
}

void ScenePlayer::Select() {
  app::SelectSceneSlot(slot_, width_, height_);
}

core::HResult ScenePlayer::Prepare() {
  Select();
  const app::SlotServices services{
      [this] { return source_.document; }, temp_files_, music_,
      [this] { return options_.stretch ? *options_.stretch : settings_.StretchSetting(); }};
  return app::PrepareSceneSlot(slot_, services);
}

void ScenePlayer::DrawFrame(float time) {
  Select();
  app::DrawSceneSlot(slot_, music_, time);
}

void ScenePlayer::HandleAudioEvents() {
  for (long code = music_.NextAudioEvent(); code != platform::kNoAudioEvent; code = music_.NextAudioEvent())
    app::OnSlotMediaEvent(slot_, music_, code);
}

// At 30 fps and `at` 0.05 it draws 0, 0.033 and then 0.05; with `at` 0 the loop is skipped and one
// frame is drawn. fps must not be 0.
void DrawFramesUntil(ScenePlayer& scene, double at, int fps) {
  const double step = 1.0 / fps;
  for (std::uint64_t i = 0; static_cast<double>(i) * step < at; ++i)
    scene.DrawFrame(static_cast<float>(static_cast<double>(i) * step));
  scene.DrawFrame(static_cast<float>(at));
}

}  // namespace player
