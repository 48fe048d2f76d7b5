// The scene player's settings: the stored ones, and the command line's
// --volume, --mute, --stretch and --fit over them, as the slide show and
// the music play list receive them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "app/background_music.h"
#include "gfx/recording/recording_device.h"
#include "platform/memory/recording_audio_player.h"
#include "player/config_store.h"
#include "player/file_temp_files.h"
#include "player/scene_player.h"
#include "player_documents.h"

namespace player {
namespace {

namespace fs = std::filesystem;
using namespace player::test;

TEST(ScenePlayer, CommandLineWinsOverTheStoredSettings) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("glimmer_scene_player_" + std::to_string(getpid()));
  fs::create_directories(folder);
  // The play list's file exists where the document recorded it: it plays from there.
  const std::string music = (folder / "music.wav").string();
  std::ofstream(music) << "RIFF";
  const fs::path document = folder / "scene.dds";
  WriteDocument(document, Json::array({Slide("red.png", 1)}),
                Json::array({Image("red.png", 1, SolidPng(64, 32, 255, 0, 0))}), Json::array({Audio(music)}));
  const fs::path config = folder / "glimmerplayer.conf";
  std::ofstream(config) << "StretchPicture=0\nSoundVolume=40\n";

  struct Case {
    std::vector<std::string> options;
    long volume;
    bool stretch;
  } cases[] = {
      {{}, app::VolumeLevel(40, false), false},
      {{"--volume", "100"}, app::VolumeLevel(100, false), false},
      {{"--volume", "0", "--stretch"}, app::VolumeLevel(0, false), true},
      {{"--mute"}, platform::kSilentVolume, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(document.string());
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(ParseOptions(args, &options, &error)) << error;
    SceneSource source;
    ASSERT_TRUE(OpenSceneSource(document, &source, &error)) << error;
    ConfigFileStore settings(config);
    FileTempFiles temp_files;
    platform::RecordingAudioPlayer audio;
    audio.playable.insert(fs::path(music).u16string());
    ScenePlayer scene(options, source, gfx::MakeRef<gfx::RecordingDevice>(64, 64), 64, 64, settings, temp_files,
                      &audio);
    ASSERT_EQ(scene.Prepare(), core::kOk);
    // The music starts once the first frame is out.
    scene.DrawFrame(0.0f);
    scene.DrawFrame(0.04f);
    const std::string line = args.size() > 1 ? args[0] : "(stored)";
    EXPECT_EQ(audio.playing, fs::path(music).u16string()) << line;
    EXPECT_EQ(audio.volume, c.volume) << line;
    ASSERT_EQ(scene.slot().slide_show->slides.size(), 1u);
    EXPECT_EQ(scene.slot().slide_show->slides[0]->layer->stretch, c.stretch) << line;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace player
