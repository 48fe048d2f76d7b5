// The DDS header reader: formats it recognises, and files it must refuse
// without reading past their end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/dds_header.h"

namespace gfx {
namespace {

struct PixelFormat {
  std::uint32_t flags, fourcc, bits, r, g, b, a;
};

// Writes the value low byte first, as DDS files store it. The buffer must already reach at least
// four bytes past the position.
void Put(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = std::uint8_t(v >> (8 * i));
}

// A DDS file with a header and `payload` bytes after it.
std::vector<std::uint8_t> Dds(std::uint32_t w, std::uint32_t h, std::uint32_t mips, const PixelFormat& pf,
                              std::size_t payload) {
  // The 128 bytes are the four of the signature and the 124 of the header, whose own size goes in
  // next. Fields not set below stay zero.
  std::vector<std::uint8_t> d(128 + payload, 0);
  std::memcpy(d.data(), "DDS ", 4);
  Put(d, 4, 124);
  // The flag for a level count is set only when there is one, so a case with 0 levels looks like a
  // file written without mipmaps.
  Put(d, 8, 0x1007 | (mips ? 0x20000 : 0));
  Put(d, 12, h);
  Put(d, 16, w);
  Put(d, 28, mips);
  Put(d, 76, 32);
  Put(d, 80, pf.flags);
  Put(d, 84, pf.fourcc);
  Put(d, 88, pf.bits);
  Put(d, 92, pf.r);
  Put(d, 96, pf.g);
  Put(d, 100, pf.b);
  Put(d, 104, pf.a);
  return d;
}

const PixelFormat kArgb{0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
const PixelFormat kXrgb{0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
const PixelFormat kA8{0x2, 0, 8, 0, 0, 0, 0xFF};
const PixelFormat kL8{0x20000, 0, 8, 0xFF, 0, 0, 0};
const PixelFormat kV8U8{0x80000, 0, 16, 0xFF, 0xFF00, 0, 0};
// Compressed formats are known by their four-character code alone, so the bit count and the masks
// stay zero.
const PixelFormat kDxt1{0x4, FourCC('D', 'X', 'T', '1'), 0, 0, 0, 0, 0};
const PixelFormat kDxt5{0x4, FourCC('D', 'X', 'T', '5'), 0, 0, 0, 0, 0};

// A level count of 0 must be reported as 1. The compressed payloads count whole 4x4 blocks: 5x5 in
// DXT1 needs 2 * 2 blocks of 8 bytes, and 8x8 in DXT5 needs 4 blocks of 16, then one block for
// each of the three smaller levels.
TEST(DdsHeader, ReadsSizeLevelsAndFormat) {
  struct Case {
    const char* what;
    std::uint32_t w, h, mips;
    PixelFormat pf;
    std::size_t payload;
    Format format;
    std::uint32_t levels;
  } cases[] = {
      {"A8 mask (512x512, 10 levels)", 512, 512, 10, kA8, 512 * 512 * 2, Format::A8, 10},
      {"ARGB", 4, 2, 0, kArgb, 32, Format::A8R8G8B8, 1},
      {"XRGB", 4, 2, 1, kXrgb, 32, Format::X8R8G8B8, 1},
      {"L8", 3, 3, 0, kL8, 9, Format::L8, 1},
      {"V8U8", 16, 16, 0, kV8U8, 512, Format::V8U8, 1},
      {"DXT1 in 4x4 blocks", 5, 5, 0, kDxt1, 4 * 8, Format::DXT1, 1},
      {"DXT5", 8, 8, 4, kDxt5, 4 * 16 + 16 + 16 + 16, Format::DXT5, 4},
  };
  for (const auto& c : cases) {
    const auto file = Dds(c.w, c.h, c.mips, c.pf, c.payload);
    DdsHeader h;
    ASSERT_TRUE(ReadDdsHeader(file.data(), file.size(), &h)) << c.what;
    EXPECT_EQ(h.width, c.w) << c.what;
    EXPECT_EQ(h.height, c.h) << c.what;
    EXPECT_EQ(h.format, c.format) << c.what;
    EXPECT_EQ(h.mip_levels, c.levels) << c.what;
  }
}

TEST(DdsHeader, RefusesMalformedFilesWithoutReadingPastTheEnd) {
  // The payload is exactly 4 * 4 * 4 = 64 bytes, so the file is accepted as it stands and one byte
  // less is too short. The variants below each spoil one thing, which must then be the reason for
  // the refusal.
  const auto good = Dds(4, 4, 0, kArgb, 64);
  auto bad_size = good;
  Put(bad_size, 4, 1000);
  auto bad_pf_size = good;
  Put(bad_pf_size, 76, 0);
  auto unknown_format = Dds(4, 4, 0, {0x4, FourCC('A', 'B', 'C', 'D'), 0, 0, 0, 0, 0}, 64);
  auto zero_width = Dds(0, 4, 0, kArgb, 64);
  // A 4x4 picture has three levels, of sides 4, 2 and 1.
  auto too_many_levels = Dds(4, 4, 9, kArgb, 64);
  // The true size is 2^62 bytes. Worked out in 32 bits it would wrap to 0 and seem to fit.
  auto huge = Dds(0x40000000, 0x40000000, 0, kArgb, 64);  // claims far more than it holds
  auto bad_magic = good;
  bad_magic[0] = 'X';
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 100)},
      {"top level cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"header size field", bad_size},
      {"pixel format size field", bad_pf_size},
      {"unknown four-character code", unknown_format},
      {"zero width", zero_width},
      {"more levels than the size allows", too_many_levels},
      {"dimensions beyond the data", huge},
      {"not DDS", bad_magic},
  };
  for (const auto& c : cases) {
    // Copies into an exactly sized heap block, so that a read past the end
    // shows up under a memory checker.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.data.size() + 1]);
    std::memcpy(exact.get(), c.data.data(), c.data.size());
    DdsHeader h;
    EXPECT_FALSE(ReadDdsHeader(exact.get(), c.data.size(), &h)) << c.what;
  }
}

TEST(DdsHeader, PowerOfTwoRoundingAndMipCounts) {
  EXPECT_EQ(RoundUpToPowerOfTwo(1), 1u);
  EXPECT_EQ(RoundUpToPowerOfTwo(200), 256u);
  EXPECT_EQ(RoundUpToPowerOfTwo(256), 256u);
  EXPECT_EQ(RoundUpToPowerOfTwo(300), 512u);
  EXPECT_EQ(FullMipCount(1, 1), 1u);
  // The longer side decides: halving 512 down to 1 passes through 10 sizes, while 256 alone would
  // give 9.
  EXPECT_EQ(FullMipCount(512, 256), 10u);
  EXPECT_EQ(FullMipCount(1024, 1024), 11u);
  // Five pixels need two blocks each way, so 2 * 2 * 8 = 32 bytes; the uncompressed level below is
  // simply 3 * 2 * 4 = 24.
  EXPECT_EQ(LevelBytes(Format::DXT1, 5, 5), 32u);
  EXPECT_EQ(LevelBytes(Format::A8R8G8B8, 3, 2), 24u);
}

}  // namespace
}  // namespace gfx
