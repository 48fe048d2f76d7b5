#pragma once
// Helpers of the record tests: reading one polymorphic object, writing one,
// and golden fixture files. Hand-built byte sequences come from the document
// tests' builder (written byte by byte, independent of the writer under test).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/archive.h"
#include "document/byte_builder.h"
#include "document/field_io.h"
#include "document/item.h"
#include "document/registry.h"

namespace records_test {

// Hand-built byte sequences: the one builder of the document tests.
using ::Bytes;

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
