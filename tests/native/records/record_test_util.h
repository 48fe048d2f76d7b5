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
#include "document/every_prefix.h"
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

// Reads one polymorphic object of the registry's family from bytes.
template <class Family>
std::unique_ptr<Family> ReadRecord(std::span<const std::uint8_t> bytes, const ClassRegistry<Family>& registry,
                                   std::size_t* consumed = nullptr) {
  ResourceBuffer buffer(bytes);
  DS_IOF_R<ResourceBuffer> archive(&buffer);
  FieldReader reader(archive);
  std::unique_ptr<Family> object;
  Object(reader, "", object, registry);
  if (consumed != nullptr) *consumed = buffer.cursor;
  return object;
}

// Reads one object of class F from bytes through the registry; expects the
// whole sequence to be consumed.
template <class F, class Family>
std::unique_ptr<F> Read(const std::vector<std::uint8_t>& bytes, const ClassRegistry<Family>& registry) {
  std::size_t consumed = 0;
  std::unique_ptr<Family> item = ReadRecord(bytes, registry, &consumed);
  EXPECT_EQ(consumed, bytes.size()) << "the record did not end where its bytes end";
  F* typed = dynamic_cast<F*>(item.get());
  EXPECT_NE(typed, nullptr) << "wrong class";
  if (typed == nullptr) return nullptr;
  item.release();
  return std::unique_ptr<F>(typed);
}

// Reading every proper prefix of a valid record fails with the code of a
// missing document, never with anything else.
template <class Family>
void ExpectEveryPrefixFails(const std::vector<std::uint8_t>& bytes, const ClassRegistry<Family>& registry) {
  ExpectEveryProperPrefixFails(bytes, [&](auto prefix) { ReadRecord(prefix, registry); });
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
template <class F, class Family>
std::unique_ptr<F> RoundTrip(const std::string& fixture, DS_IOF_Item& item, const ClassRegistry<Family>& registry) {
  const std::vector<std::uint8_t> stored = Fixture(fixture, Write(item));
  std::unique_ptr<F> read = Read<F>(stored, registry);
  if (read) {
    EXPECT_EQ(Write(*read), stored) << "re-writing " << fixture << " changed its bytes";
  }
  return read;
}

}  // namespace records_test
