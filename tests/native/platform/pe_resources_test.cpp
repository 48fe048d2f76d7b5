// The PE resource reader: a tiny library made by mingw-w64's tools (and its
// PE32 twin), every truncation of it, hostile trees, and the built saver.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/pe_resources.h"

namespace {

using platform::PeImage;
using platform::PeProblem;
using platform::ResourceName;

// A file that cannot be opened gives an empty vector, not an error: the failed stream's iterator
// already equals the end one. TinyLibrary relies on this to report a missing library.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Text(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

using platform::GetLe32;
using platform::PutLe16;
using platform::PutLe32;

// The same image with a PE32 optional header: 32-bit image base and stack
// and heap sizes, 16 bytes shorter, the section table moved up to follow it.
std::vector<std::uint8_t> AsPe32(const std::vector<std::uint8_t>& pe32_plus) {
  // The result is dereferenced unchecked, so the input must be a PE32+ image that the reader
  // accepts.
  const PeImage image = *PeImage::Read(pe32_plus);
  const auto& l = image.layout();
  const std::size_t o = l.optional_offset;
  // The two kinds agree on the first 24 bytes. After that PE32 has a 4-byte base of data and a
  // 4-byte image base where PE32+ has one 8-byte image base, so both reach offset 32 together and
  // the fields up to 72, the checksum among them, keep their offsets.
  std::vector<std::uint8_t> opt(pe32_plus.begin() + o, pe32_plus.begin() + o + 24);
  opt.insert(opt.end(), 4, 0);                                                          // base of data
  opt.insert(opt.end(), pe32_plus.begin() + o + 24, pe32_plus.begin() + o + 28);        // image base, low half
  opt.insert(opt.end(), pe32_plus.begin() + o + 32, pe32_plus.begin() + o + 72);
  // Stack and heap reserve and commit are four 8-byte values here; only the low half of each is
  // kept, from offsets 72, 80, 88 and 96. That saves the 16 bytes: a 240-byte header becomes 224.
  for (int i = 0; i < 4; ++i) opt.insert(opt.end(), pe32_plus.begin() + o + 72 + 8 * i, pe32_plus.begin() + o + 76 + 8 * i);
  opt.insert(opt.end(), pe32_plus.begin() + o + 104, pe32_plus.begin() + o + l.optional_size);
  PutLe16(opt, 0, 0x10B);
  std::vector<std::uint8_t> out(pe32_plus.begin(), pe32_plus.begin() + o);
  PutLe16(out, l.coff_offset, 0x14C);
  // The reader finds the section table by adding this size to the header's start, so it has to
  // match the shortened header.
  PutLe16(out, l.coff_offset + 16, static_cast<std::uint32_t>(opt.size()));
  out.insert(out.end(), opt.begin(), opt.end());
  const std::size_t table_end = l.section_table_offset + 40 * image.sections().size();
  out.insert(out.end(), pe32_plus.begin() + l.section_table_offset, pe32_plus.begin() + table_end);
  // The 16 zero bytes make up for the shorter header. Everything behind the section table stays at
  // its old file offset, so the raw offsets in the section headers need no change.
  out.insert(out.end(), 16, 0);
  out.insert(out.end(), pe32_plus.begin() + table_end, pe32_plus.end());
  return out;
}

// One leaf of the resource tree: its type, name and language, and the bytes it must hold, as text.
struct Expected {
  ResourceName type;
  ResourceName name;
  std::uint16_t language;
  std::string data;
};

// tiny.rc, in the order of the tree: named types first, names, languages.
const std::vector<Expected>& TinyResources() {
  // The order counts, because the listing test compares by index. Both DDS 7 entries differ only
  // in language, with 0x407 before 0x409.
  static const std::vector<Expected> expected = {
      {ResourceName::Named(u"DDS"), ResourceName::Id(5), 0x409, "picture"},
      {ResourceName::Named(u"DDS"), ResourceName::Id(7), 0x407, "german"},
      {ResourceName::Named(u"DDS"), ResourceName::Id(7), 0x409, "english"},
      {ResourceName::Named(u"DDS"), ResourceName::Id(107), 0x409, "document"},
      {ResourceName::Id(10), ResourceName::Named(u"NAMED"), 0x409, "named rcdata"},
  };
  return expected;
}

// Loads the library from disk and derives its PE32 twin, so that tests can run over both kinds.
// Both are const; a test that damages bytes works on a copy.
class TinyLibrary : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the bodies may dereference the
  // reader's result for the whole file.
  void SetUp() override { ASSERT_FALSE(pe32_plus_.empty()) << TINY_DLL; }
  const std::vector<std::uint8_t> pe32_plus_ = ReadBytes(TINY_DLL);
  // Must be declared after pe32_plus_, since members are initialized in order of declaration. This
  // happens before SetUp can report a missing file, hence the test for empty before AsPe32.
  const std::vector<std::uint8_t> pe32_ = pe32_plus_.empty() ? pe32_plus_ : AsPe32(pe32_plus_);
};

