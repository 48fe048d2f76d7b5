#pragma once
// Helpers of the record tests: hand-built byte sequences (written byte by
// byte, independent of the writer under test), reading one polymorphic
// object, writing one, and golden fixture files.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/archive.h"
#include "document/field_io.h"
#include "document/item.h"
#include "document/registry.h"

namespace records_test {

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
  // A string in the short form (fewer than 255 units): FF FE FF, length, text.
  Bytes& str(const std::u16string& s) {
    u8({0xFF, 0xFE, 0xFF, static_cast<int>(s.size())});
    for (char16_t c : s) u16(c);
    return *this;
  }
  Bytes& header(const std::u16string& name, std::int32_t version) { return str(name).i32(version); }
  // A file link: name string, int64 stamp.
  Bytes& link(const std::u16string& name, std::int64_t stamp) { return str(name).i64(stamp); }
  Bytes& append(const Bytes& other) {
    data_.insert(data_.end(), other.data_.begin(), other.data_.end());
    return *this;
  }
  std::size_t size() const { return data_.size(); }
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

// Writes an item through the document writer.
inline std::vector<std::uint8_t> Write(DS_IOF_Item& item) {
  DS_IOF_W archive;
  item.WriteTo(archive);
  return archive.Take();
}

// Reads one polymorphic object of family F from bytes through the registry;
// expects the whole sequence to be consumed.
template <class F>
std::unique_ptr<F> Read(const std::vector<std::uint8_t>& bytes, const ClassRegistry& registry) {
  ResourceBuffer buffer(bytes);
  DS_IOF_R<ResourceBuffer> archive(&buffer);
  std::unique_ptr<DS_IOF_Item> item = ReadObjectRecord(archive, registry);
  EXPECT_EQ(buffer.cursor, bytes.size()) << "the record did not end where its bytes end";
  F* typed = dynamic_cast<F*>(item.get());
  EXPECT_NE(typed, nullptr) << "wrong class";
  if (typed == nullptr) return nullptr;
  item.release();
  return std::unique_ptr<F>(typed);
}

// Reading every proper prefix of a valid record fails with the code of a
// missing document, never with anything else.
inline void ExpectEveryPrefixFails(const std::vector<std::uint8_t>& bytes, const ClassRegistry& registry) {
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    ResourceBuffer buffer(prefix);
    DS_IOF_R<ResourceBuffer> archive(&buffer);
    try {
      ReadObjectRecord(archive, registry);
      ADD_FAILURE() << "a prefix of " << n << " of " << bytes.size() << " bytes was read";
      return;
    } catch (const DocumentError& e) {
      EXPECT_EQ(e.code(), core::kErrMissingMedia);
    }
  }
}

// Compares bytes with the golden file tests/fixtures/records/<name>.bin.
// With GLIMMER_UPDATE_FIXTURES set in the environment the file is (re)written
// instead.
inline std::vector<std::uint8_t> Fixture(const std::string& name, const std::vector<std::uint8_t>& written) {
  const std::filesystem::path path = std::filesystem::path(GLIMMER_SOURCE_DIR) / "tests/fixtures/records" / (name + ".bin");
  if (std::getenv("GLIMMER_UPDATE_FIXTURES") != nullptr) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
  }
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, written) << "the writer's output differs from " << path;
  return stored;
}

// Writes the item, compares with its fixture, reads the fixture back as an
// F and checks that writing the result gives the same bytes again.
template <class F>
std::unique_ptr<F> RoundTrip(const std::string& fixture, DS_IOF_Item& item, const ClassRegistry& registry) {
  const std::vector<std::uint8_t> stored = Fixture(fixture, Write(item));
  std::unique_ptr<F> read = Read<F>(stored, registry);
  if (read) {
    EXPECT_EQ(Write(*read), stored) << "re-writing " << fixture << " changed its bytes";
  }
  return read;
}

}  // namespace records_test
