/*
 * Runs IsLocalFilePath over a table of paths, each with the verdict it must give, and names the
 * path on a mismatch.
 */
#include "platform/temp_files.h"

#include <gtest/gtest.h>

#include "core/text.h"

namespace platform {
namespace {

// Slashes of either kind, even mixed, make a share when doubled at the start. Device names count
// in any case, behind a drive prefix, and with an extension or a space before it: "com1 .mp3" is
// refused.
TEST(IsLocalFilePath, RefusesSharesDeviceNamespacesAndDeviceNames) {
  const struct {
    const char16_t* path;
    bool local;
  } cases[] = {
      {u"C:\\Music\\theme.wav", true},
      {u"theme.wav", true},
      {u"/home/me/theme.wav", true},
      {u"\\Music\\theme.wav", true},
      {u"C:\\Music\\console.wav", true},
      {u"C:\\CON\\theme.wav", true},  // only the last part names a device
      {u"", false},
      {u"\\\\server\\share\\theme.wav", false},
      {u"//server/share/theme.wav", false},
      {u"\\/server/share/theme.wav", false},
      {u"\\\\?\\C:\\theme.wav", false},
      {u"\\\\.\\PhysicalDrive0", false},
      {u"\\??\\UNC\\server\\share\\theme.wav", false},
      {u"C:\\Music\\con", false},
      {u"C:\\Music\\NUL.wav", false},
      {u"C:\\Music\\com1 .mp3", false},
      {u"C:lpt1", false},
      {u"aux", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLocalFilePath(c.path), c.local) << core::Utf16ToUtf8(c.path);
}

}  // namespace
}  // namespace platform
