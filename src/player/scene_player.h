#pragma once
// One scene playing on one drawing device, as the saver plays it in one of
// its screens: the scene slot with its own copy of the document, the music
// play list and the settings it plays with. Portable: the native player
// draws it with OpenGL, the comparison helper under Wine with Direct3D 9.

#include <cstdint>

#include "app/app_settings.h"
#include "app/background_music.h"
#include "app/scene_slot.h"
#include "gfx/device.h"
#include "platform/audio_player.h"
#include "platform/settings_store.h"
#include "platform/temp_files.h"
#include "player/options.h"
#include "player/scene_source.h"

namespace player {

// One scene on one device: the slot with its own copy of the document, its
// music and the settings it plays with. The options' --stretch/--fit,
// --volume and --mute win over the stored settings.
class ScenePlayer {
 public:
  // audio may be null: the play list then steps silently. Audio files of
  // the document are written through temp_files.
  ScenePlayer(const PlayerOptions& options, const SceneSource& source, gfx::Ref<gfx::Device> device,
              std::uint32_t width, std::uint32_t height, platform::SettingsStore& settings,
              platform::TempFiles& temp_files, platform::AudioPlayer* audio);
  ScenePlayer(const ScenePlayer&) = delete;
  ScenePlayer& operator=(const ScenePlayer&) = delete;
  ~ScenePlayer();

  // Loads and prepares the scene; kErrMissingMedia when it cannot.
  core::HResult Prepare();
  // Moves the slide show to `time` seconds and draws it into the back buffer.
  void DrawFrame(float time);
  // Steps the play list for every file that has played to its end.
  void HandleAudioEvents();

  gfx::Device* device() const { return slot_.device.Get(); }
  const app::SceneSlot& slot() const { return slot_; }

 private:
  app::SoundSettings Sound(const app::SoundSettings& defaults) const;
  // Makes this scene's device, resources, screen and libraries the current ones.
  void Select();

  const PlayerOptions& options_;
  const SceneSource& source_;
  std::uint32_t width_, height_;
  app::AppSettings settings_;
  platform::TempFiles& temp_files_;
  app::BackgroundMusic music_;
  app::SceneSlot slot_;
};

// Draws the frames of a run that stops at `at` seconds: one every 1/fps
// seconds from 0 while the time is before `at`, then the frame at `at`, so
// that the scene's clocks step as they do while it plays.
void DrawFramesUntil(ScenePlayer& scene, double at, int fps);

}  // namespace player
