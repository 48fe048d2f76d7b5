#include "core/errors.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Errors, CodesMapToTheirStringIds) {
  const struct {
    HResult code;
    int id;
    bool own;
  } cases[] = {
      {kErrFail, 2100, false},          {kErrNoDirect3D, 2101, true},
      {kErrInitFailed, 2102, true},     {kErrCreateDevice, 2103, true},
      {kErrNoCompatibleDevices, 2104, true}, {kErrNoHardwareDevice, 2105, true},
      {kErrHardwareLacksFeature, 2106, true}, {kErrHardwareLacksFeatureInMode, 2107, true},
      {kErrMissingMedia, 2108, true},   {kErrResetFailed, 2109, true},
      {kErrOutOfMemory, 2110, true},    {kErrOutOfVideoMemory, 2111, true},
      {kErrNoPreview, 2112, true},      {kErrDeviceResources, 2100, false},
      {0x80070057, 2100, false},  // any other code
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorStringId(c.code), c.id) << std::hex << c.code;
    EXPECT_EQ(HasOwnErrorText(c.code), c.own) << std::hex << c.code;
  }
}

TEST(Errors, HostCodesAreFailuresOfFacility0x200) {
  for (const ErrorInfo& e : ErrorTable()) {
    EXPECT_TRUE(Failed(e.code));
    if ((e.code >> 16) == 0x8200) {
      EXPECT_LE(e.code & 0xFFFF, 0xFu);
    }
  }
  EXPECT_STREQ(ErrorMessage(kErrMissingMedia), "Could not load required media.");
  EXPECT_STREQ(ErrorMessage(0x1234), ErrorMessage(kErrFail));
  EXPECT_TRUE(Succeeded(kOk));
}

}  // namespace
}  // namespace core
