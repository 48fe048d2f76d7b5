#include "gfx/image_header.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/image_decode.h"

namespace gfx {
namespace {

std::vector<unsigned char> Fixture(const std::string& name) {
  std::ifstream in(std::string(GLIMMER_SOURCE_DIR) + "/tests/fixtures/images/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fuzzing seeds, one picture of each kind, and JPEG files whose Huffman
// tables the decoder would use past their ends: refused before any pixel is
// decoded.
TEST(ImageHeader, ReadsEveryKindAndRefusesAnOverfullJpegTable) {
  const struct {
    const char* name;
    bool read;
    std::uint32_t width, height;
    ImageFileFormat kind;
  } cases[] = {
      {"seed_rgba.png", true, 8, 8, ImageFileFormat::Png},
      {"seed.jpg", true, 12, 6, ImageFileFormat::Jpg},
      {"seed_progressive.jpg", true, 12, 6, ImageFileFormat::Jpg},
      {"seed.bmp", true, 7, 5, ImageFileFormat::Bmp},
      {"seed.tga", true, 6, 4, ImageFileFormat::Tga},
      {"seed_dxt1.dds", true, 8, 8, ImageFileFormat::Dds},
      {"jpeg_huffman_overflow.jpg", false, 0, 0, ImageFileFormat::Bmp},
      // The counts of a table read past the end of a segment too short for them.
      {"jpeg_huffman_past_segment.jpg", false, 0, 0, ImageFileFormat::Bmp},
      // An overfull table in a JPEG file that starts with fill bytes.
      {"jpeg_after_fill_bytes.jpg", false, 0, 0, ImageFileFormat::Bmp},
      // A scan that codes with an AC table and a DC table no segment defined
      // (the decoder would read its tables' memory uncleared).
      {"jpeg_scan_without_its_tables.jpg", false, 0, 0, ImageFileFormat::Bmp},
      // The same after bytes between two segments, which the decoder passes over.
      {"jpeg_scan_after_stray_bytes.jpg", false, 0, 0, ImageFileFormat::Bmp},
      // A chunk that claims 640 MB in a file of a few hundred bytes.
      {"png_chunk_past_end.png", false, 0, 0, ImageFileFormat::Bmp},
  };
  for (const auto& c : cases) {
    const std::vector<unsigned char> bytes = Fixture(c.name);
    ASSERT_FALSE(bytes.empty()) << c.name;
    ImageInfo info;
    EXPECT_EQ(ReadImageHeader(bytes.data(), bytes.size(), &info), c.read) << c.name;
    DecodedImage image;
    EXPECT_EQ(DecodeImage(bytes.data(), bytes.size(), TextureLoad{}, &image), c.read) << c.name;
    if (!c.read) continue;
    EXPECT_EQ(info.width, c.width) << c.name;
    EXPECT_EQ(info.height, c.height) << c.name;
    EXPECT_EQ(info.file_format, c.kind) << c.name;
  }
}

// The same table with its counts lowered to 256 codes in all is read.
TEST(ImageHeader, AJpegTableOfExactly256CodesIsRead) {
  std::vector<unsigned char> bytes = Fixture("seed.jpg");
  ImageInfo info;
  ASSERT_TRUE(ReadImageHeader(bytes.data(), bytes.size(), &info));
  // A table segment of its own just after the start of the image: one
  // table of 255 codes of 8 bits and one of 9 bits, and its 256 values.
  std::vector<unsigned char> table = {0xFF, 0xC4, 0x01, 0x13, 0x00};
  const unsigned char counts[16] = {0, 0, 0, 0, 0, 0, 0, 255, 1, 0, 0, 0, 0, 0, 0, 0};
  table.insert(table.end(), std::begin(counts), std::end(counts));
  table.insert(table.end(), 256, 0);
  ASSERT_EQ(table.size() - 2, std::size_t(0x113));
  std::vector<unsigned char> fits(bytes.begin(), bytes.begin() + 2);
  fits.insert(fits.end(), table.begin(), table.end());
  fits.insert(fits.end(), bytes.begin() + 2, bytes.end());
  EXPECT_TRUE(ReadImageHeader(fits.data(), fits.size(), &info));
  fits[2 + 5 + 8] = 2;  // one code more than a table holds
  EXPECT_FALSE(ReadImageHeader(fits.data(), fits.size(), &info));
}

// A PNG whose chunk is cut short by the end of the file is refused; one
// whose last check sum is missing still reads.
TEST(ImageHeader, APngChunkLongerThanTheFileIsRefused) {
  std::vector<unsigned char> bytes = Fixture("seed_rgba.png");
  ImageInfo info;
  ASSERT_TRUE(ReadImageHeader(bytes.data(), bytes.size(), &info));
  std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 4);  // IEND's check sum gone
  EXPECT_TRUE(ReadImageHeader(cut.data(), cut.size(), &info));
  std::vector<unsigned char> long_header = bytes;
  long_header[8] = 0x40;  // the header chunk claims a gigabyte
  EXPECT_FALSE(ReadImageHeader(long_header.data(), long_header.size(), &info));
}

}  // namespace
}  // namespace gfx
