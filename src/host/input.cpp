/*
 * Counts a move when either coordinate changes; the sixth and later ones return true.
 */
#include "host/input.h"

namespace host {

bool MouseMoveCounter::OnMove(std::int16_t x, std::int16_t y) {
  if (x == last_x_ && y == last_y_) return false;
  last_x_ = x;
  last_y_ = y;
  ++count_;
  return count_ > kMovesTolerated;
}

}  // namespace host
