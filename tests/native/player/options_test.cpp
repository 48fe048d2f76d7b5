// The player's command line: what each option sets, and the lines it refuses.
#include <gtest/gtest.h>

#include "player/options.h"

namespace player {
namespace {

// Cuts a command line at spaces. Repeated spaces give no empty words and an empty line gives an
// empty vector, which the `""` row of the environment test depends on. There is no quoting, so an
// argument that contains a space cannot be written in these tables.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::string word;
  for (char c : line) {
    if (c == ' ') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // The last word has no space after it, so the loop never stores it; without this push `demo.dds`
  // would split into nothing.
  if (!word.empty()) out.push_back(word);
  return out;
}

TEST(PlayerOptions, WhatEachOptionSets) {
  struct Case {
    const char* line;
    // A plain function pointer, so the lambdas in the table cannot capture and judge only the
    // options handed to them.
    void (*check)(const PlayerOptions&);
  } cases[] = {
      {"demo.dds",
       [](const PlayerOptions& o) {
         EXPECT_EQ(o.document, "demo.dds");
         EXPECT_EQ(o.target, Target::OwnWindow);
         EXPECT_EQ(o.fps, 30);
         // An option that was not given has to stay different from one given as zero: in
         // scene_player_test.cpp a stored volume of 40 holds without --volume, while `--volume 0`
         // overrides it.
         EXPECT_FALSE(o.volume);
         EXPECT_FALSE(o.mute);
         EXPECT_FALSE(o.stretch);
         EXPECT_FALSE(o.frames);
         EXPECT_FALSE(o.IsHeadless());
       }},
      {"--root saver.scr", [](const PlayerOptions& o) { EXPECT_EQ(o.target, Target::Root); }},
      {"--window-id 0x2a00007 saver.scr",
       [](const PlayerOptions& o) {
         EXPECT_EQ(o.target, Target::WindowId);
         // Window ids are taken in hexadecimal with 0x, here 44040199, and in decimal, as the 1234
         // row shows.
         EXPECT_EQ(o.window_id, 0x2a00007ul);
       }},
      {"--window-id 1234 saver.scr", [](const PlayerOptions& o) { EXPECT_EQ(o.window_id, 1234ul); }},
      {"--fps 60 --volume 0 --mute --fit a.dds",
       [](const PlayerOptions& o) {
         EXPECT_EQ(o.fps, 60);
         EXPECT_EQ(o.volume, 0u);
         EXPECT_TRUE(o.mute);
         // --fit and --stretch write the same field, false and true. In the next row --stretch
         // follows --fit and the result is true.
         EXPECT_EQ(o.stretch, false);
       }},
      {"--fit --stretch a.dds", [](const PlayerOptions& o) { EXPECT_EQ(o.stretch, true); }},
      {"--screenshot out.png --at 2.5 --size 640x360 a.dds",
       [](const PlayerOptions& o) {
         EXPECT_EQ(o.screenshot, "out.png");
         EXPECT_DOUBLE_EQ(o.at, 2.5);
         EXPECT_EQ(o.width, 640u);
         EXPECT_EQ(o.height, 360u);
         EXPECT_TRUE(o.IsHeadless()) << "a screenshot is drawn without a window";
       }},
      {"--headless --frames 600 a.dds",
       [](const PlayerOptions& o) {
         EXPECT_TRUE(o.IsHeadless());
         EXPECT_EQ(o.frames, 600u);
       }},
      {"--help", [](const PlayerOptions& o) { EXPECT_TRUE(o.help); }},
      // Without a document the installed demo plays.
      {"--root", [](const PlayerOptions& o) { EXPECT_EQ(o.document, ""); }},
      // One dash, as screensaver daemons and lockers write them.
      {"-root saver.scr",
       [](const PlayerOptions& o) {
         EXPECT_EQ(o.target, Target::Root);
         // The target alone cannot tell `--window` from a line that names no target, since both
         // give OwnWindow; this flag records that one was named.
         EXPECT_TRUE(o.target_given);
       }},
      {"-window-id 0x2a00007 -fps 12 -mute saver.scr",
       [](const PlayerOptions& o) {
         EXPECT_EQ(o.target, Target::WindowId);
         EXPECT_EQ(o.window_id, 0x2a00007ul);
         EXPECT_EQ(o.fps, 12);
         EXPECT_TRUE(o.mute);
       }},
      {"-h", [](const PlayerOptions& o) { EXPECT_TRUE(o.help); }},
  };
  for (const auto& c : cases) {
    // Fresh options and a fresh error for each row, so nothing set by one line can make the next
    // one pass.
    PlayerOptions o;
    std::string error;
    // A line that fails to parse ends the whole test here, because checking half-filled options
    // would only add misleading failures.
    ASSERT_TRUE(ParseOptions(Split(c.line), &o, &error)) << c.line << ": " << error;
    // The checks fail inside lambdas; the trace adds the command line they belong to.
    SCOPED_TRACE(c.line);
    c.check(o);
  }
}

TEST(PlayerOptions, RefusesLinesThatMakeNoSense) {
  struct Case {
    const char* line;
    // Only a part of the message is compared, so the wording around it may change. The ranges are
    // probed just outside their ends, as with 0 and 241 for 1..240, and `--volume -1` must
    // complain about the range: the word after an option is its value even when it starts with a
    // dash.
    const char* error_part;
  } cases[] = {
      {"-frobnicate a.dds", "unknown option -frobnicate"},
      {"a.dds -fps", "-fps needs a value"},
      {"-root -window-id 5 a.dds", "choose one"},
      {"a.dds b.dds", "one document only"},
      {"--frobnicate a.dds", "unknown option --frobnicate"},
      {"a.dds --fps", "--fps needs a value"},
      {"--fps 0 a.dds", "1..240"},
      {"--fps 241 a.dds", "1..240"},
      {"--fps 30x a.dds", "1..240"},
      {"--volume 101 a.dds", "0..100"},
      {"--volume -1 a.dds", "0..100"},
      {"--window-id 0 a.dds", "window id"},
      {"--window-id 0x1ffffffff a.dds", "window id"},
      {"--size 640 a.dds", "WxH"},
      {"--size 0x480 a.dds", "WxH"},
      {"--size 9000x480 a.dds", "WxH"},
      {"--at -1 a.dds", "seconds"},
      {"--at nan a.dds", "seconds"},
      {"--frames 0 a.dds", "1 or more"},
      {"--root --window-id 5 a.dds", "choose one"},
  };
  for (const auto& c : cases) {
    PlayerOptions o;
    std::string error;
    EXPECT_FALSE(ParseOptions(Split(c.line), &o, &error)) << c.line;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.line << ": " << error;
  }
}

// XSCREENSAVER_WINDOW names the window when the command line names no
// target; a target on the command line wins.
TEST(PlayerOptions, ScreensaverWindowFromTheEnvironment) {
  struct Case {
    const char* line;
    const char* variable;  // null: not set
    Target target;
    // 0x400007 and 4194311 are the same number (4 * 1048576 + 7), so the first two rows must end
    // in the same window.
    unsigned long window_id;
  } cases[] = {
      {"a.dds", "0x400007", Target::WindowId, 0x400007},
      {"a.dds", "4194311", Target::WindowId, 4194311},
      {"", "0x400007", Target::WindowId, 0x400007},
      {"a.dds", nullptr, Target::OwnWindow, 0},
      {"a.dds", "", Target::OwnWindow, 0},
      {"-root a.dds", "0x400007", Target::Root, 0},
      {"--window a.dds", "0x400007", Target::OwnWindow, 0},
      {"--window-id 77 a.dds", "0x400007", Target::WindowId, 77},
      {"--headless a.dds", "0x400007", Target::Headless, 0},
  };
  for (const auto& c : cases) {
    // Building a std::string from a null pointer is undefined, so an unset variable needs a text
    // of its own here.
    SCOPED_TRACE(std::string(c.line) + " with " + (c.variable ? c.variable : "(unset)"));
    PlayerOptions o;
    std::string error;
    ASSERT_TRUE(ParseOptions(Split(c.line), &o, &error)) << error;
    // Runs after ParseOptions, because the variable may take effect only when the parsed line has
    // named no target.
    ASSERT_TRUE(ApplyScreensaverWindow(c.variable, &o, &error)) << error;
    EXPECT_EQ(o.target, c.target);
    EXPECT_EQ(o.window_id, c.window_id);
  }
  // Zero, a word, a prefix without digits, a negative number and a value of 33 bits: none of them
  // can be a window id, and each must be refused rather than cut to something that fits.
  for (const char* bad : {"0", "window", "0x", "-5", "0x1ffffffff"}) {
    PlayerOptions o;
    std::string error;
    // The line names a document and no target, so nothing outranks the variable and its value is
    // really examined.
    ASSERT_TRUE(ParseOptions({"a.dds"}, &o, &error));
    EXPECT_FALSE(ApplyScreensaverWindow(bad, &o, &error)) << bad;
    // The user did not type this value on the command line, so the message has to name the
    // variable it came from.
    EXPECT_NE(error.find("XSCREENSAVER_WINDOW"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace player
