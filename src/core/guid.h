#pragma once
// GUIDs as documents key resources by them.

#include <string>

namespace core {

// A fresh random GUID in registry text form, "{8-4-4-4-12}" with upper-case
// hexadecimal digits. Drawn from a generator of its own, so the process-wide
// 15-bit sequence of the scene is not disturbed.
std::u16string NewGuidText();

}  // namespace core
