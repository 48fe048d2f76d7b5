// Primitive encodings of the archive: reader, writer and their bounds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "byte_builder.h"
#include "document/archive.h"

namespace {

// Runs write on a fresh writer and hands back the bytes it produced, so each case starts from an
// empty archive.
std::vector<std::uint8_t> Write(const std::function<void(DS_IOF_W&)>& write) {
  DS_IOF_W w;
  write(w);
  return w.Take();
}

// Runs read over bytes and returns the number of bytes consumed.
std::size_t Read(const std::vector<std::uint8_t>& bytes, const std::function<void(DS_IOF_Virtual&)>& read) {
  // The buffer outlives the reader that points to it, and its cursor is what tells the caller how
  // far the read went.
  ResourceBuffer buffer(bytes);
  DS_IOF_R<ResourceBuffer> r(&buffer);
  read(r);
  return buffer.cursor;
}

// Parentheses pick the constructor taking a count and a character; braces would ask for a string
// made of the two values themselves.
std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }

// One byte sequence serves both directions: write must produce exactly these bytes, and
// read_and_check must get the value back from them.
struct FixedCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::function<void(DS_IOF_W&)> write;
  std::function<void(DS_IOF_Virtual&)> read_and_check;
};

TEST(ArchiveEncodings, FixedSizeValuesAreLittleEndianWithoutPadding) {
  // The 64-bit case shows the order of the halves: 0x14F5C9C7A has the low half 0x4F5C9C7A, stored
  // as 7A 9C 5C 4F, followed by the high half 1 as 01 00 00 00.
  const std::vector<FixedCase> cases = {
      {"int32 -2", {0xFE, 0xFF, 0xFF, 0xFF}, [](DS_IOF_W& w) { w.WriteInt32(-2); },
       [](DS_IOF_Virtual& r) { std::int32_t v = 0; r.ReadInt32(v); EXPECT_EQ(v, -2); }},
      {"uint32 0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF}, [](DS_IOF_W& w) { w.WriteUInt32(0xFFFFFFFFu); },
       [](DS_IOF_Virtual& r) { std::uint32_t v = 0; r.ReadUInt32(v); EXPECT_EQ(v, 0xFFFFFFFFu); }},
      {"ulong colour", {0x78, 0x56, 0x34, 0x12}, [](DS_IOF_W& w) { w.WriteULong(0x12345678u); },
       [](DS_IOF_Virtual& r) { std::uint32_t v = 0; r.ReadULong(v); EXPECT_EQ(v, 0x12345678u); }},
      {"float 1.5", {0x00, 0x00, 0xC0, 0x3F}, [](DS_IOF_W& w) { w.WriteFloat(1.5f); },
       [](DS_IOF_Virtual& r) { float v = 0; r.ReadFloat(v); EXPECT_EQ(v, 1.5f); }},
      {"int64 low half first", {0x7A, 0x9C, 0x5C, 0x4F, 0x01, 0x00, 0x00, 0x00},
       [](DS_IOF_W& w) { w.WriteInt64(0x14F5C9C7ALL); },
       [](DS_IOF_Virtual& r) { std::int64_t v = 0; r.ReadInt64(v); EXPECT_EQ(v, 0x14F5C9C7ALL); }},
      {"int64 -1", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, [](DS_IOF_W& w) { w.WriteInt64(-1); },
       [](DS_IOF_Virtual& r) { std::int64_t v = 0; r.ReadInt64(v); EXPECT_EQ(v, -1); }},
      {"point x then y", {0x01, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF},
       [](DS_IOF_W& w) { w.WritePoint(Point{1, -2}); },
       [](DS_IOF_Virtual& r) { Point v; r.ReadPoint(v); EXPECT_EQ(v, (Point{1, -2})); }},
      {"char", {0x80}, [](DS_IOF_W& w) { w.WriteChar(static_cast<char>(0x80)); },
       [](DS_IOF_Virtual& r) { char v = 0; r.ReadChar(v); EXPECT_EQ(static_cast<unsigned char>(v), 0x80); }},
      {"byte", {0xFF}, [](DS_IOF_W& w) { w.WriteByte(0xFF); },
       [](DS_IOF_Virtual& r) { std::uint8_t v = 0; r.ReadByte(v); EXPECT_EQ(v, 0xFF); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Write(c.write), c.bytes);
    // The count catches a read that yields the right value but takes too few or too many bytes,
    // which would shift everything stored after it.
    EXPECT_EQ(Read(c.bytes, c.read_and_check), c.bytes.size());
  }
}

struct StringCase {
  const char* name;
  std::u16string text;
  std::size_t prefix;  // marker bytes + length bytes
  // The bytes that follow the three marker bytes, so there are prefix - 3 of them.
  std::vector<std::uint8_t> length_bytes;
};

// A length up to 254 fits in one byte. 0xFF escapes to a 16-bit length, and 0xFFFF in that field
// escapes again to a 32-bit one. The prefix is therefore 3 + 1 = 4, 3 + 1 + 2 = 6 or 3 + 1 + 2 + 4
// = 10 bytes, and the cases sit on both sides of each switch.
TEST(ArchiveEncodings, StringLengthForms) {
  const std::vector<StringCase> cases = {
      {"empty", u"", 4, {0x00}},
      {"short", u"QTZ v 4.0.0", 4, {0x0B}},
      {"254 units, last short form", Repeat(u'a', 254), 4, {0xFE}},
      {"255 units, 16-bit escape", Repeat(u'b', 255), 6, {0xFF, 0xFF, 0x00}},
      {"65534 units, last 16-bit form", Repeat(u'c', 65534), 6, {0xFF, 0xFE, 0xFF}},
      {"65535 units, 32-bit escape", Repeat(u'd', 65535), 10, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = Write([&](DS_IOF_W& w) { w.WriteString(c.text); });
    // Each unit takes two bytes: 255 units need 6 + 510 = 516. This is an ASSERT because the
    // slices below need the whole prefix to be present.
    ASSERT_EQ(bytes.size(), c.prefix + 2 * c.text.size());
    // The size computed in advance has to agree with what the writer really emits, in all three
    // forms.
    EXPECT_EQ(bytes.size(), StoredStringSize(c.text.size()));
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 3)), (std::vector<std::uint8_t>{0xFF, 0xFE, 0xFF}));
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 3, bytes.begin() + static_cast<long>(c.prefix))), c.length_bytes);
    // The target starts with a text of its own because reading an empty string leaves it as it
    // was; only a stored text with units in it replaces the value.
    std::u16string read = u"default";
    EXPECT_EQ(Read(bytes, [&](DS_IOF_Virtual& r) { r.ReadString(read); }), bytes.size());
    EXPECT_EQ(read, c.text.empty() ? u"default" : c.text);
  }
}

