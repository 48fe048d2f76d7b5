#include "core/errors.h"

#include <gtest/gtest.h>

namespace core {
namespace {

// The table itself is checked against the program's string table by the
// Windows tests; here, what happens to codes it has no text of its own for.
TEST(Errors, CodesWithoutATextOfTheirOwnShowTheGenericOne) {
  for (HResult code : {kErrFail, kErrDeviceResources, HResult{0x80070057}}) {
    EXPECT_EQ(ErrorStringId(code), kGenericErrorStringId) << std::hex << code;
    EXPECT_FALSE(HasOwnErrorText(code)) << std::hex << code;
    EXPECT_STREQ(ErrorMessage(code), ErrorMessage(kErrFail)) << std::hex << code;
  }
  EXPECT_TRUE(HasOwnErrorText(kErrMissingMedia));
}

TEST(Errors, HostCodesAreFailuresOfFacility0x200) {
  for (const ErrorInfo& e : ErrorTable()) {
    EXPECT_TRUE(Failed(e.code));
    if ((e.code >> 16) == 0x8200) {
      EXPECT_LE(e.code & 0xFFFF, 0xFu);
    }
  }
  EXPECT_TRUE(Succeeded(kOk));
}

}  // namespace
}  // namespace core
