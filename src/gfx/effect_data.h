#pragma once
// Checks compiled effect data before it reaches an effect loader. D3DX9's
// loader trusts every offset, count and object number in the data; effect
// data comes from scene documents, so the device walks the whole structure
// here first, with every read bounded by the data's length, and refuses data
// that points outside itself.

#include <cstddef>
#include <string>

namespace gfx {

// True when the data is well-formed compiled effect data. On false, `why`
// (optional) says what is wrong.
bool CheckEffectData(const void* data, std::size_t size, std::string* why = nullptr);

}  // namespace gfx