TEST(ArchiveEncodings, StringReadingQuirks) {
  // Cyrillic text is full UTF-16LE.
  std::u16string path = u"C:\\Картинки\\лес.jpg";
  std::u16string read;
  Read(Write([&](DS_IOF_W& w) { w.WriteString(path); }), [&](DS_IOF_Virtual& r) { r.ReadString(read); });
  EXPECT_EQ(read, path);

  // The marker bytes are not checked.
  Bytes unmarked;
  // Three zero bytes stand where the marker belongs, and the length byte 5 is still honoured: 3 +
  // 1 + 2 * 5 = 14 bytes.
  unmarked.u8({0x00, 0x00, 0x00, 0x05}).u16('h').u16('e').u16('l').u16('l').u16('o');
  read.clear();
  EXPECT_EQ(Read(unmarked, [&](DS_IOF_Virtual& r) { r.ReadString(read); }), 14u);
  EXPECT_EQ(read, u"hello");

  // A zero unit ends the text, but the cursor passes all units.
  Bytes zero;
  // The explicit length 5 keeps the units after the zero; built from the pointer alone, the string
  // would end at "ab".
  zero.str(std::u16string(u"ab\0cd", 5)).i32(7);
  std::int32_t after = 0;
  // The string takes 4 + 10 bytes and the integer 4, so 18 in all. Had the cursor stopped at the
  // zero unit, the integer would be read from the remaining text instead of giving 7.
  EXPECT_EQ(Read(zero, [&](DS_IOF_Virtual& r) { r.ReadString(read); r.ReadInt32(after); }), 18u);
  EXPECT_EQ(read, u"ab");
  EXPECT_EQ(after, 7);
}

TEST(ArchiveEncodings, DataBlocksAndLibraryFiles) {
  // A block of count 0 allocates nothing and consumes 4 bytes plus its name.
  Bytes empty_block;
  empty_block.i32(0).str(u"a.png");
  EmbeddedFile e;
  // Four bytes of count, four of string prefix and ten for the five units of the name. The name is
  // stored even when the block holds no data.
  EXPECT_EQ(Read(empty_block, [&](DS_IOF_Virtual& r) { r.ReadDataBlock(e); }), 4u + 4u + 10u);
  EXPECT_EQ(e.data(), nullptr);
  EXPECT_EQ(e.size(), 0u);
  EXPECT_EQ(e.file_name, u"a.png");

  // A library file: id, library name, count, bytes, file name.
  Bytes lib;
  lib.i32(6).str(u"shared_assets.dll").i32(4).u8({0x89, 'P', 'N', 'G'}).str(u"");
  LibraryFile f;
  EXPECT_EQ(Read(lib, [&](DS_IOF_Virtual& r) { r.ReadLibraryFile(f); }), lib.size());
  EXPECT_EQ(f.resource_id, 6);
  EXPECT_EQ(f.library_name, u"shared_assets.dll");
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f.data()[0], 0x89);
  // Writing back must restore the same bytes, including the empty file name, which still takes its
  // four-byte prefix.
  EXPECT_EQ(Write([&](DS_IOF_W& w) { w.WriteLibraryFile(f); }), lib.data());

  // Copies are deep.
  LibraryFile copy = f;
  // Different addresses show that the copy owns its bytes; the equality below shows that their
  // contents came along.
  EXPECT_NE(copy.data(), f.data());
  EXPECT_EQ(copy, f);
}

