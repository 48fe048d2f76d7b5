#pragma once
// The OpenGL device's own tests draw on the device the shared drawing cases
// use (tests/common/device_conformance.h, gl_conformance_target.cpp): a
// fresh device per test on the test program's one headless context.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../common/device_conformance.h"
#include "gfx/gl/egl_context.h"
#include "gfx/gl/gl_device.h"

namespace gfx::gl::test {

using namespace gfx::test::conformance;

// The compiled effect data fxbuild makes of an effect description of the
// source tree (gl_conformance_target.cpp).
std::vector<std::uint8_t> BuildFixture(const std::string& path);

// The test program's one headless context; null with a reason when EGL
// gives none.
inline std::shared_ptr<EglContext> SharedContext(std::string* error) {
  static std::string failure;
  static std::shared_ptr<EglContext> context = EglContext::CreateHeadless(&failure);
  if (error) *error = failure;
  return context;
}

// The OpenGL device set up as the layer sets its device up.
using GlFlatTest = DeviceConformance;

}  // namespace gfx::gl::test