TEST_F(TinyLibrary, BothKindsListEveryResourceWithItsBytes) {
  for (const auto* file : {&pe32_plus_, &pe32_}) {
    PeProblem problem;
    const std::optional<PeImage> image = PeImage::Read(*file, &problem);
    ASSERT_TRUE(image) << problem.message << " at " << problem.offset;
    // The address tells which of the two images this round reads.
    EXPECT_EQ(image->layout().pe32_plus, file == &pe32_plus_);
    const auto& found = image->resources();
    // Fatal on a mismatch, because the loop below indexes the expected list with the same i.
    ASSERT_EQ(found.size(), TinyResources().size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      const Expected& e = TinyResources()[i];
      SCOPED_TRACE(e.data);
      EXPECT_TRUE(found[i].type.Matches(e.type));
      EXPECT_TRUE(found[i].name.Matches(e.name));
      EXPECT_EQ(found[i].language, e.language);
      EXPECT_EQ(Text(found[i].data), e.data);
      // The data lies where the loader would map it.
      EXPECT_EQ(found[i].data.data(), file->data() + *image->FileOffset(found[i].rva, 1));
    }
  }
}

// Find takes no language, so a name with several languages yields the first in tree order: DDS 7
// gives the German entry. A number never matches a name, and a shorter name such as DD is no match
// for DDS.
TEST_F(TinyLibrary, FindMatchesNamesIgnoringCaseAndNumbersExactly) {
  const PeImage image = *PeImage::Read(pe32_plus_);
  struct Case {
    ResourceName type, name;
    const char* data;  // null: not found
  };
  const Case cases[] = {
      {ResourceName::Named(u"DDS"), ResourceName::Id(107), "document"},
      {ResourceName::Named(u"dds"), ResourceName::Id(5), "picture"},
      {ResourceName::Id(10), ResourceName::Named(u"Named"), "named rcdata"},
      {ResourceName::Named(u"DDS"), ResourceName::Id(7), "german"},  // the first language
      {ResourceName::Named(u"DDS"), ResourceName::Id(6), nullptr},
      {ResourceName::Named(u"DD"), ResourceName::Id(5), nullptr},
      {ResourceName::Id(10), ResourceName::Id(5), nullptr},
      {ResourceName::Named(u"NAMED"), ResourceName::Id(10), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.Describe() + " " + c.name.Describe());
    const platform::PeResource* r = image.Find(c.type, c.name);
    if (!c.data) {
      EXPECT_EQ(r, nullptr);
    } else {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(Text(r->data), c.data);
    }
  }
}

TEST_F(TinyLibrary, ChecksumIsTheOneTheLinkerStored) {
  const PeImage image = *PeImage::Read(pe32_plus_);
  const std::uint32_t stored = GetLe32(pe32_plus_, image.layout().checksum_offset);
  // Zero would mean that no checksum was stored, and the comparison below would prove nothing.
  ASSERT_NE(stored, 0u);
  // The checksum field's offset is passed along because a PE checksum leaves its own field out of
  // the sum.
  EXPECT_EQ(platform::PeChecksum(pe32_plus_, image.layout().checksum_offset), stored);
}

// Every prefix of the file either fails with a problem inside the prefix or
// reads the whole tree; never a partial tree, never bytes past the end.
TEST_F(TinyLibrary, EveryTruncationFailsCleanlyOrReadsEverything) {
  for (const auto* file : {&pe32_plus_, &pe32_}) {
    std::size_t failures = 0;
    // Starts with the empty prefix and stops one byte short of the file; the whole file is covered
    // by the listing test.
    for (std::size_t n = 0; n < file->size(); ++n) {
      const std::span<const std::uint8_t> prefix(file->data(), n);
      PeProblem problem;
      const std::optional<PeImage> image = PeImage::Read(prefix, &problem);
      if (!image) {
        ++failures;
        // An offset equal to n is allowed: it points just behind the last byte, where the missing
        // data would begin.
        EXPECT_LE(problem.offset, n) << problem.message;
        EXPECT_FALSE(problem.message.empty());
        continue;
      }
      ASSERT_EQ(image->resources().size(), TinyResources().size()) << "prefix of " << n << " bytes";
      for (const auto& r : image->resources()) EXPECT_LE(r.data.data() + r.data.size(), prefix.data() + n);
    }
    // The tree and its data sit at the end of this library: cutting into
    // them must fail.
    const PeImage full = *PeImage::Read(*file);
    // Becomes the file offset just behind the last resource byte. If that were 3000, the 3000
    // prefixes of 0 to 2999 bytes would all lack some data, so at least 3000 failures are due.
    // Longer prefixes may fail too, hence the lower bound.
    std::size_t data_end = 0;
    for (const auto& r : full.resources()) data_end = std::max<std::size_t>(data_end, r.data.data() + r.data.size() - file->data());
    EXPECT_GE(failures, data_end);
  }
}

