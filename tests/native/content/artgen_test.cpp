// artgen: every picture is the same bytes for the same seed, differs for
// another, and decodes to its size with light and shade in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "gfx/x_mesh.h"
#include "meshes.h"
#include "picture.h"

namespace artgen {
void PrintTo(const PictureKind& kind, std::ostream* out) { *out << kind.name; }
}  // namespace artgen

namespace {

class EveryPicture : public ::testing::TestWithParam<artgen::PictureKind> {};

TEST_P(EveryPicture, IsDeterministicAndDecodesToItsSize) {
  const artgen::PictureKind& kind = GetParam();
  const auto format = kind.alpha ? artgen::FileFormat::kPng : artgen::FileFormat::kJpeg;
  const std::vector<std::uint8_t> first = artgen::Encode(artgen::Paint(kind, 3), format, 3);
  const std::vector<std::uint8_t> again = artgen::Encode(artgen::Paint(kind, 3), format, 3);
  const std::vector<std::uint8_t> other = artgen::Encode(artgen::Paint(kind, 4), format, 4);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);

  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(first.data(), static_cast<int>(first.size()), &w, &h, &channels, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, kind.width);
  EXPECT_EQ(h, kind.height);
  EXPECT_EQ(channels, kind.alpha ? 4 : 3);

  // A real picture, not a flat fill: what shows of it (colour times
  // opacity) spreads over many levels.
  double sum = 0.0, sum_sq = 0.0;
  const std::size_t count = std::size_t(w) * h;
  for (std::size_t i = 0; i < count; ++i) {
    const double v = (pixels[4 * i] + pixels[4 * i + 1] + pixels[4 * i + 2]) / 3.0 * pixels[4 * i + 3] / 255.0;
    sum += v;
    sum_sq += v * v;
  }
  stbi_image_free(pixels);
  const double mean = sum / count;
  EXPECT_GT(std::sqrt(sum_sq / count - mean * mean), 8.0) << kind.name;
}

// Painted small, a picture is still a picture of that size, not a corner
// of the large one or a flat fill.
TEST_P(EveryPicture, PaintsAtAnotherSize) {
  const artgen::PictureKind& kind = GetParam();
  const int w = kind.width / 4, h = kind.height / 4;
  const artgen::Canvas small = artgen::Paint(kind, 3, w, h);
  ASSERT_EQ(small.width, w);
  ASSERT_EQ(small.height, h);
  ASSERT_EQ(small.pixels.size(), std::size_t(w) * h);
  double sum = 0.0, sum_sq = 0.0;
  for (const artgen::Color& c : small.pixels) {
    const double v = (c.r + c.g + c.b) / 3.0 * c.a * 255.0;
    sum += v;
    sum_sq += v * v;
  }
  const double mean = sum / small.pixels.size();
  EXPECT_GT(std::sqrt(sum_sq / small.pixels.size() - mean * mean), 8.0) << kind.name;
}

// The dither varies the levels between the ends of the range; a clear
// value (a mask's or an alpha's 0) and a full one stay exact.
TEST(ArtgenEncode, DitherLeavesTheEndsOfTheRangeExact) {
  artgen::Canvas canvas(96, 32, true);
  const float values[] = {0.0f, 1.0f, 0.5f};
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) {
      const float v = values[x / 32];
      canvas.at(x, y) = {v, v, v, v};
    }
  const std::vector<std::uint8_t> png = artgen::Encode(canvas, artgen::FileFormat::kPng, 7);
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
  ASSERT_NE(pixels, nullptr);
  int levels[3][256] = {};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int ch = 0; ch < 4; ++ch) ++levels[x / 32][pixels[(y * w + x) * 4 + ch]];
  stbi_image_free(pixels);
  EXPECT_EQ(levels[0][0], 32 * 32 * 4);
  EXPECT_EQ(levels[1][255], 32 * 32 * 4);
  EXPECT_GT(levels[2][127] + levels[2][129], 0) << "the middle is dithered";
}

INSTANTIATE_TEST_SUITE_P(Artgen, EveryPicture, ::testing::ValuesIn(artgen::PictureKinds().begin(), artgen::PictureKinds().end()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// artgen's meshes read back through the portable .x reader the player uses,
// with the shape their users count on.
TEST(ArtgenMeshes, ReadBackWithTheirShape) {
  struct Case {
    const char* name;
    std::uint32_t faces;
    float minX, maxX, minZ, maxZ;
  } cases[] = {
      // The clock's disc: radius 50 in the x-z plane, so size = diameter.
      {"clock_disc", 48, -50, 50, -50, 50},
      // The wing reaches out along +x from its hinge on the z axis.
      {"wing_mesh", 2, 0, 60, -40, 40},
      // The body lies along z, its head at +z.
      {"body_mesh", 192, -5, 5, -35, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const artgen::MeshKind* kind = artgen::FindMesh(c.name);
    ASSERT_NE(kind, nullptr);
    const std::string text = artgen::XFileText(kind->make());
    gfx::MeshData mesh;
    ASSERT_TRUE(gfx::ReadXMesh(text.data(), text.size(), &mesh));
    EXPECT_EQ(mesh.face_count, c.faces);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (std::uint32_t i = 0; i < mesh.vertex_count; ++i) {
      float p[3];
      std::memcpy(p, mesh.vertices.data() + i * gfx::MeshData::kStride, sizeof p);
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    EXPECT_NEAR(lo[0], c.minX, 0.5f);
    EXPECT_NEAR(hi[0], c.maxX, 0.5f);
    EXPECT_NEAR(lo[2], c.minZ, 0.5f);
    EXPECT_NEAR(hi[2], c.maxZ, 0.5f);
  }
}
