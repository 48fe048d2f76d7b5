#pragma once
// A point as documents store it.

#include <cstdint>

// Two signed 32-bit integers, stored x then y.
struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
