/*
 * Turns the argument list into a PlayerOptions and, when the arguments chose no target, lets the
 * daemon's variable choose the window. ParseOptions has to run before ApplyScreensaverWindow,
 * which reads the target_given flag it sets. The number, time and size helpers write their results
 * only after every check has passed. Failures come back as false with a text in *error; nothing is
 * printed here.
 */
#include "player/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace player {
namespace {

// A whole number in [low, high]: decimal, or hexadecimal after 0x.
bool Whole(const std::string& text, std::uint64_t low, std::uint64_t high, std::uint64_t* value) {
  // strtoull takes a sign and wraps a negative number to a huge unsigned one, so "-1" has to be
  // turned away before it.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  // "0x1F" is read from its third character in base 16 and gives 31. "0x" alone is too short for
  // that, so it is read as decimal and refused at the x. The fixed base 10 makes "010" ten, not
  // octal eight.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  // errno tells of a number beyond 64 bits, *end of anything left after the digits, as in "12a".
  if (errno != 0 || !end || *end != '\0' || end == text.c_str() + (hex ? 2 : 0) || v < low || v > high) return false;
  *value = v;
  return true;
}

// strtod also reads "inf" and "nan". A NaN would pass both range comparisons, so it takes isfinite
// to refuse it.
bool Seconds(const std::string& text, double* value) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || errno != 0 || !end || *end != '\0' || !std::isfinite(v) || v < 0 || v > 1e6) return false;
  *value = v;
  return true;
}

// Splits at the first small x: "1280x720" gives 1280 and 720, while "0x500x300" leaves "0" as the
// width, which is below 1 and refused.
bool Size(const std::string& text, std::uint32_t* w, std::uint32_t* h) {
  const auto x = text.find('x');
  std::uint64_t a = 0, b = 0;
  if (x == std::string::npos || !Whole(text.substr(0, x), 1, 8192, &a) || !Whole(text.substr(x + 1), 1, 8192, &b))
    return false;
  *w = static_cast<std::uint32_t>(a);
  *h = static_cast<std::uint32_t>(b);
  return true;
}

}  // namespace

// One pass over the arguments; a repeated option overwrites the earlier value. After a failure the
// options hold whatever was read before the bad argument.
bool ParseOptions(const std::vector<std::string>& args, PlayerOptions* o, std::string* error) {
  *o = PlayerOptions{};
  int targets = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // -root is --root: one dash is as good as two for every long option.
    const std::string& given = args[i];
    // "-root" becomes "--root", while "-h" and a lone "-" are too short to change. Messages use
    // `given`, the spelling the user typed.
    const std::string a = given.size() > 2 && given[0] == '-' && given[1] != '-' ? "-" + given : given;
    // The value of an option that takes one.
    auto value = [&](std::string* out) {
      // Taking the value moves i on, so the loop does not see it as an argument again. Whatever
      // follows is taken, even with a dash in front.
      if (i + 1 >= args.size()) {
        *error = given + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    auto bad = [&](const std::string& v, const char* what) {
      *error = given + ": " + what + ", not \"" + v + "\"";
      return false;
    };
    std::string v;
    std::uint64_t n = 0;
    if (a == "--help" || a == "-h") {
      o->help = true;
    } else if (a == "--window") {
      o->target = Target::OwnWindow;
      ++targets;
    } else if (a == "--root") {
      o->target = Target::Root;
      ++targets;
    } else if (a == "--headless") {
      o->target = Target::Headless;
      ++targets;
    } else if (a == "--window-id") {
      if (!value(&v)) return false;
      // X window ids have 32 bits, and 0 is X's None, so the range starts at 1.
      if (!Whole(v, 1, 0xFFFFFFFFu, &n)) return bad(v, "a window id is a number");
      o->target = Target::WindowId;
      o->window_id = static_cast<unsigned long>(n);
      ++targets;
    } else if (a == "--size") {
      if (!value(&v)) return false;
      if (!Size(v, &o->width, &o->height)) return bad(v, "a size is WxH, each 1..8192");
    } else if (a == "--fps") {
      if (!value(&v)) return false;
      if (!Whole(v, 1, 240, &n)) return bad(v, "frames per second are 1..240");
      o->fps = static_cast<int>(n);
    } else if (a == "--volume") {
      if (!value(&v)) return false;
      if (!Whole(v, 0, 100, &n)) return bad(v, "the volume is 0..100");
      o->volume = static_cast<std::uint32_t>(n);
    } else if (a == "--mute") {
      o->mute = true;
    } else if (a == "--stretch") {
      o->stretch = true;
    } else if (a == "--fit") {
      // False is not the same as unset: it overrides the stored setting, which an empty optional
      // leaves in force.
      o->stretch = false;
    } else if (a == "--screenshot") {
      if (!value(&o->screenshot)) return false;
      if (o->screenshot.empty()) return bad(o->screenshot, "a file name");
    } else if (a == "--at") {
      if (!value(&v)) return false;
      if (!Seconds(v, &o->at)) return bad(v, "a time in seconds, 0 or more");
    } else if (a == "--frames") {
      if (!value(&v)) return false;
      if (!Whole(v, 1, 1000000000, &n)) return bad(v, "a number of frames, 1 or more");
      o->frames = n;
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option " + given;
      return false;
    } else if (o->document.empty()) {
      // A lone "-" also ends up here, as a document name.
      o->document = a;
    } else {
      *error = "one document only (\"" + o->document + "\" and \"" + a + "\")";
      return false;
    }
  }
  // Help comes before the check of the targets, so --help beside two of them still succeeds.
  if (o->help) return true;
  // Repeating a target counts too: --root twice is refused.
  if (targets > 1) {
    *error = "choose one of --window, --root, --window-id and --headless";
    return false;
  }
  o->target_given = targets > 0;
  return true;
}

// The window code also calls this with fresh options, where target_given is false, to parse the
// variable even when --root was given.
bool ApplyScreensaverWindow(const char* value, PlayerOptions* o, std::string* error) {
  if (o->target_given || !value || !*value) return true;
  std::uint64_t n = 0;
  if (!Whole(value, 1, 0xFFFFFFFFu, &n)) {
    *error = std::string(kScreensaverWindowVariable) + ": a window id is a number, not \"" + value + "\"";
    return false;
  }
  o->target = Target::WindowId;
  o->window_id = static_cast<unsigned long>(n);
  return true;
}

// The defaults in the text are typed by hand: they have to change together with the size constants
// in player.h and the fps default in options.h.
const char* UsageText() {
  return "usage: glimmerplayer [options] [DOCUMENT]\n"
         "Plays a scene document (.scene, .dds) or the scene inside a saver (.scr);\n"
         "without a document, the installed demo. Options take one dash or two.\n"
         "  --window            in a window of its own (default; XSCREENSAVER_WINDOW's\n"
         "                      window when that is set)\n"
         "  --root              in the screen's (virtual) root window, a scene per monitor\n"
         "  --window-id ID      in an existing window (a scene per monitor it covers)\n"
         "  --headless          without any window\n"
         "  --size WxH          picture size (headless 1920x1080, window 1280x720)\n"
         "  --fps N             frames per second, 1..240 (30)\n"
         "  --volume N          music volume 0..100\n"
         "  --mute              no music\n"
         "  --stretch, --fit    stretch the picture over the screen, or fit it\n"
         "  --screenshot FILE   render headless and write the frame as PNG ...\n"
         "  --at SECONDS        ... at that time (0)\n"
         "  --frames N          stop after N frames\n";
}

}  // namespace player
