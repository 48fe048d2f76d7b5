#pragma once
// The player on an X11 display: in a window of its own (closed by a key, a
// mouse button or the window manager), in the screen's virtual root window
// (XSCREENSAVER_WINDOW's, or the child of the root that carries
// __SWM_VROOT, or the root itself), or in a window another program hands
// over by id or through XSCREENSAVER_WINDOW (the way X screensaver daemons
// run their savers; the daemon ends the player with SIGTERM). Frames are paced at the chosen
// frame rate and shown scaled to the window's current size.
//
// The root window, and a window handed over that spans several RandR
// monitors, play one scene per monitor as the saver does on its screens:
// each with its own copy of the document, a device of the monitor's size on
// an OpenGL context of its own, drawn into the monitor's part of the window
// (monitor_layout.h). Only the primary monitor's play list is heard. When
// RandR reports a change of the monitors while the player runs, or the
// once-a-second look at them finds one, the parts are laid out again
// and, if they changed, every part gets a new scene; between changes the
// parts scale with the window's size.
//
// The loop has the life cycle of an X screen saver: init (display, window,
// a scene per part), then each frame the waiting events (a reshape among
// them) and one draw, paced at the frame rate, and free at the end.

#include <iosfwd>

#include "platform/settings_store.h"
#include "player/options.h"
#include "player/scene_source.h"

namespace player {

int RunInWindow(const PlayerOptions& options, const SceneSource& source, platform::SettingsStore& settings,
                std::ostream& out, std::ostream& err);

}  // namespace player
