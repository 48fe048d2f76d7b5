// Brush masks in scenetool pack: a picture becomes the 512 x 512 A8 texture
// with its full mip chain, filed in the GUID table under the brush's key.

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "gfx/dds_header.h"
#include "mask_pack.h"
#include "scene_json.h"

namespace {

using scenetool::Json;
using Bytes = std::vector<std::uint8_t>;

// A PNG of w x h pixels with `components` channels (1 grey, 3 colour,
// 4 colour and alpha), each pixel's channels from texel(x, y, channel).
Bytes Png(int w, int h, int components, const std::function<std::uint8_t(int, int, int)>& texel) {
  Bytes pixels(std::size_t(w) * h * components);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c) pixels[(std::size_t(y) * w + x) * components + c] = texel(x, y, c);
  Bytes out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<Bytes*>(ctx);
        o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, w, h, components, pixels.data(), w * components);
  return out;
}

// The texel (x, y) of a level of the mask's mip chain.
std::uint8_t Texel(const Bytes& dds, int level, int x, int y) {
  std::size_t offset = 128;
  std::size_t side = 512;
  for (int l = 0; l < level; ++l, side /= 2) offset += side * side;
  return dds.at(offset + std::size_t(y) * side + x);
}

TEST(MaskPack, AlphaBecomesAFullMipChainOf512Square) {
  // Wider than tall, opaque on the left half; its colour does not count.
  const Bytes png = Png(1024, 256, 4, [](int x, int, int c) -> std::uint8_t { return c == 3 ? (x < 512 ? 255 : 0) : 0; });
  const Bytes dds = scenetool::MaskDds(png);
  gfx::DdsHeader header;
  ASSERT_TRUE(gfx::ReadDdsHeader(dds.data(), dds.size(), &header));
  EXPECT_EQ(header.format, gfx::Format::A8);
  EXPECT_EQ(header.width, 512u);
  EXPECT_EQ(header.height, 512u);
  EXPECT_EQ(header.mip_levels, 10u);
  std::size_t texels = 0;
  for (std::size_t side = 512; side >= 1; side /= 2) texels += side * side;
  EXPECT_EQ(dds.size(), 128 + texels);
  for (int y : {0, 200, 511}) {
    EXPECT_EQ(Texel(dds, 0, 0, y), 255);
    EXPECT_EQ(Texel(dds, 0, 255, y), 255);
    EXPECT_EQ(Texel(dds, 0, 256, y), 0);
    EXPECT_EQ(Texel(dds, 0, 511, y), 0);
  }
  // Each level averages the one above: half covered all the way down.
  EXPECT_EQ(Texel(dds, 1, 127, 5), 255);
  EXPECT_EQ(Texel(dds, 1, 128, 5), 0);
  EXPECT_EQ(Texel(dds, 8, 0, 1), 255);
  EXPECT_EQ(Texel(dds, 8, 1, 1), 0);
  EXPECT_EQ(Texel(dds, 9, 0, 0), 128);
}

