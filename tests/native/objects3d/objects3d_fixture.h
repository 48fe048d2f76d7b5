#pragma once
// What the 3D object tests share: a 1000 x 800 view, a time of day the test
// sets, and points of a node's world.

#include <gtest/gtest.h>

#include <memory>

#include "core/math.h"
#include "objects3d/clock_time.h"
#include "objects3d/object_3d.h"
#include "test_screen.h"

namespace objects3d_test {

constexpr int kW = 1000, kH = 800;

// The point p of a node's mesh where the node's world puts it.
inline core::Vec3 At(const DS_Frame& node, core::Vec3 p) { return core::TransformCoord(p, node.world); }

class Objects3D : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_.Screen().mapping.imageWidth = kW;
    screen_.Screen().mapping.imageHeight = kH;
  }
  void TearDown() override { objects3d::SetTimeOfDaySource(nullptr); }

  // The clock reads this time from now on (valid false: it cannot tell).
  static void SetTime(int h, int m, int s, bool valid = true) {
    objects3d::SetTimeOfDaySource([=](objects3d::TimeOfDay& t) {
      t = {h, m, s};
      return valid;
    });
  }

  template <typename T>
  static T& Array(std::unique_ptr<DS_ABObj>& object) {
    auto* array = dynamic_cast<T*>(object.get());
    EXPECT_TRUE(array);
    return *array;
  }

 private:
  TestScreen screen_;
};

}  // namespace objects3d_test