// Damage to one field of the tiny library and the problem it must cause.
TEST_F(TinyLibrary, HostileHeadersAndTreesAreProblemsNotCrashes) {
  const PeImage image = *PeImage::Read(pe32_plus_);
  const auto& l = image.layout();
  // The tree's root is taken to be the first byte of the resource section; offsets inside the tree
  // count from here.
  const std::size_t root = image.sections()[image.resource_section()].raw_offset;
  // A directory has a 16-byte header, then 8-byte entries: a name or number, and at +4 where the
  // entry leads. The top bit there marks a subdirectory and is masked off to get the offset.
  // Following first entries goes from type to name to language.
  const std::size_t first_type_entry = root + 16;
  const std::uint32_t type_dir = GetLe32(pe32_plus_, first_type_entry + 4) & 0x7FFFFFFF;
  const std::uint32_t name_dir = GetLe32(pe32_plus_, root + type_dir + 16 + 4) & 0x7FFFFFFF;
  const std::size_t language_entry = root + name_dir + 16;
  // No mask here: a language entry leads to data, so its top bit is clear. The data entry starts
  // with the data's RVA, followed at +4 by its size.
  const std::uint32_t data_entry = GetLe32(pe32_plus_, language_entry + 4);

  struct Case {
    const char* what;
    // Gets a private copy of the file to change; the offsets it captures were worked out on the
    // undamaged image.
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* message;
  };
  // The two section counts test different checks: 97 is refused as a number, while 90 passes that
  // and fails because its 90 * 40 = 3600 bytes of table do not fit in the file.
  const Case cases[] = {
      {"no MZ", [](auto& b) { b[0] = 'X'; }, "no MZ header"},
      {"PE offset past the end", [](auto& b) { PutLe32(b, 0x3C, 0x7FFFFFF0); }, "PE signature lies outside the file"},
      {"wrong optional magic", [&](auto& b) { PutLe16(b, l.optional_offset, 0x107); }, "unknown optional header kind"},
      {"short optional header", [&](auto& b) { PutLe16(b, l.coff_offset + 16, 40); }, "optional header too short"},
      {"too many sections", [&](auto& b) { PutLe16(b, l.coff_offset + 2, 97); }, "too many sections"},
      {"section table past the end", [&](auto& b) { PutLe16(b, l.coff_offset + 2, 90); }, "section table lies outside the file"},
      {"resource directory outside the sections", [&](auto& b) { PutLe32(b, l.data_directory_offset + 16, 0x00F00000); },
       "resource directory lies outside the stored sections"},
      {"entry count beyond the section", [&](auto& b) { PutLe16(b, root + 14, 0xFFFF); }, "resource directory entries exceed the section"},
      {"a type leading to the root", [&](auto& b) { PutLe32(b, first_type_entry + 4, 0x80000000u); }, "reached twice"},
      {"a type leading to data", [&](auto& b) { PutLe32(b, first_type_entry + 4, data_entry); }, "should lead to a directory"},
      {"a language leading deeper", [&](auto& b) { PutLe32(b, language_entry + 4, 0x80000000u | type_dir); }, "nested deeper"},
      {"data outside the sections", [&](auto& b) { PutLe32(b, root + data_entry, 0x7FFFFFF0); }, "resource data lies outside"},
      {"data size past the section", [&](auto& b) { PutLe32(b, root + data_entry + 4, 0xFFFFFFF0); }, "resource data lies outside"},
      {"name length past the section", [&](auto& b) {
         // The first type is named, so its entry holds a flagged offset to a string that begins
         // with a 16-bit length. The length is what gets overwritten.
         PutLe16(b, root + (GetLe32(b, first_type_entry) & 0x7FFFFFFF), 0xFFFF);
       }, "resource name lies outside the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that damage does not add up.
    std::vector<std::uint8_t> bytes = pe32_plus_;
    c.damage(bytes);
    PeProblem problem;
    EXPECT_FALSE(PeImage::Read(bytes, &problem));
    // The expected text need only be a part of the message.
    EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.message;
    EXPECT_LE(problem.offset, bytes.size());
  }
}

TEST(BuiltSaver, CarriesItsIconStringsAndPicture) {
  // The saver comes from a separate Windows build, so its absence skips the test instead of
  // failing it.
  if (!std::filesystem::exists(SAVER_SCR)) GTEST_SKIP() << "the Windows tree is not built: " << SAVER_SCR;
  const std::vector<std::uint8_t> bytes = ReadBytes(SAVER_SCR);
  PeProblem problem;
  const std::optional<PeImage> image = PeImage::Read(bytes, &problem);
  ASSERT_TRUE(image) << problem.message << " at " << problem.offset;
  EXPECT_TRUE(image->layout().pe32_plus);
  // Windows' predefined numbers for these resource types.
  constexpr std::uint16_t kIconGroup = 14, kStringTable = 6;
  EXPECT_NE(image->Find(ResourceName::Id(kIconGroup), ResourceName::Id(101)), nullptr);
  // Strings 2096-2111 share block 132 of the string table.
  EXPECT_NE(image->Find(ResourceName::Id(kStringTable), ResourceName::Id(2100 / 16 + 1)), nullptr);
  EXPECT_EQ(platform::PeChecksum(bytes, image->layout().checksum_offset), GetLe32(bytes, image->layout().checksum_offset))
      << "the linker stores the checksum";
}

}  // namespace
