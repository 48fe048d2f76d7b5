#include "host/frame_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

// A clock that has been running for days: time still counts from the
// loop's start, in float seconds that keep their precision.
constexpr double kBoot = 400000.0;

TEST(FrameClock, TimeCountsFromTheStartAndElapsedFromThePreviousFrame) {
  FrameClock clock;
  clock.Start(kBoot);
  const struct {
    double reading;
    float time, elapsed;
  } frames[] = {
      {kBoot + 0.030, 0.030f, 0.030f},
      {kBoot + 0.065, 0.065f, 0.035f},
      {kBoot + 0.065, 0.065f, 0.0f},  // two frames on one reading
      {kBoot + 2.5, 2.5f, 2.435f},
  };
  for (const auto& f : frames) {
    const FrameClock::Tick t = clock.Advance(f.reading);
    EXPECT_NEAR(t.time, f.time, 1e-5) << f.reading - kBoot;
    EXPECT_NEAR(t.elapsed, f.elapsed, 1e-5) << f.reading - kBoot;
  }
  // A new start counts from zero again.
  clock.Start(kBoot + 10);
  EXPECT_NEAR(clock.Advance(kBoot + 10.5).elapsed, 0.5f, 1e-5);
}

TEST(FrameClock, RateIsMeasuredOverSpansOfMoreThanASecond) {
  FrameClock clock;
  clock.Start(kBoot);
  std::vector<float> rates;
  // 30 frames 40 ms apart: frame 25 lands on exactly one second, which is
  // not yet more than one; frame 26 at 1.04 s gives 26 / 1.04 = 25 fps.
  for (int i = 1; i <= 30; ++i)
    if (auto r = clock.CountFrame(kBoot + i * 0.040)) rates.push_back(r->frames_per_second);
  ASSERT_EQ(rates.size(), 1u);
  EXPECT_NEAR(rates[0], 25.0f, 1e-3);
  // The next span counts only its own frames: 4 so far (1.08 .. 1.20 s),
  // then frames 100 ms apart; the one at 2.10 s ends a span of 13 frames
  // in 1.06 s.
  for (int i = 1; i <= 10; ++i)
    if (auto r = clock.CountFrame(kBoot + 1.20 + i * 0.100)) rates.push_back(r->frames_per_second);
  ASSERT_EQ(rates.size(), 2u);
  EXPECT_NEAR(rates[1], 13 / 1.06f, 1e-3);
}

TEST(FrameClock, EachSpanReportsItsLongestIntervalBetweenFrames) {
  // Frame times after the start; the first frame has no interval before it
  // (the time to it is the start-up, not a pause between frames).
  const struct {
    const char* what;
    std::vector<double> frames;
    std::vector<float> longest_ms;  // one per span that ended
  } cases[] = {
      {"steady 40 ms", {0.5, 0.54, 0.58, 0.62, 0.66, 0.70, 0.74, 0.78, 0.82, 0.86, 0.90, 0.94, 0.98, 1.02}, {40}},
      {"start-up before the first frame", {0.9, 0.93, 0.96, 0.99, 1.02}, {30}},
      {"one pause of 350 ms", {0.7, 0.73, 1.08}, {350}},
      {"a new span forgets the pause of the one before", {0.1, 0.9, 1.2, 1.6, 2.0, 2.3}, {800, 400}},
  };
  for (const auto& c : cases) {
    FrameClock clock;
    clock.Start(kBoot);
    std::vector<float> longest;
    for (double t : c.frames)
      if (auto r = clock.CountFrame(kBoot + t)) longest.push_back(r->longest_interval_ms);
    ASSERT_EQ(longest.size(), c.longest_ms.size()) << c.what;
    for (std::size_t i = 0; i < longest.size(); ++i) EXPECT_NEAR(longest[i], c.longest_ms[i], 0.01) << c.what;
  }
}

}  // namespace
}  // namespace host
