// Which library names may be opened at all: bare file names only.

#include <gtest/gtest.h>

#include "platform/module_resources.h"

namespace {

TEST(ModuleResources, OnlyBareFileNamesNameALibrary) {
  for (const char16_t* name : {u"shared_assets.dll", u"addon_pack.DLL", u"a", u"x.y.dll"}) {
    EXPECT_TRUE(platform::IsBareFileName(name)) << static_cast<int>(name[0]);
  }
  // Separators, colons, control characters and double dots each rule a name out, even where no
  // directory is named, as in x..dll.
  for (const char16_t* name : {u"", u".", u"..", u"..\\x.dll", u"../x.dll", u"a\\b.dll", u"a/b.dll",
                               u"C:x.dll", u"C:\\x.dll", u"\\\\server\\x.dll", u"x.dll:stream", u"x..dll",
                               u"x\x01.dll"}) {
    EXPECT_FALSE(platform::IsBareFileName(name)) << std::u16string(name).size();
  }
}

TEST(ModuleResources, ResourceIdsAreSixteenBitNumbersFromOne) {
  EXPECT_FALSE(platform::IsResourceId(0));
  EXPECT_TRUE(platform::IsResourceId(1));
  EXPECT_TRUE(platform::IsResourceId(0xFFFF));
  EXPECT_FALSE(platform::IsResourceId(0x10000));
  // Cut to 16 bits, -1 would become 0xFFFF, which is accepted above, so the range check has to see
  // the value before any narrowing.
  EXPECT_FALSE(platform::IsResourceId(-1));
  EXPECT_FALSE(platform::IsResourceId(1331467642));
}

}  // namespace