TEST(MaskPack, WithoutAlphaTheGreyLevelIsTheCoverage) {
  const struct {
    const char* what;
    int components;
    std::uint8_t value;
    std::uint8_t want;
  } cases[] = {
      {"grey", 1, 200, 200},
      {"white colour", 3, 255, 255},
      {"grey colour", 3, 100, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Smaller than the mask: interpolated up.
    const Bytes dds = scenetool::MaskDds(Png(40, 30, c.components, [&](int, int, int) { return c.value; }));
    for (int level : {0, 4, 9}) {
      EXPECT_EQ(Texel(dds, level, 0, 0), c.want) << level;
      const int last = (512 >> level) - 1;
      EXPECT_EQ(Texel(dds, level, last, last), c.want) << level;
    }
  }
  // Pure red counts with its grey level.
  const Bytes red = scenetool::MaskDds(Png(8, 8, 3, [](int, int, int ch) -> std::uint8_t { return ch == 0 ? 255 : 0; }));
  EXPECT_EQ(Texel(red, 0, 100, 100), 76);
}

TEST(MaskPack, DataThatIsNoPictureIsRefused) {
  EXPECT_THROW(scenetool::MaskDds(Bytes{}), std::runtime_error);
  EXPECT_THROW(scenetool::MaskDds(Bytes{0x89, 'P', 'N', 'G', 1, 2, 3}), std::runtime_error);
  EXPECT_THROW(scenetool::MaskDds(Bytes(100, 0x41)), std::runtime_error);
}

TEST(LakeBumpPack, HeightsBecomeSignedSlopesOf256Square) {
  // Height rising to the right in steps (grey 0 .. 240 over 16 columns),
  // the same on every row: the fall to the right is negative and equal
  // everywhere but at the wrap, the fall downwards nothing.
  const Bytes png = Png(16, 16, 1, [](int x, int, int) -> std::uint8_t { return std::uint8_t(x * 16); });
  const Bytes dds = scenetool::BumpDds(png);
  gfx::DdsHeader header;
  ASSERT_TRUE(gfx::ReadDdsHeader(dds.data(), dds.size(), &header));
  EXPECT_EQ(header.format, gfx::Format::V8U8);
  EXPECT_EQ(header.width, 256u);
  EXPECT_EQ(header.height, 256u);
  ASSERT_EQ(dds.size(), 128u + 256 * 256 * 2);
  auto du = [&](int x, int y) { return static_cast<std::int8_t>(dds[128 + 2 * (std::size_t(y) * 256 + x)]); };
  auto dv = [&](int x, int y) { return static_cast<std::int8_t>(dds[128 + 2 * (std::size_t(y) * 256 + x) + 1]); };
  EXPECT_EQ(du(255, 7), 127) << "the wrap from the highest column to the lowest is the steepest fall";
  EXPECT_LT(du(100, 7), 0);
  EXPECT_EQ(du(100, 7), du(100, 200));
  EXPECT_EQ(dv(100, 7), 0);
  // A flat picture gives no slope at all; data that is no picture is refused.
  const Bytes flat = scenetool::BumpDds(Png(8, 8, 3, [](int, int, int) -> std::uint8_t { return 90; }));
  for (std::size_t i = 128; i < flat.size(); ++i) ASSERT_EQ(flat[i], 0) << i;
  EXPECT_THROW(scenetool::BumpDds(Bytes(100, 0x41)), std::runtime_error);
}

class MaskManifest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("mask_pack_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    const Bytes png = Png(16, 16, 1, [](int x, int, int) -> std::uint8_t { return x < 8 ? 255 : 0; });
    std::ofstream(dir_ / "pond.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    mask_dds_ = scenetool::MaskDds(png);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A slide list with one brush, its mask key at the DS_FX_Constructor level.
  static Json Manifest(const Json& guid_files) {
    Json brush = {{"class", "DS_LightFX"},
                  {"version", 1},
                  {"amount", 40},
                  {"mask", "pond.png"},
                  {"base",
                   {{"class", "DS_FX_Constructor"},
                    {"version", 1},
                    {"maskId", "{9D8B6C95-CF81-4F5F-8914-7EB55BED6FBA}"},
                    {"maskFlag", 3}}}};
    return {{"root", {{"slides", {{{"constructors", {brush}}}}}}},
            {"resources", {{"class", "DS_DocResManager"}, {"GuidFiles", guid_files}}}};
  }

  std::filesystem::path dir_;
  Bytes mask_dds_;
};

TEST_F(MaskManifest, TheMaskJoinsTheGuidTableUnderTheBrushsKey) {
  const Json other = {{"guid", "{00000000-0000-0000-0000-000000000001}"}, {"name", "x"}, {"flag", 1}};
  // The same GUID in lower case: replaced.
  const Json stale = {{"guid", "{9d8b6c95-cf81-4f5f-8914-7eb55bed6fba}"}, {"name", "old"}, {"flag", 1}};
  const Json out = scenetool::WithPackedMasks(Manifest({other, stale}), dir_);
  const Json& table = out["resources"]["GuidFiles"];
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0], other);
  const Json& entry = table[1];
  EXPECT_EQ(entry["guid"], "{9D8B6C95-CF81-4F5F-8914-7EB55BED6FBA}");
  EXPECT_EQ(entry["name"], "pond.png");
  EXPECT_EQ(entry["flag"], 3);
  EXPECT_EQ(entry["file"]["file_name"], "pond.dds");
  EXPECT_EQ(scenetool::Base64Decode(entry["file"]["base64"].get<std::string>()), mask_dds_);
  // A manifest without masks is returned as it is.
  Json plain = Manifest(Json::array());
  plain["root"]["slides"][0]["constructors"][0].erase("mask");
  EXPECT_EQ(scenetool::WithPackedMasks(plain, dir_), plain);
}

TEST_F(MaskManifest, ALakesHeightMapJoinsTheGuidTableUnderItsKey) {
  Json manifest = Manifest(Json::array());
  manifest["root"]["slides"][0]["layer"] = {{"class", "FakeLake2D"},
                                            {"version", 2},
                                            {"heightMap", "pond.png"},
                                            {"lakeId", "{11111111-2222-3333-4444-555555555555}"},
                                            {"lakeFlag", 1}};
  const Json out = scenetool::WithPackedLakeBumps(manifest, dir_);
  const Json& table = out["resources"]["GuidFiles"];
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0]["guid"], "{11111111-2222-3333-4444-555555555555}");
  std::ifstream in(dir_ / "pond.png", std::ios::binary);
  const Bytes png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(scenetool::Base64Decode(table[0]["file"]["base64"].get<std::string>()), scenetool::BumpDds(png));
  manifest["root"]["slides"][0]["layer"].erase("lakeId");
  EXPECT_THROW(scenetool::WithPackedLakeBumps(manifest, dir_), std::runtime_error);
}

TEST_F(MaskManifest, AMaskWithoutKeyOrPictureIsAnError) {
  Json no_key = Manifest(Json::array());
  no_key["root"]["slides"][0]["constructors"][0]["base"].erase("maskId");
  EXPECT_THROW(scenetool::WithPackedMasks(no_key, dir_), std::runtime_error);
  Json missing = Manifest(Json::array());
  missing["root"]["slides"][0]["constructors"][0]["mask"] = "gone.png";
  EXPECT_THROW(scenetool::WithPackedMasks(missing, dir_), std::runtime_error);
  Json not_text = Manifest(Json::array());
  not_text["root"]["slides"][0]["constructors"][0]["mask"] = 5;
  EXPECT_THROW(scenetool::WithPackedMasks(not_text, dir_), std::runtime_error);
}

}  // namespace
