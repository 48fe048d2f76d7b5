#pragma once
// Which parts of the player's window play a scene of their own. The saver
// gives every monitor its own device and its own copy of the scene, mapped
// to that monitor's size; the player does the same in a window that spans
// several monitors (the root window, or a full-screen window a screensaver
// daemon hands over), each part drawn by a device of the part's size.

#include <cstddef>
#include <vector>

namespace player {

// A rectangle in pixels from the top-left corner, y down.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct Monitor {
  PixelRect rect;  // on the screen (the root window's coordinates)
  bool primary = false;
};

// The saver runs at most nine device units; further monitors stay black.
constexpr std::size_t kMaxMonitorParts = 9;

// The parts of a window lying at `window` on the screen that play a scene
// each, in the window's coordinates: every monitor's part of the window,
// primary monitor first, then from the top left. Monitors that show the
// same pixels count once: a monitor that only mirrors a part of a larger
// one goes, and a monitor exactly split into smaller ones (one output cut
// into monitors) gives way to those. With fewer than two monitors in the
// window the whole window is the one part.
std::vector<PixelRect> MonitorParts(const PixelRect& window, const std::vector<Monitor>& monitors);

// Whether the parts leave no pixel of a width x height window undrawn.
bool CoversWindow(const std::vector<PixelRect>& parts, int width, int height);

// A part laid out for a from_width x from_height window, in the same window
// now sized to_width x to_height (the picture scales with the window).
PixelRect ScalePart(const PixelRect& part, int from_width, int from_height, int to_width, int to_height);

}  // namespace player
