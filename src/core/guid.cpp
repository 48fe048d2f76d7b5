#include "core/guid.h"

#include <cstdint>
#include <random>

namespace core {

std::u16string NewGuidText() {
  static std::mt19937_64 generator{std::random_device{}()};
  std::uint8_t b[16];
  for (int i = 0; i < 16; i += 8) {
    const std::uint64_t v = generator();
    for (int k = 0; k < 8; ++k) b[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
  }
  b[7] = static_cast<std::uint8_t>((b[7] & 0x0F) | 0x40);  // version 4 (random)
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // variant
  // Registry text form: Data1 (4 bytes), Data2, Data3 (2 bytes each) as
  // numbers, then Data4 byte by byte.
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string text = u"{";
  auto put = [&](std::uint8_t byte) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  };
  for (int i = 3; i >= 0; --i) put(b[i]);
  text += u'-';
  put(b[5]), put(b[4]);
  text += u'-';
  put(b[7]), put(b[6]);
  text += u'-';
  put(b[8]), put(b[9]);
  text += u'-';
  for (int i = 10; i < 16; ++i) put(b[i]);
  text += u'}';
  return text;
}

}  // namespace core
