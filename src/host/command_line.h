#pragma once
// The screensaver command line: which run mode, and which window to draw
// into or to own dialogs by.

#include <cstdint>
#include <string_view>

namespace host {

enum class RunMode {
  Configure,       // c, or no switch: the settings dialog
  Preview,         // p <hwnd>: draw into the control panel's preview window
  Saver,           // s and every unlisted letter: full screen on all monitors
  Windowed,        // t: one 600 x 400 test window
  PasswordChange,  // a <hwnd>
  SetupOnlyR,      // r: set up, then exit
  SetupOnlyN,      // n: set up, then exit
};

struct CommandLine {
  RunMode mode = RunMode::Configure;
  // Parent window handle as the number given after /a, /c or /p; 0 if none.
  std::int32_t parent = 0;
};

// Parses a whole command line as GetCommandLineW returns it, program name
// first.
CommandLine ParseArguments(std::u16string_view line);

}  // namespace host
