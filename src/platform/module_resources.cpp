/*
 * Refuses library names that contain path syntax; ".." is refused anywhere, so "a..b" fails too.
 */
#include "platform/module_resources.h"

namespace platform {

bool IsBareFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name.find(u"..") != std::u16string_view::npos) return false;
  for (const char16_t c : name) {
    if (c < 0x20 || c == u'/' || c == u'\\' || c == u':') return false;
  }
  return true;
}

}  // namespace platform
