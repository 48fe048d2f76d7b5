// The .x mesh reader: one mesh written in every form reads back as the same
// mesh data; malformed and hostile files are refused without a crash.
#include "gfx/x_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <array>
#include <string>
#include <utility>

#include "../../common/x_writer.h"

namespace gfx::test {
namespace {

// Fields must stand in the order a vertex has in MeshData::vertices, because VertexAt fills the
// struct by a raw byte copy.
struct Vertex {
  float x, y, z, nx, ny, nz, u, v;
};

// Works on a copy, so the mesh is left alone. The offset counts elements of the vertices array,
// not bytes, and i must be below vertex_count because nothing checks it here.
Vertex VertexAt(const MeshData& mesh, std::size_t i) {
  Vertex v;
  std::memcpy(&v, &mesh.vertices[i * MeshData::kStride], sizeof v);
  return v;
}

bool Read(const Bytes& file, MeshData* mesh) { return ReadXMesh(file.data(), file.size(), mesh); }

// Floats are compared exactly, without a tolerance: every form carries the same values, so even
// coordinates stored in 64 bits must narrow back to the same floats. EXPECT instead of ASSERT lets
// one run report all the differences of a form.
void ExpectSameMesh(const MeshData& a, const MeshData& b, const std::string& form) {
  EXPECT_EQ(a.vertex_count, b.vertex_count) << form;
  EXPECT_EQ(a.face_count, b.face_count) << form;
  EXPECT_EQ(a.vertices, b.vertices) << form;
  EXPECT_EQ(a.indices, b.indices) << form;
  EXPECT_EQ(a.center.x, b.center.x) << form;
  EXPECT_EQ(a.center.y, b.center.y) << form;
  EXPECT_EQ(a.center.z, b.center.z) << form;
  EXPECT_EQ(a.radius, b.radius) << form;
}

TEST(XMesh, EveryFormGivesTheSameMesh) {
  const XMeshSource pyramid = Pyramid();
  // The plain text form is the reference, and the binary one is built once because the compressed
  // forms wrap the same bytes. Small blocks make the reader join several pieces, and blocks that
  // refer back can only be inflated with the output of earlier blocks at hand.
  const Bytes text = ToBytes(XText(pyramid));
  const Bytes binary = XBinary(pyramid, 32);
  const std::pair<std::string, Bytes> forms[] = {
      {"binary, 32-bit floats", binary},
      {"binary, 64-bit floats", XBinary(pyramid, 64)},
      {"compressed text", XCompress(text)},
      {"compressed binary", XCompress(binary)},
      {"compressed binary, small blocks", XCompress(binary, 100)},
      {"compressed binary, blocks referring back", XCompress(binary, 100, true)},
  };
  MeshData expected;
  ASSERT_TRUE(Read(text, &expected));
  for (const auto& [form, file] : forms) {
    MeshData mesh;
    ASSERT_TRUE(Read(file, &mesh)) << form;
    ExpectSameMesh(mesh, expected, form);
  }
}

TEST(XMesh, CornersWithDifferentNormalsBecomeVerticesOfTheirOwn) {
  const XMeshSource source = Pyramid();
  MeshData mesh;
  ASSERT_TRUE(Read(XBinary(source), &mesh));
  // 4 base corners on 3 faces each, the apex on 4 faces, and the vertex no
  // face uses.
  EXPECT_EQ(mesh.vertex_count, 17u);
  // Four triangular sides, plus the square base that is split into two triangles, make 6 faces and
  // so 18 indices.
  EXPECT_EQ(mesh.face_count, 6u);
  ASSERT_EQ(mesh.vertices.size(), 17u * MeshData::kStride);
  ASSERT_EQ(mesh.indices.size(), 18u);
  // The center is the mean over all 17 vertices, so the apex counts four times. With the base at
  // height 0, the apex at 2 and the unused vertex at 0.5, that is (4 * 2 + 0.5) / 17 = 0.5, and
  // the apex is the farthest point at 2 - 0.5 = 1.5.
  EXPECT_NEAR(mesh.center.x, 0, 1e-6f);
  EXPECT_NEAR(mesh.center.y, 0.5f, 1e-6f);
  EXPECT_NEAR(mesh.center.z, 0, 1e-6f);
  EXPECT_NEAR(mesh.radius, 1.5f, 1e-6f);
  // The file's vertices come first, in order; every copy keeps its vertex's
  // position and texture coordinate.
  for (std::size_t i = 0; i < mesh.vertex_count; ++i) {
    const Vertex v = VertexAt(mesh, i);
    // Finds the source vertex by its exact position. This needs the positions in the source to be
    // distinct, or a later vertex would match an earlier one and fail the check of j against i.
    std::size_t j = 0;
    while (j < source.positions.size() && source.positions[j] != std::array<float, 3>{v.x, v.y, v.z}) ++j;
    // Must be an ASSERT: with no match j equals the size, and the texture coordinate lookup below
    // would read past the end.
    ASSERT_LT(j, source.positions.size()) << "vertex " << i;
    if (i < source.positions.size()) {
      EXPECT_EQ(j, i);
    }
    EXPECT_EQ(source.uv[j], (std::array<float, 2>{v.u, v.v})) << "vertex " << i;
  }
  // The copies are still one point of the surface: their normals are those
  // of the same pyramid without normals, whose vertices are not split.
  XMeshSource smooth = source;
  // Both lists go together, since the normals' face list refers to the normals. The reader then
  // has to work out the normals from the faces alone.
  smooth.normals.clear();
  smooth.normal_faces.clear();
  MeshData unsplit;
  ASSERT_TRUE(Read(XBinary(smooth), &unsplit));
  // Each of the 17 vertices is compared with the one at the same position among the 6 unsplit
  // ones. The file's normals thus decide where vertices are split, but the normals that come out
  // are the smooth ones. A small tolerance allows for rounding.
  for (std::size_t i = 0; i < mesh.vertex_count; ++i) {
    const Vertex v = VertexAt(mesh, i);
    for (std::size_t j = 0; j < unsplit.vertex_count; ++j) {
      const Vertex w = VertexAt(unsplit, j);
      if (v.x != w.x || v.y != w.y || v.z != w.z) continue;
      EXPECT_NEAR(v.nx, w.nx, 1e-6f) << "vertex " << i;
      EXPECT_NEAR(v.ny, w.ny, 1e-6f) << "vertex " << i;
      EXPECT_NEAR(v.nz, w.nz, 1e-6f) << "vertex " << i;
    }
  }
  // Index 5 is the apex in the source and stays so, as copies are added behind the file's own
  // vertices. The sideways parts of its four side normals cancel out, which leaves a normal
  // pointing straight up.
  const Vertex apex = VertexAt(mesh, 5);
  EXPECT_NEAR(apex.ny, 1.0f, 1e-6f);
}

TEST(XMesh, NormalsAreSharedAcrossEdgesNotAcrossTouchingParts) {
  // Each side of the cube has its own vertices, yet every corner's normal
  // points along the diagonal, as with shared vertices.
  MeshData cube;
  ASSERT_TRUE(Read(ToBytes(XText(SplitCube())), &cube));
  // Six sides with four vertices each give 24, so nothing was merged, and two triangles per side
  // give 12 faces.
  ASSERT_EQ(cube.vertex_count, 24u);
  EXPECT_EQ(cube.face_count, 12u);
  // The corners lie at plus or minus 1 on each axis, at a distance of sqrt(3) from the middle.
  // Scaling a position by d therefore gives the unit normal along its diagonal: (1, 1, 1) becomes
  // about (0.577, 0.577, 0.577).
  const float d = 1 / std::sqrt(3.0f);
  for (std::size_t i = 0; i < cube.vertex_count; ++i) {
    const Vertex v = VertexAt(cube, i);
    EXPECT_NEAR(v.nx, v.x * d, 1e-5f) << "vertex " << i;
    EXPECT_NEAR(v.ny, v.y * d, 1e-5f) << "vertex " << i;
    EXPECT_NEAR(v.nz, v.z * d, 1e-5f) << "vertex " << i;
  }
  // Triangles that only touch keep their own normals at the common point.
  MeshData touching;
  ASSERT_TRUE(Read(XBinary(TouchingTriangles()), &touching));
  // Vertices 0 and 3 are the common point as seen from each triangle. If normals were joined by
  // position alone, both would get one blended direction. The expected normals lie along the axes,
  // so they can be compared exactly.
  const Vertex a = VertexAt(touching, 0), b = VertexAt(touching, 3);
  EXPECT_EQ((std::array<float, 3>{a.nx, a.ny, a.nz}), (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ((std::array<float, 3>{b.nx, b.ny, b.nz}), (std::array<float, 3>{-1, 0, 0}));
}

TEST(XMesh, WithoutNormalsCornersShareTheirVertex) {
  XMeshSource pyramid = Pyramid();
  pyramid.normals.clear();
  pyramid.normal_faces.clear();
  MeshData mesh;
  ASSERT_TRUE(Read(XBinary(pyramid), &mesh));
  EXPECT_EQ(mesh.vertex_count, 6u);
  EXPECT_EQ(mesh.face_count, 6u);
  // The base polygon 0, 1, 3, 4 is cut as a fan from its first corner into 0, 1, 3 and 0, 3, 4.
  // Vertex 2 is in no face, yet it stays in the vertex data, so the file's numbering holds without
  // any remapping.
  EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0, 1, 3, 0, 3, 4, 0, 5, 1, 1, 5, 3, 3, 5, 4, 4, 5, 0}));
  // Here the apex counts once: (2 + 0.5) / 6 is about 0.417, and the radius is the rest of the way
  // up to the apex at height 2, about 1.583. The unused vertex takes part in the mean.
  EXPECT_NEAR(mesh.center.y, 2.5f / 6, 1e-6f);
  EXPECT_NEAR(mesh.radius, 2 - 2.5f / 6, 1e-6f);
}

TEST(XMesh, AFrameWithoutAMeshIsPassedOver) {
  const std::string text =
      "xof 0303txt 0032\nFrame Camera {\n FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n}\n"
      "Frame Body {\n Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n}\n";
  MeshData mesh;
  ASSERT_TRUE(ReadXMesh(text.data(), text.size(), &mesh));
  // Three vertices can only come from the second frame, so the reader has to skip the first one
  // whole, matrix included, and go on searching at the top level.
  EXPECT_EQ(mesh.vertex_count, 3u);
}

TEST(XMesh, EveryMeshIsJoinedInThePlaceItsFramesGiveIt) {
  const std::string text =
      "xof 0303txt 0032\n"
      "Frame Moved {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 2,0,0,1;; }\n"
      " Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n}\n"
      "Frame Scaled {\n FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }\n"
      " Frame Raised {\n  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; }\n"
      "  Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n }\n}\n"
      "Mesh Empty { 0;; 0;; }\n"
      "Mesh { 3; 0;0;5;, 1;0;5;, 0;1;5;; 1; 3;0,1,2;; }\n";
  MeshData mesh;
  ASSERT_TRUE(ReadXMesh(text.data(), text.size(), &mesh));
  ASSERT_EQ(mesh.vertex_count, 9u);
  EXPECT_EQ(mesh.face_count, 3u);
  // Each mesh counts its indices from 0 in the file, so they are shifted by the number of vertices
  // joined before it: the second mesh's 0, 1, 2 become 3, 4, 5. The empty mesh shifts nothing and
  // does not make the file fail.
  EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // Moved by (2, 0, 0); raised by 1 in its frame, then scaled by 2 in the
  // outer one; at the top level as it stands.
  const std::array<float, 3> want[9] = {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}, {0, 2, 0}, {2, 2, 0},
                                        {0, 4, 0}, {0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
  // The order of the frames shows in vertex 4: (1, 0, 0) is raised to (1, 1, 0) and then doubled
  // to (2, 2, 0). Scaling first would give (2, 1, 0). The offset of a matrix stands in its last
  // row.
  for (std::size_t i = 0; i < 9; ++i) {
    const Vertex v = VertexAt(mesh, i);
    EXPECT_EQ((std::array<float, 3>{v.x, v.y, v.z}), want[i]) << "vertex " << i;
  }
}

// Binary files made token by token for the cases the writer does not make.
Bytes Tokens(int float_bits, const std::function<void(xfile::TokenWriter&)>& body) {
  xfile::TokenWriter w(float_bits);
  const std::string head = float_bits == 64 ? "xof 0303bin 0064" : "xof 0303bin 0032";
  // The header replaces whatever the writer holds, so it must go in before the body adds tokens.
  // Its last digits have to agree with the float size given to the writer.
  w.bytes().assign(head.begin(), head.end());
  body(w);
  return w.bytes();
}

// A mesh of three vertices with the face list given and, if given, one
// normal with the normals' face list.
Bytes Triangle(const std::vector<std::uint32_t>& faces, const std::vector<std::uint32_t>& normal_faces = {}) {
  // A face list is the number of faces, then for each face its corner count and indices: {1, 3, 0,
  // 1, 2} is one triangle. The normals' list has the same shape, and with a single normal only
  // index 0 is valid in it.
  return Tokens(32, [&](auto& w) {
    w.Name("Mesh");
    w.Open();
    w.Integers({3});
    w.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.Integers(faces);
    if (!normal_faces.empty()) {
      w.Name("MeshNormals");
      w.Open();
      w.Integers({1});
      w.Floats({0, 0, 1});
      w.Integers(normal_faces);
      w.Close();
    }
    w.Close();
  });
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

// Takes the file by value, so each case damages its own copy. An offset past the end throws
// instead of writing outside the data.
Bytes WithBlock(Bytes compressed, std::size_t offset, std::uint8_t value) {
  compressed.at(offset) = value;
  return compressed;
}

TEST(XMesh, MalformedFilesAreRefused) {
  const Bytes pyramid = XBinary(Pyramid());
  const Bytes packed = XCompress(pyramid);
  // A run of zeros compresses about a thousandfold: a good mesh followed by
  // far more inflated data than its size allows.
  Bytes padded = pyramid;
  // Adds 64 blocks of 32 KiB, 2 MiB of zeros in all.
  padded.resize(pyramid.size() + 64 * 32768, 0);
  const Bytes bomb = XCompress(padded);
  Bytes lying_bomb = bomb;  // declares a small size, then delivers more
  // The size field at offset 16 counts the whole inflated file with its 16-byte header, so this
  // declares the header and a single full block.
  const std::uint32_t small = 16 + 32768;
  std::memcpy(&lying_bomb[16], &small, 4);
  Bytes huge_declared = packed;
  // Just below the 32-bit limit: adding only 16 to it in 32 bits wraps round to zero.
  const std::uint32_t huge = 0xFFFFFFF0u;
  std::memcpy(&huge_declared[16], &huge, 4);
  Bytes short_declared = packed;  // the blocks give more than declared
  const std::uint32_t one_less = static_cast<std::uint32_t>(pyramid.size() - 1);
  std::memcpy(&short_declared[16], &one_less, 4);
  Bytes long_declared = packed;  // the blocks give less than declared
  const std::uint32_t one_more = static_cast<std::uint32_t>(pyramid.size() + 1);
  std::memcpy(&long_declared[16], &one_more, 4);
  // The floats are written last and nothing is closed after them, so the final eight bytes are one
  // double that can be overwritten in place.
  Bytes nan64 = Tokens(64, [](auto& w) {
    w.Name("Mesh");
    w.Open();
    w.Integers({3});
    w.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
  });
  const double nan = std::nan("");
  std::memcpy(&nan64[nan64.size() - 8], &nan, 8);  // the last coordinate

  // In a compressed file the first block starts at offset 20: two bytes of inflated size, two of
  // compressed size, the signature at 24 and the deflate data at 26. Offset 21 is thus the high
  // byte of the inflated size, and 0x90 there means at least 36,864 bytes, above the 32,768
  // allowed.
  const std::pair<std::string, Bytes> cases[] = {
      {"empty", {}},
      {"header only", ToBytes("xof 0303bin 0032")},
      {"unknown format", ToBytes("xof 0303abc 0032" + std::string(64, '\0'))},
      {"binary without a float size", ToBytes("xof 0303bin 0016" + std::string(64, '\0'))},
      {"text under a binary header", ToBytes("xof 0303bin 0032" + XText(Pyramid()).substr(16))},
      {"cut in half", Bytes(pyramid.begin(), pyramid.begin() + pyramid.size() / 2)},
      {"cut inside a token code", Tokens(32, [](auto& w) { w.Name("Mesh"); w.Open(); w.bytes().push_back(6); })},
      {"name longer than the file", Tokens(32, [](auto& w) { w.Code(1); w.Dword(1000); w.Name("Mesh"); })},
      {"list count past the end",
       Tokens(32, [](auto& w) { w.Name("Mesh"); w.Open(); w.Integers({3}); w.Code(7); w.Dword(0x40000000); })},
      {"unknown token code", Tokens(32, [](auto& w) { w.Name("Mesh"); w.Open(); w.Code(99); })},
      {"floats where integers belong", Tokens(32, [](auto& w) { w.Name("Mesh"); w.Open(); w.Floats({3, 0, 0}); })},
      {"index past the vertex count", Triangle({1, 3, 0, 1, 3})},
      {"vertex count beyond the data", Tokens(32, [](auto& w) { w.Name("Mesh"); w.Open(); w.Integers({1000}); })},
      {"leftover face data", Triangle({1, 3, 0, 1, 2, 7})},
      {"normals for fewer faces", Triangle({1, 3, 0, 1, 2}, {0})},
      {"normal index past the normals", Triangle({1, 3, 0, 1, 2}, {1, 3, 0, 0, 1})},
      {"not a number in 64-bit floats", nan64},
      {"no mesh", Tokens(32, [](auto& w) { w.Name("Header"); w.Open(); w.Integers({1, 0, 1}); w.Close(); })},
      {"unclosed frame without a mesh", Tokens(32, [](auto& w) { w.Name("Frame"); w.Open(); })},
      {"unclosed frame after a mesh", ToBytes("xof 0303txt 0032 Frame { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; "
                                              "3;0,1,2;; }")},
      {"stray closing brace", ToBytes("xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }")},
      {"bytes that make no token after a mesh", [] {
         // The mesh is complete and valid, so this is refused only if the reader goes on to the
         // end of the file after finding a mesh. The two bytes form the unknown token code 99.
         Bytes b = Triangle({1, 3, 0, 1, 2});
         b.push_back(99);
         b.push_back(0);
         return b;
       }()},
      {"more triangles than a mesh may have", [] {
         // 17,000 polygons of 64 sides: over a million triangles from
         // about 4 MB.
         std::vector<std::uint32_t> faces{17000};
         // A polygon of 64 sides gives 62 triangles, so the total is 1,054,000. Taking k modulo 3
         // keeps every index within the three vertices, which leaves the number of triangles as
         // the reason to refuse.
         for (int f = 0; f < 17000; ++f) {
           faces.push_back(64);
           for (std::uint32_t k = 0; k < 64; ++k) faces.push_back(k % 3);
         }
         return Triangle(faces);
       }()},
      {"frames nested too deep", ToBytes("xof 0303txt 0032 " + Repeat("Frame { ", 100) +
                                         "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }" + Repeat(" }", 100))},
      {"frame placing points at infinity",
       ToBytes("xof 0303txt 0032 Frame { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,0;; } "
               "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }")},
      {"compressed, cut", Bytes(packed.begin(), packed.end() - 10)},
      {"compressed, block without its signature", WithBlock(packed, 24, 'X')},
      {"compressed, corrupt deflate data", WithBlock(packed, 26, 0xFF)},
      {"compressed, block larger than 32 KiB", WithBlock(packed, 21, 0x90)},
      {"compressed, size past the limits", huge_declared},
      {"compressed, blocks past the declared size", short_declared},
      {"compressed, blocks short of the declared size", long_declared},
      {"compressed, a thousandfold", bomb},
      {"compressed, a thousandfold under a small declared size", lying_bomb},
  };
  for (const auto& [name, file] : cases) {
    MeshData mesh;
    // A value no failed read may leave behind: finding 0 afterwards proves that the reader cleared
    // the result and did not just return early.
    mesh.vertex_count = 7;
    EXPECT_FALSE(Read(file, &mesh)) << name;
    EXPECT_EQ(mesh.vertex_count, 0u) << name;
    EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty()) << name;
  }
  // The triangle the cases above break is itself fine.
  MeshData mesh;
  // Differs from the refused case only in the last normal index, 0 in place of 1, which shows that
  // the cases fail for their own defect and not for a fault of the helper.
  EXPECT_TRUE(Read(Triangle({1, 3, 0, 1, 2}, {1, 3, 0, 0, 0}), &mesh));
  EXPECT_EQ(mesh.face_count, 1u);
}

}  // namespace
}  // namespace gfx::test
