#include "host/command_line.h"

#include <cstdint>

namespace host {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Skips the program name: a quoted name ends after its closing quote, an
// unquoted one after the first space.
size_t SkipProgramName(std::u16string_view line) {
  if (line.empty()) return 0;
  const char16_t end = line[0] == u'"' ? u'"' : u' ';
  const size_t from = line[0] == u'"' ? 1 : 0;
  const size_t pos = line.find(end, from);
  return pos == std::u16string_view::npos ? line.size() : pos + 1;
}

RunMode ModeForLetter(char16_t c) {
  switch (c) {
    case u'a': case u'A': return RunMode::PasswordChange;
    case u'c': case u'C': return RunMode::Configure;
    case u'n': case u'N': return RunMode::SetupOnlyN;
    case u'p': case u'P': return RunMode::Preview;
    case u'r': case u'R': return RunMode::SetupOnlyR;
    case u't': case u'T': return RunMode::Windowed;
    default: return RunMode::Saver;
  }
}

// The decimal number at line[pos], as a signed 32-bit value (wrapping like
// the C runtime's conversion on overflow).
std::int32_t ParseNumber(std::u16string_view line, size_t pos) {
  std::uint32_t value = 0;
  for (; pos < line.size() && IsDigit(line[pos]); ++pos)
    value = value * 10u + static_cast<std::uint32_t>(line[pos] - u'0');
  return static_cast<std::int32_t>(value);
}

}  // namespace

CommandLine ParseArguments(std::u16string_view line) {
  CommandLine result;
  size_t pos = SkipProgramName(line);
  while (pos < line.size() && line[pos] != u'/' && line[pos] != u'-') ++pos;
  if (pos >= line.size()) return result;  // no switch: settings dialog

  ++pos;
  const char16_t letter = pos < line.size() ? line[pos] : u'\0';
  result.mode = ModeForLetter(letter);
  if (result.mode == RunMode::PasswordChange || result.mode == RunMode::Configure ||
      result.mode == RunMode::Preview) {
    while (pos < line.size() && !IsDigit(line[pos])) ++pos;
    if (pos < line.size()) result.parent = ParseNumber(line, pos);
  }
  return result;
}

}  // namespace host