// Reading and writing are apart: the reader offers no writes and the writer
// no reads, so neither can be used the wrong way round.
template <class A>
concept Reads = requires(A& a, std::int32_t& v) { a.ReadInt32(v); };
template <class A>
concept Writes = requires(A& a, const std::int32_t& v) { a.WriteInt32(v); };
// These are checked while compiling, so giving either class the other's integer method stops the
// build rather than failing a test.
static_assert(Reads<DS_IOF_R<ResourceBuffer>> && !Writes<DS_IOF_R<ResourceBuffer>>);
static_assert(Writes<DS_IOF_W> && !Reads<DS_IOF_W>);

// Every read is bounded: past-the-end reads, impossible lengths and negative
// counts fail with the missing-document code at the offset of the read.
struct BadCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  // The values read are ignored; all that matters is that the call throws.
  std::function<void(DS_IOF_Virtual&)> read;
  // Where the failing value begins, not where the bytes run out.
  std::size_t offset;
};

TEST(ArchiveBounds, BadInputFailsWithTheMissingDocumentCode) {
  // A string or a block count is reported at its own start, even if the fault shows up later
  // inside it. In a compound value the offset is that of the failing part: the block without its
  // name fails at 4 + 1 = 5, where the name should start, and the library file at 4 + 4 = 8, where
  // its count lies after the id and an empty name.
  const std::vector<BadCase> cases = {
      {"int32 of 3 bytes", {1, 2, 3}, [](DS_IOF_Virtual& r) { std::int32_t v; r.ReadInt32(v); }, 0},
      {"int64 of 7 bytes", {1, 2, 3, 4, 5, 6, 7}, [](DS_IOF_Virtual& r) { std::int64_t v; r.ReadInt64(v); }, 0},
      {"point of 6 bytes", {1, 2, 3, 4, 5, 6}, [](DS_IOF_Virtual& r) { Point v; r.ReadPoint(v); }, 0},
      {"byte of nothing", {}, [](DS_IOF_Virtual& r) { std::uint8_t v; r.ReadByte(v); }, 0},
      {"float after an int32", {1, 0, 0, 0, 9},
       [](DS_IOF_Virtual& r) { std::int32_t i; r.ReadInt32(i); float f; r.ReadFloat(f); }, 4},
      {"string without its marker", {0xFF, 0xFE}, [](DS_IOF_Virtual& r) { std::u16string s; r.ReadString(s); }, 0},
      {"string shorter than its length", Bytes().u8({0xFF, 0xFE, 0xFF, 3}).u16('a'),
       [](DS_IOF_Virtual& r) { std::u16string s; r.ReadString(s); }, 0},
      {"string length escape cut short", {0xFF, 0xFE, 0xFF, 0xFF, 0x10},
       [](DS_IOF_Virtual& r) { std::u16string s; r.ReadString(s); }, 0},
      {"string of 4 billion units", Bytes().u8({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}).u32(0xFFFFFFFF).fill(16, 0x41),
       [](DS_IOF_Virtual& r) { std::u16string s; r.ReadString(s); }, 0},
      {"data block of 2 GB", Bytes().i32(0x7FFFFFFF).fill(8, 0),
       [](DS_IOF_Virtual& r) { EmbeddedFile e; r.ReadDataBlock(e); }, 0},
      {"data block of negative size", Bytes().i32(-1).str(u""),
       [](DS_IOF_Virtual& r) { EmbeddedFile e; r.ReadDataBlock(e); }, 0},
      {"data block without its name", Bytes().i32(1).u8({7}),
       [](DS_IOF_Virtual& r) { EmbeddedFile e; r.ReadDataBlock(e); }, 5},
      {"library file with a huge block", Bytes().i32(1).str(u"").i32(1000).fill(10, 0),
       [](DS_IOF_Virtual& r) { LibraryFile f; r.ReadLibraryFile(f); }, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Read(c.bytes, c.read);
      // Reached only if the read returns normally. An exception of another type is not caught
      // below and fails the whole test, leaving the later cases unrun.
      ADD_FAILURE() << "no error";
    } catch (const DocumentError& e) {
      EXPECT_EQ(e.code(), 0x8200000Bu);
      EXPECT_EQ(e.offset(), c.offset);
    }
  }
}

}  // namespace
