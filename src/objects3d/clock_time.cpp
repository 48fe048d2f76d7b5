/*
 * Supplies the clock's time of day and turns it into hand angles. CurrentTimeOfDay prefers an
 * installed source, then the fixed time, then the system's; the first two live in function statics
 * shared by the whole process.
 */
#include "objects3d/clock_time.h"

#include <cstdlib>
#include <ctime>
#include <optional>

namespace objects3d {
namespace {

TimeOfDaySource& InstalledSource() {
  static TimeOfDaySource source;
  return source;
}

// GLIMMER_CLOCK_TIME, read the first time the clock asks.
const std::optional<TimeOfDay>& FixedTime() {
  // A missing or malformed value is remembered too, so later changes to the environment have no
  // effect.
  static const std::optional<TimeOfDay> fixed = [] {
    std::optional<TimeOfDay> result;
    const char* text = std::getenv(kClockTimeVariable);
    TimeOfDay t;
    if (text && ParseTimeOfDay(text, t)) result = t;
    return result;
  }();
  return fixed;
}

// Two decimal digits at text[at], at most max.
bool TwoDigits(std::string_view text, std::size_t at, int max, int& out) {
  if (at + 2 > text.size()) return false;
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  out = (a - '0') * 10 + (b - '0');
  return out <= max;
}

}  // namespace

bool ParseTimeOfDay(std::string_view text, TimeOfDay& out) {
  // TwoDigits writes its result even above max, so parsing into a local leaves out untouched on
  // failure.
  TimeOfDay t;
  // These lengths keep the fixed positions below in range: 09:30 passes with seconds 0, 9:30
  // fails.
  if (text.size() != 5 && text.size() != 8) return false;
  if (!TwoDigits(text, 0, 23, t.hours) || text[2] != ':' || !TwoDigits(text, 3, 59, t.minutes)) return false;
  if (text.size() == 8 && (text[5] != ':' || !TwoDigits(text, 6, 59, t.seconds))) return false;
  out = t;
  return true;
}

bool SystemTimeOfDay(TimeOfDay& out) {
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return false;
  // One thread draws the scene; the C library's shared result is copied at once.
  const std::tm* local = std::localtime(&now);
  if (!local) return false;
  out.hours = local->tm_hour;
  out.minutes = local->tm_min;
  out.seconds = local->tm_sec;
  return true;
}

bool CurrentTimeOfDay(TimeOfDay& out) {
  // An installed source is final: when it returns false, nothing else is tried.
  if (const TimeOfDaySource& source = InstalledSource()) return source(out);
  if (const std::optional<TimeOfDay>& fixed = FixedTime()) {
    out = *fixed;
    return true;
  }
  return SystemTimeOfDay(out);
}

void SetTimeOfDaySource(TimeOfDaySource source) { InstalledSource() = std::move(source); }

float HandAngle(const TimeOfDay& time, bool hourHand) {
  // 15:20 gives (3 + 20 / 60) * 30 = 100 degrees.
  if (hourHand)
    return (static_cast<float>(time.hours % 12) + static_cast<float>(time.minutes) / 60.0f) * 30.0f;
  // 20 minutes 30 seconds give 20.5 * 6 = 123 degrees; second 60 counts as a full minute.
  return (static_cast<float>(time.seconds) / 60.0f + static_cast<float>(time.minutes)) * 6.0f;
}

}  // namespace objects3d
