#pragma once
// The box that shows the error text in every window while the host is in
// error mode: where it starts and how it drifts and bounces.

namespace host {

struct IntRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const IntRect&) const = default;
};

struct ErrorBox {
  float left = 0, top = 0, width = 0, height = 0;  // width 0: not placed yet
  float speed_x = 0, speed_y = 0;                  // pixels per second
  bool placed() const { return width != 0; }
  IntRect rect() const;
};

constexpr int kErrorBoxWidth = 300;
constexpr int kErrorBoxHeight = 150;

// What the window has to repaint after a step.
struct ErrorBoxRepaint {
  bool whole_window = false;    // the box was just placed: repaint everything
  bool box_moved = false;       // repaint old_rect and new_rect
  IntRect old_rect, new_rect;
};

// One step of the box within bounds (window coordinates). The first step
// places it and asks for the whole window to be repainted (black around the
// box, whatever was shown before): in the preview it covers the bounds and
// stands still; elsewhere it is 300 x 150, centred, moving at a tenth of the
// bounds' width and a twentieth of their height per second. Later steps
// (not in the preview) turn it at the edges it would cross and move it by
// speed x elapsed.
ErrorBoxRepaint StepErrorBox(ErrorBox& box, const IntRect& bounds, bool preview, float elapsed);

}  // namespace host
