#pragma once
// The native player: one scene slot drawn with the OpenGL device, headless
// or in an X11 window, with the saver's run-time behaviour (slide show and
// fades, the stretch setting, the music play list).

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "app/app_settings.h"
#include "app/background_music.h"
#include "app/scene_slot.h"
#include "gfx/device.h"
#include "layers/screen_mapping.h"
#include "platform/audio_player.h"
#include "platform/settings_store.h"
#include "player/file_temp_files.h"
#include "player/options.h"
#include "player/scene_source.h"

namespace player {

constexpr int kExitOk = 0;
constexpr int kExitDocument = 1;  // the document or saver does not load
constexpr int kExitUsage = 2;
constexpr int kExitNoDisplay = 3;  // no OpenGL context, no X display or window

constexpr std::uint32_t kHeadlessWidth = 1920, kHeadlessHeight = 1080;
constexpr std::uint32_t kWindowWidth = 1280, kWindowHeight = 720;

// One scene on one device: the slot with its own copy of the document, its
// music and the settings it plays with. The options' --stretch/--fit,
// --volume and --mute win over the stored settings.
class ScenePlayer {
 public:
  // audio may be null: the play list then steps silently.
  ScenePlayer(const PlayerOptions& options, const SceneSource& source, gfx::Ref<gfx::Device> device,
              std::uint32_t width, std::uint32_t height, platform::SettingsStore& settings,
              platform::AudioPlayer* audio);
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

 private:
  app::SoundSettings Sound(const app::SoundSettings& defaults) const;
  // Makes this scene's device, resources, screen and libraries the current ones.
  void Select();

  const PlayerOptions& options_;
  const SceneSource& source_;
  std::uint32_t width_, height_;
  app::AppSettings settings_;
  FileTempFiles temp_files_;
  app::BackgroundMusic music_;
  app::SceneSlot slot_;
  layers::UnitScreen screen_;
};

// The back buffer after the frames of a screenshot run: every frame from 0
// to the wanted time at the frame rate's steps, the last one at that time.
bool RenderScreenshot(ScenePlayer& scene, const PlayerOptions& options, std::vector<std::uint32_t>* argb,
                      std::uint32_t* width, std::uint32_t* height);

// Writes ARGB pixels (rows from the top) as a PNG file.
bool WritePng(const std::string& path, const std::vector<std::uint32_t>& argb, std::uint32_t width,
              std::uint32_t height);

// The whole program after its command line was read.
int RunPlayer(const PlayerOptions& options, std::ostream& out, std::ostream& err);

}  // namespace player
