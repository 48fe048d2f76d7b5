#pragma once
// The player's command line, in the conventions of X screensavers and of
// media players:
//   glimmerplayer [options] [DOCUMENT]
// DOCUMENT is a scene document (.scene, .dds) or a saver (.scr, or any
// Windows image) that carries one as resource "DDS" 107; resource libraries
// are looked for beside it. Without one the installed demo plays.
// Every option may be written with one dash as well (-root, -window-id ID),
// as screensaver daemons and screen lockers start their programs.
//   --window            a window of its own (the default, unless
//                       XSCREENSAVER_WINDOW names a window: then that one)
//   --root              the screen's virtual root window (the one a
//                       screensaver daemon or a virtual desktop put over the
//                       real root, else the root itself), a scene per monitor
//   --window-id ID      an existing window (decimal or 0x hexadecimal); a
//                       window over several monitors plays a scene on each
//   --headless          no window at all (benchmarks)
//   --size WxH          the picture's size when headless (1920x1080) or of
//                       the player's own window (1280x720)
//   --fps N             frames per second in a window, 1..240 (30)
//   --volume N          music volume 0..100 (the stored setting)
//   --mute              no music
//   --stretch, --fit    stretch the picture over the screen, or fit it
//                       with black bars (the stored setting)
//   --screenshot FILE   render headless, write a PNG and exit ...
//   --at SECONDS        ... of the frame at that time (0)
//   --frames N          stop after N frames
//   --help

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace player {

enum class Target { OwnWindow, Root, WindowId, Headless };

struct PlayerOptions {
  std::string document;
  Target target = Target::OwnWindow;
  unsigned long window_id = 0;
  std::uint32_t width = 0, height = 0;  // 0: the target's default
  int fps = 30;
  std::optional<std::uint32_t> volume;
  bool mute = false;
  std::optional<bool> stretch;
  std::string screenshot;
  double at = 0;
  std::optional<std::uint64_t> frames;
  bool help = false;
  bool target_given = false;  // one of --window, --root, --window-id, --headless

  // A screenshot run draws headless whatever the target says.
  bool IsHeadless() const { return target == Target::Headless || !screenshot.empty(); }
};

// Fills options from the arguments after the program name; false with a
// message for a command line that does not make sense.
bool ParseOptions(const std::vector<std::string>& args, PlayerOptions* options, std::string* error);

// The environment variable through which X screensaver daemons hand their
// programs the window to draw in.
constexpr const char* kScreensaverWindowVariable = "XSCREENSAVER_WINDOW";

// With no target on the command line, a window named by the daemon's
// variable (its value, may be null) is the target; false with a message for
// a value that names no window id.
bool ApplyScreensaverWindow(const char* value, PlayerOptions* options, std::string* error);

// The text --help prints.
const char* UsageText();

}  // namespace player
