/*
 * Turns clock readings into frame times and a measured frame rate. Advance and CountFrame share
 * only start_, so neither relies on the other being called.
 */
#include "host/frame_clock.h"

#include <algorithm>

namespace host {

void FrameClock::Start(double now) {
  start_ = now;
  last_frame_ = last_rate_time_ = 0;
  frames_since_rate_ = 0;
  last_counted_.reset();
  longest_interval_ = 0;
}

FrameClock::Tick FrameClock::Advance(double now) {
  const double since_start = now - start_;
  // Both differences are taken as doubles and narrowed last, which keeps short frame times precise
  // in a long run.
  const Tick tick{static_cast<float>(since_start), static_cast<float>(since_start - last_frame_)};
  last_frame_ = since_start;
  return tick;
}

std::optional<FrameClock::Rate> FrameClock::CountFrame(double now) {
  ++frames_since_rate_;
  const double since_start = now - start_;
  if (last_counted_) longest_interval_ = std::max(longest_interval_, since_start - *last_counted_);
  last_counted_ = since_start;
  const double passed = since_start - last_rate_time_;
  if (passed <= 1.0) return std::nullopt;
  // Divides by the real span, not by one second: 61 frames in 1.02 s give about 59.8.
  const Rate rate{static_cast<float>(frames_since_rate_ / passed), static_cast<float>(longest_interval_ * 1000.0)};
  frames_since_rate_ = 0;
  longest_interval_ = 0;
  last_rate_time_ = since_start;
  return rate;
}

}  // namespace host
