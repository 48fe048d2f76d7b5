#pragma once
// Which window messages end the screensaver: counting mouse moves.

#include <cstdint>

namespace host {

// Counts mouse moves to new positions. A message that repeats the last
// position is not a move; the sixth move ends the screensaver. The count only
// grows until Reset (when the devices have started); the last position is
// kept across resets.
class MouseMoveCounter {
 public:
  static constexpr int kMovesTolerated = 5;

  // Takes the message's x and y as signed 16-bit values; true when this move
  // ends the screensaver.
  bool OnMove(std::int16_t x, std::int16_t y);
  void Reset() { count_ = 0; }
  int count() const { return count_; }

 private:
  int count_ = 0;
  std::int16_t last_x_ = -1;
  std::int16_t last_y_ = -1;
};

// The 16-bit x and y packed into a mouse message's lParam.
inline std::int16_t LowWordSigned(std::uint32_t v) { return static_cast<std::int16_t>(v & 0xFFFF); }
inline std::int16_t HighWordSigned(std::uint32_t v) {
  return static_cast<std::int16_t>((v >> 16) & 0xFFFF);
}

}  // namespace host
