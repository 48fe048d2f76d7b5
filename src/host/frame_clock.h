#pragma once
// The frame loop's time: seconds since the loop started as a float, the
// time since the previous frame, and the frame rate measured over spans of
// a little more than a second. The platform supplies the readings of its
// clock in seconds; nothing here reads a clock itself.

#include <optional>

namespace host {

class FrameClock {
 public:
  // The loop starts: time and the rate measurement count from `now`.
  void Start(double now);

  struct Tick {
    float time = 0;     // seconds since Start
    float elapsed = 0;  // seconds since the previous tick (or Start)
  };
  Tick Advance(double now);

  // What one span of the measurement found.
  struct Rate {
    float frames_per_second = 0;
    // The longest time between two frames that ended in the span, in
    // milliseconds: the pause a viewer sees, which the mean rate hides. The
    // first frame after Start has no frame before it and counts no interval.
    float longest_interval_ms = 0;
  };
  // Counts one frame. Once more than a second has passed since the last
  // measurement, returns the frames per second and the longest interval
  // over that span and starts the next span.
  std::optional<Rate> CountFrame(double now);

 private:
  double start_ = 0;
  double last_frame_ = 0;      // since start_
  double last_rate_time_ = 0;  // since start_
  int frames_since_rate_ = 0;
  // The previous CountFrame's reading since start_; none before the first.
  std::optional<double> last_counted_;
  double longest_interval_ = 0;  // seconds, in the current span
};

}  // namespace host
