/*
 * Turns command lines into a run mode and a parent handle with ParseArguments and compares both
 * with a table. Without a switch the mode is Configure, and a bare or unknown switch means Saver.
 * Upper and lower case, and a slash or a dash, are both covered.
 */
#include "host/command_line.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(CommandLine, Grammar) {
  const struct {
    const char16_t* line;
    RunMode mode;
    // Stays 0 when the switch has no number after it or takes none.
    int parent;
  } cases[] = {
      {u"saver.scr", RunMode::Configure, 0},
      {u"\"C:\\a b\\saver.scr\"", RunMode::Configure, 0},
      {u"saver.scr /s", RunMode::Saver, 0},
      {u"saver.scr /S", RunMode::Saver, 0},
      {u"saver.scr /x", RunMode::Saver, 0},
      {u"saver.scr /", RunMode::Saver, 0},
      {u"saver.scr /t", RunMode::Windowed, 0},
      {u"saver.scr /r", RunMode::SetupOnlyR, 0},
      {u"saver.scr -N", RunMode::SetupOnlyN, 0},
      {u"saver.scr /p 1234", RunMode::Preview, 1234},
      {u"saver.scr -P:1234", RunMode::Preview, 1234},
      {u"saver.scr /p", RunMode::Preview, 0},
      {u"saver.scr /c:5678", RunMode::Configure, 5678},
      {u"saver.scr -c:1234 tail 99", RunMode::Configure, 1234},
      {u"saver.scr /c", RunMode::Configure, 0},
      {u"saver.scr /a 90", RunMode::PasswordChange, 90},
      {u"saver.scr /s 77", RunMode::Saver, 0},  // only a, c and p take a handle
      // A switch inside a quoted program name is not seen; an unquoted name
      // ends at the first space.
      {u"\"C:\\x /t\\saver.scr\" /s", RunMode::Saver, 0},
      {u"C:\\x /t\\saver.scr", RunMode::Windowed, 0},
      {u"C:\\saver-t.scr", RunMode::Configure, 0},
  };
  for (const auto& c : cases) {
    const CommandLine r = ParseArguments(c.line);
    // The row is named by its index, found by subtracting addresses, which works because c is a
    // reference into the table and not a copy.
    EXPECT_EQ(r.mode, c.mode) << std::u16string(c.line).size() << " chars, case " << &c - cases;
    EXPECT_EQ(r.parent, c.parent) << "case " << &c - cases;
  }
}

}  // namespace
}  // namespace host
