#pragma once
// Hand-built byte sequences for document tests, written byte by byte so that
// they do not depend on the writer under test.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class Bytes {
 public:
  Bytes& u8(std::initializer_list<int> values) {
    for (int v : values) data_.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& u16(std::uint16_t v) { return u8({v & 0xFF, v >> 8}); }
  Bytes& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16)); }
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& i64(std::int64_t v) {
    return u32(static_cast<std::uint32_t>(v)).u32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
  }
  Bytes& f32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  // A string in the short form (fewer than 255 units): FF FE FF, length byte, text.
  Bytes& str(const std::u16string& s) {
    u8({0xFF, 0xFE, 0xFF, static_cast<int>(s.size())});
    for (char16_t c : s) u16(c);
    return *this;
  }
  // A class header: name string, int32 version.
  Bytes& header(const std::u16string& name, std::int32_t version) { return str(name).i32(version); }
  // A file link: name string, int64 stamp.
  Bytes& link(const std::u16string& name, std::int64_t stamp) { return str(name).i64(stamp); }
  Bytes& append(const Bytes& other) {
    data_.insert(data_.end(), other.data_.begin(), other.data_.end());
    return *this;
  }
  Bytes& fill(std::size_t n, std::uint8_t v) {
    data_.insert(data_.end(), n, v);
    return *this;
  }
  std::size_t size() const { return data_.size(); }
  const std::vector<std::uint8_t>& data() const { return data_; }
  operator const std::vector<std::uint8_t>&() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};
