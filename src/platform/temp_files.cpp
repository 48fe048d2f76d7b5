/*
 * Judges file names and paths by their text alone, without touching the disk; both checks pass the
 * last part, cut at its first dot, to one shared device name test.
 */
#include "platform/temp_files.h"

#include <array>
#include <string_view>

namespace platform {

namespace {

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Expects the part before the first dot. Trailing spaces are dropped first, so "nul .txt",
// arriving as "nul ", still counts as NUL.
bool IsDeviceName(std::u16string_view base) {
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  std::u16string upper;
  for (char16_t c : base) upper += Upper(c);
  static constexpr std::array<std::u16string_view, 6> kPlain = {u"CON", u"PRN", u"AUX", u"NUL",
                                                                u"CONIN$", u"CONOUT$"};
  for (std::u16string_view name : kPlain)
    if (upper == name) return true;
  // COM0..COM9 and LPT0..LPT9.
  return upper.size() == 4 && (upper.starts_with(u"COM") || upper.starts_with(u"LPT")) &&
         upper[3] >= u'0' && upper[3] <= u'9';
}

}  // namespace

bool IsPlainFileName(const std::u16string& name) {
  if (name.empty() || name.size() > kMaxPlainFileNameLength) return false;
  if (name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c < 0x20) return false;
    if (std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos) return false;
  }
  if (name.back() == u'.' || name.back() == u' ') return false;
  // Cuts at the first dot, not the last, so "con.tar.gz" is tested as "con"; without a dot the
  // whole name is tested.
  return !IsDeviceName(std::u16string_view(name).substr(0, name.find(u'.')));
}

bool IsLocalFilePath(std::u16string_view path) {
  auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
  if (path.empty() || (path.size() >= 2 && separator(path[0]) && separator(path[1]))) return false;
  if (path.find(u'?') != std::u16string_view::npos) return false;
  // The colon also ends a part, so "C:nul" is tested as "nul".
  const std::size_t last = path.find_last_of(u"\\/:");
  const std::u16string_view name = last == std::u16string_view::npos ? path : path.substr(last + 1);
  return !IsDeviceName(name.substr(0, name.find(u'.')));
}

}  // namespace platform
