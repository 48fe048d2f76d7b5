#pragma once
// Where the clock reads the time of day. By default it is the system's
// local time through the C library (its clock and time zone). The
// environment variable GLIMMER_CLOCK_TIME=HH:MM[:SS] fixes it for a whole
// run, in the saver and in the player alike, so that pictures of a clock
// can be reproduced and compared; tests may also install a source of
// their own.

#include <functional>
#include <string_view>

namespace objects3d {

struct TimeOfDay {
  int hours = 0;    // 0..23
  int minutes = 0;  // 0..59
  int seconds = 0;  // 0..60 (a leap second)
};

// False when the time cannot be told (a failed conversion).
using TimeOfDaySource = std::function<bool(TimeOfDay&)>;

// The environment variable that fixes the time.
inline constexpr const char* kClockTimeVariable = "GLIMMER_CLOCK_TIME";

// "HH:MM" or "HH:MM:SS" with hours 0..23, minutes and seconds 0..59.
bool ParseTimeOfDay(std::string_view text, TimeOfDay& out);
// The C library's calendar time converted to local time.
bool SystemTimeOfDay(TimeOfDay& out);

// The time of day from the installed source; without one, from the fixed
// time of GLIMMER_CLOCK_TIME when it is set and valid (read once), else
// from SystemTimeOfDay.
bool CurrentTimeOfDay(TimeOfDay& out);
// Installs a source (an empty one restores the default).
void SetTimeOfDaySource(TimeOfDaySource source);

// A hand's angle in degrees clockwise from twelve o'clock: the minute hand
// moves with the seconds, the hour hand with the minutes.
float HandAngle(const TimeOfDay& time, bool hourHand);

}  // namespace objects3d
