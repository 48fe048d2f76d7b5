/*
 * Places the error box on its first step and moves it on later ones, telling the caller what to
 * repaint. ErrorBox keeps position and speed between calls as floats, and rect() cuts them to
 * whole pixels. The preview's box gets no speed and stays as placed.
 */
#include "host/error_box.h"

namespace host {

IntRect ErrorBox::rect() const {
  const int l = static_cast<int>(left), t = static_cast<int>(top);
  return {l, t, l + static_cast<int>(width), t + static_cast<int>(height)};
}

ErrorBoxRepaint StepErrorBox(ErrorBox& box, const IntRect& bounds, bool preview, float elapsed) {
  ErrorBoxRepaint repaint;
  if (!box.placed()) {
    if (preview) {
      box = {static_cast<float>(bounds.left), static_cast<float>(bounds.top),
             static_cast<float>(bounds.width()), static_cast<float>(bounds.height()), 0, 0};
    } else {
      box.width = kErrorBoxWidth;
      box.height = kErrorBoxHeight;
      box.left = bounds.left + (bounds.width() - kErrorBoxWidth) / 2.0f;
      box.top = bounds.top + (bounds.height() - kErrorBoxHeight) / 2.0f;
      box.speed_x = bounds.width() / 10.0f;
      box.speed_y = bounds.height() / 20.0f;
    }
    // Whatever the window showed before (the opening picture, the last
    // frame) goes: the error screen is black but for the box.
    repaint.whole_window = true;
    return repaint;
  }
  if (preview) return repaint;

  const IntRect old_rect = box.rect();
  const float next_left = box.left + box.speed_x * elapsed;
  const float next_top = box.top + box.speed_y * elapsed;
  // Only a box heading for an edge turns, so one already beyond it comes back instead of flipping
  // at each step. With bounds from 0 to 800, left 499 at speed 80 for 0.1 s would put the right
  // side at 807, so the box goes back to 491.
  if ((box.speed_x > 0 && next_left + box.width > bounds.right) ||
      (box.speed_x < 0 && next_left < bounds.left))
    box.speed_x = -box.speed_x;
  if ((box.speed_y > 0 && next_top + box.height > bounds.bottom) ||
      (box.speed_y < 0 && next_top < bounds.top))
    box.speed_y = -box.speed_y;
  box.left += box.speed_x * elapsed;
  box.top += box.speed_y * elapsed;

  const IntRect new_rect = box.rect();
  // A step of less than a pixel may need no repaint; the floats still add it up.
  if (new_rect.left != old_rect.left || new_rect.top != old_rect.top) {
    repaint.box_moved = true;
    repaint.old_rect = old_rect;
    repaint.new_rect = new_rect;
  }
  return repaint;
}

}  // namespace host
