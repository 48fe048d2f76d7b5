#pragma once
// The native player: one scene slot drawn with the OpenGL device, headless
// or in an X11 window, with the saver's run-time behaviour (slide show and
// fades, the stretch setting, the music play list).

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <vector>

#include "player/options.h"
#include "player/scene_player.h"

namespace player {

constexpr int kExitOk = 0;
constexpr int kExitDocument = 1;  // the document or saver does not load
constexpr int kExitUsage = 2;
constexpr int kExitNoDisplay = 3;  // no OpenGL context, no X display or window

constexpr std::uint32_t kHeadlessWidth = 1920, kHeadlessHeight = 1080;
constexpr std::uint32_t kWindowWidth = 1280, kWindowHeight = 720;

// The back buffer after the frames of a screenshot run: every frame from 0
// to the wanted time at the frame rate's steps, the last one at that time.
bool RenderScreenshot(ScenePlayer& scene, const PlayerOptions& options, std::vector<std::uint32_t>* argb,
                      std::uint32_t* width, std::uint32_t* height);

// Writes ARGB pixels (rows from the top) as a PNG file.
bool WritePng(const std::string& path, const std::vector<std::uint32_t>& argb, std::uint32_t width,
              std::uint32_t height);

// The installed data folder (the demo, "demo.scene", and the default media,
// "media"), found from the program's own place; empty when the program
// cannot tell where it is.
std::filesystem::path InstalledDataFolder();

// The whole program after its command line was read.
int RunPlayer(const PlayerOptions& options, std::ostream& out, std::ostream& err);

}  // namespace player
