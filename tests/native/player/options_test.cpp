// The player's command line: what each option sets, and the lines it refuses.
#include <gtest/gtest.h>

#include "player/options.h"

namespace player {
namespace {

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
  if (!word.empty()) out.push_back(word);
  return out;
}

TEST(PlayerOptions, WhatEachOptionSets) {
  struct Case {
    const char* line;
    void (*check)(const PlayerOptions&);
  } cases[] = {
      {"demo.dds",
       [](const PlayerOptions& o) {
         EXPECT_EQ(o.document, "demo.dds");
         EXPECT_EQ(o.target, Target::OwnWindow);
         EXPECT_EQ(o.fps, 30);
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
         EXPECT_EQ(o.window_id, 0x2a00007ul);
       }},
      {"--window-id 1234 saver.scr", [](const PlayerOptions& o) { EXPECT_EQ(o.window_id, 1234ul); }},
      {"--fps 60 --volume 0 --mute --fit a.dds",
       [](const PlayerOptions& o) {
         EXPECT_EQ(o.fps, 60);
         EXPECT_EQ(o.volume, 0u);
         EXPECT_TRUE(o.mute);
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
  };
  for (const auto& c : cases) {
    PlayerOptions o;
    std::string error;
    ASSERT_TRUE(ParseOptions(Split(c.line), &o, &error)) << c.line << ": " << error;
    SCOPED_TRACE(c.line);
    c.check(o);
  }
}

TEST(PlayerOptions, RefusesLinesThatMakeNoSense) {
  struct Case {
    const char* line;
    const char* error_part;
  } cases[] = {
      {"", "no document"},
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

}  // namespace
}  // namespace player
