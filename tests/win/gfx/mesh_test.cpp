// Meshes from .x files in memory, through the steps the scene relies on:
// clone to position + normal + one texture coordinate, recomputed normals,
// optimisation, 16-bit indices and the bounding sphere.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "../../common/x_writer.h"
#include "d3d9_fixture.h"
#include "gfx/x_mesh.h"

namespace gfx::test {
namespace {

// The cube of the test fixtures (-1 to 1, 8 corners, 12 triangles).
std::string Cube() {
  std::string text;
  if (FILE* f = std::fopen(GFX_TEST_CUBE, "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

struct MeshVertex {
  float x, y, z, nx, ny, nz, u, v;
};
static_assert(sizeof(MeshVertex) == MeshData::kStride);

using MeshTest = D3D9Test;

TEST_F(MeshTest, TextMeshThroughTheLoadingSteps) {
  const std::string cube = Cube();
  ASSERT_FALSE(cube.empty()) << GFX_TEST_CUBE;
  MeshData mesh;
  ASSERT_EQ(device->LoadMeshFromMemory(cube.data(), cube.size(), &mesh), core::kOk);
  EXPECT_EQ(mesh.vertex_count, 8u);
  EXPECT_EQ(mesh.face_count, 12u);
  ASSERT_EQ(mesh.vertices.size(), 8u * 32u) << "stride 32";
  ASSERT_EQ(mesh.indices.size(), 36u);
  for (auto i : mesh.indices) EXPECT_LT(i, 8u);
  EXPECT_NEAR(mesh.center.x, 0, 1e-5f);
  EXPECT_NEAR(mesh.center.y, 0, 1e-5f);
  EXPECT_NEAR(mesh.center.z, 0, 1e-5f);
  EXPECT_NEAR(mesh.radius, std::sqrt(3.0f), 1e-4f);
  // Recomputed normals: unit length, pointing away from the centre.
  for (std::uint32_t i = 0; i < mesh.vertex_count; ++i) {
    MeshVertex v;
    std::memcpy(&v, &mesh.vertices[i * 32], 32);
    EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0f, 1e-4f) << "vertex " << i;
    EXPECT_GT(v.nx * v.x + v.ny * v.y + v.nz * v.z, 0.0f) << "vertex " << i;
    EXPECT_TRUE(v.u == 0.0f || v.u == 1.0f) << "texture coordinates carried over";
  }

  // The buffers the mesh cache makes from it draw the cube.
  Ref<IndexBuffer> ib;
  Ref<VertexBuffer> vb;
  ASSERT_EQ(device->CreateIndexBuffer(mesh.face_count * 6, Usage::WriteOnly, Format::Index16, Pool::Managed, &ib),
            core::kOk);
  ASSERT_EQ(device->CreateVertexBuffer(mesh.vertex_count * 32, Usage::WriteOnly, 0, Pool::Managed, &vb), core::kOk);
  void* p;
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), core::kOk);
  std::memcpy(p, mesh.indices.data(), mesh.face_count * 6);
  ib->Unlock();
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), core::kOk);
  std::memcpy(p, mesh.vertices.data(), mesh.vertices.size());
  vb->Unlock();
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  SetPixelCamera();
  device->SetTransform(TransformState::World, core::Scaling(16, 16, 16) * core::Translation(32, 32, 0));
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
  device->SetFVF(MeshData::kFvf);
  device->SetStreamSource(0, vb.Get(), 0, MeshData::kStride);
  device->SetIndices(ib.Get());
  ASSERT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, mesh.vertex_count, 0, mesh.face_count),
            core::kOk);
  device->SetIndices(nullptr);
  ExpectPixel(32, 32, {255, 255, 255}, 2, "cube");
  ExpectPixel(20, 32, {255, 255, 255}, 2, "cube, left part");
  ExpectPixel(5, 5, {0, 0, 0}, 2, "outside");
}

TEST_F(MeshTest, UnreadableMeshesLeaveAnEmptyRecord) {
  const std::string cut = Cube().substr(0, 200);
  const std::string cases[] = {"", "not a mesh file at all", cut};
  for (const auto& data : cases) {
    MeshData mesh;
    mesh.vertex_count = 99;
    EXPECT_NE(device->LoadMeshFromMemory(data.data(), data.size(), &mesh), core::kOk) << data.size() << " bytes";
    EXPECT_EQ(mesh.vertex_count, 0u);
    EXPECT_TRUE(mesh.vertices.empty());
  }
}

// The same meshes as text, binary and compressed files through the
// Direct3D loader and through the portable reader of the other devices: the
// two agree on every vertex (split by its normals, with its recomputed
// normal and texture coordinate), the faces and the bounding sphere.
TEST_F(MeshTest, DirectXAndThePortableReaderAgree) {
  XMeshSource smooth = Pyramid();
  smooth.normals.clear();
  smooth.normal_faces.clear();
  // One pyramid, placed by its frame. (Files of several meshes are not
  // compared: Wine's loader gives them an adjacency that the steps after it
  // refuse.)
  XMeshSource placed = Pyramid();
  placed.place = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 3, 0, 0, 1};
  const std::pair<std::string, std::vector<XMeshSource>> meshes[] = {
      {"pyramid with face normals", {Pyramid()}},
      {"pyramid without normals", {smooth}},
      {"cube with its own vertices on each side", {SplitCube()}},
      {"triangles that touch at a point", {TouchingTriangles()}},
      {"pyramid placed by its frame", {placed}}};
  for (const auto& [name, source] : meshes) {
    const Bytes text = ToBytes(XText(source)), binary = XBinary(source);
    const std::pair<std::string, Bytes> forms[] = {{"text", text},
                                                   {"binary", binary},
                                                   {"compressed text", XCompress(text)},
                                                   {"compressed binary", XCompress(binary)},
                                                   {"compressed binary, small blocks", XCompress(binary, 64)}};
    for (const auto& [form, file] : forms) {
      const std::string what = name + ", " + form;
      MeshData loaded, read;
      ASSERT_EQ(device->LoadMeshFromMemory(file.data(), file.size(), &loaded), core::kOk) << what;
      ASSERT_TRUE(ReadXMesh(file.data(), file.size(), &read)) << what;
      EXPECT_EQ(loaded.vertex_count, read.vertex_count) << what;
      EXPECT_EQ(loaded.face_count, read.face_count) << what;
      EXPECT_NEAR(loaded.center.x, read.center.x, 1e-5f) << what;
      EXPECT_NEAR(loaded.center.y, read.center.y, 1e-5f) << what;
      EXPECT_NEAR(loaded.center.z, read.center.z, 1e-5f) << what;
      EXPECT_NEAR(loaded.radius, read.radius, 1e-5f) << what;
      EXPECT_EQ(loaded.indices, read.indices) << what;
      for (std::uint32_t i = 0; i < std::min(loaded.vertex_count, read.vertex_count); ++i) {
        MeshVertex a, b;
        std::memcpy(&a, &loaded.vertices[i * 32], 32);
        std::memcpy(&b, &read.vertices[i * 32], 32);
        const float da[8] = {a.x, a.y, a.z, a.nx, a.ny, a.nz, a.u, a.v}, db[8] = {b.x, b.y, b.z, b.nx, b.ny, b.nz, b.u, b.v};
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(da[k], db[k], 1e-4f) << what << ", vertex " << i << ", float " << k;
      }
    }
  }
}

}  // namespace
}  // namespace gfx::test
