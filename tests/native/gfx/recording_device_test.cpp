// The recording device: its log says what was drawn and in which state, and
// its objects behave as the scene code expects of a device.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "../../common/x_writer.h"
#include "gfx/recording/recording_device.h"

namespace gfx {
namespace {

using Lines = std::vector<std::string>;

// Drives the recording device through the calls scene code makes and checks three things: the text
// of its log, the values it keeps, and the calls it refuses. Objects are numbered by kind in the
// log, such as vb1 or tex6, so the expected lines depend on how many were created before. Input
// files are made in memory or read from fixtures. EncodeImage fills a picture with one grey value
// and encodes it in the format named by kind; a kind it does not know gives an empty vector.
std::vector<std::uint8_t> EncodeImage(const char* kind, int w, int h, int comp) {
  // The width is widened before the multiplication, so the product is computed in size_t. With
  // four components the alpha is 0x80 too.
  std::vector<std::uint8_t> pixels(std::size_t(w) * h * comp, 0x80);
  std::vector<std::uint8_t> out;
  // The writer may deliver a file in several pieces, so the sink appends. It captures nothing,
  // which lets it convert to the C callback, and finds the vector through ctx.
  auto sink = [](void* ctx, void* data, int size) {
    auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
    o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  // Only the PNG writer takes the length of a row in bytes: 300 pixels of 3 components are 900.
  if (!std::strcmp(kind, "png")) stbi_write_png_to_func(sink, &out, w, h, comp, pixels.data(), w * comp);
  if (!std::strcmp(kind, "bmp")) stbi_write_bmp_to_func(sink, &out, w, h, comp, pixels.data());
  if (!std::strcmp(kind, "tga")) stbi_write_tga_to_func(sink, &out, w, h, comp, pixels.data());
  if (!std::strcmp(kind, "jpg")) stbi_write_jpg_to_func(sink, &out, w, h, comp, pixels.data(), 90);
  return out;
}

TEST(RecordingDevice, LogsADrawWithItsStatesInOrder) {
  auto dev = MakeRef<RecordingDevice>();
  Ref<VertexBuffer> vb;
  // A vertex is four floats of position and a four-byte colour, 20 bytes, so four of them make the
  // 80 in the log.
  ASSERT_EQ(dev->CreateVertexBuffer(4 * 20, Usage::WriteOnly, Fvf::XYZRHW | Fvf::Diffuse, Pool::Managed, &vb),
            core::kOk);
  dev->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  dev->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
  dev->SetRenderState(RenderState::AlphaBlendEnable, kTrue);
  dev->SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::InvSrcAlpha));
  dev->SetFVF(Fvf::XYZRHW | Fvf::Diffuse);
  dev->SetStreamSource(0, vb.Get(), 0, 20);
  dev->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
  // Set after the draw, so the log must show it below the DrawPrimitive line; a log that gathered
  // states per draw would fail.
  dev->SetSamplerState(1, SamplerState::AddressU, static_cast<std::uint32_t>(TextureAddress::Mirror));
  dev->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);

  // The whole log is compared, so a missing, extra or reordered line fails, as does a flag or enum
  // value printed as a number instead of its name.
  EXPECT_EQ(dev->Log(), (Lines{
                            "CreateVertexBuffer(80, WriteOnly, XYZRHW|DIFFUSE, Managed) -> vb1",
                            "SetTextureStageState(0, ColorArg1, Diffuse)",
                            "SetTextureStageState(0, ColorOp, SelectArg1)",
                            "SetRenderState(AlphaBlendEnable, TRUE)",
                            "SetRenderState(DestBlend, InvSrcAlpha)",
                            "SetFVF(XYZRHW|DIFFUSE)",
                            "SetStreamSource(0, vb1, 0, 20)",
                            "DrawPrimitive(TriangleStrip, 0, 2)",
                            "SetSamplerState(1, AddressU, Mirror)",
                            "Clear(Target|ZBuffer, 0xFF000000, 1, 0)",
                        }));
  // The log prints the name SelectArg1 while the query gives the stored number, 2.
  EXPECT_EQ(dev->StageStateValue(0, TextureStageState::ColorOp), 2u);
  EXPECT_EQ(dev->RenderStateValue(RenderState::AlphaBlendEnable), kTrue);
  EXPECT_EQ(dev->CurrentFvf(), Fvf::XYZRHW | Fvf::Diffuse);
}

TEST(RecordingDevice, BuffersKeepWrittenBytesAndRefuseLocksOutsideThem) {
  auto dev = MakeRef<RecordingDevice>();
  Ref<IndexBuffer> ib;
  ASSERT_EQ(dev->CreateIndexBuffer(12, Usage::WriteOnly, Format::Index16, Pool::Managed, &ib), core::kOk);
  void* p = nullptr;
  // A size of 0 locks the whole buffer, which is why all 12 bytes of indices may be written
  // through p.
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), core::kOk);
  const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(p, indices, sizeof indices);
  ASSERT_EQ(ib->Unlock(), core::kOk);

  // Byte 4 is where the third 16-bit index starts, so the four bytes locked hold indices 2 and 3
  // of the list, both of value 2.
  ASSERT_EQ(ib->Lock(4, 4, &p, LockFlags::ReadOnly), core::kOk);
  std::uint16_t back[2];
  std::memcpy(back, p, 4);
  EXPECT_EQ(back[0], 2);
  EXPECT_EQ(back[1], 2);
  EXPECT_NE(ib->Lock(0, 4, &p, 0), core::kOk) << "already locked";
  // Without this unlock the calls below would be refused for the open lock, and their range checks
  // would go untested.
  ib->Unlock();

  // The offset 8 lies inside the 12 bytes, but 8 + 8 is 16, so the end of the range has to be
  // checked as well as its start.
  EXPECT_NE(ib->Lock(8, 8, &p, 0), core::kOk) << "past the end";
  // A refused lock leaves null in p, not the address from the earlier lock, which would no longer
  // be valid to use.
  EXPECT_EQ(p, nullptr);
  // The size 0 adds nothing to the range, so here the offset alone has to be found past the end.
  EXPECT_NE(ib->Lock(13, 0, &p, 0), core::kOk) << "offset past the end";
  EXPECT_EQ(ib->Length(), 12u);

  Ref<VertexBuffer> vb;
  EXPECT_NE(dev->CreateVertexBuffer(64, Usage::Dynamic, 0, Pool::Managed, &vb), core::kOk)
      << "dynamic buffers live in the default pool";
  EXPECT_FALSE(vb);
  // A colour format is no index format. ib still holds the first buffer when the call is made, and
  // the check after it shows that a failed creation empties the reference.
  EXPECT_NE(dev->CreateIndexBuffer(12, 0, Format::A8R8G8B8, Pool::Managed, &ib), core::kOk);
  EXPECT_FALSE(ib);
}

TEST(RecordingDevice, TexturesFromImageFilesKnowTheSourceSizeAndRoundUp) {
  struct Case {
    const char* kind;
    int w, h, comp;
    std::uint32_t tex_w, tex_h;
    Format format;
    ImageFileFormat file_format;
  } cases[] = {
      {"png", 300, 200, 3, 512, 256, Format::X8R8G8B8, ImageFileFormat::Png},
      {"png", 64, 64, 4, 64, 64, Format::A8R8G8B8, ImageFileFormat::Png},
      {"bmp", 5, 3, 3, 8, 4, Format::X8R8G8B8, ImageFileFormat::Bmp},
      {"tga", 17, 1, 4, 32, 1, Format::A8R8G8B8, ImageFileFormat::Tga},
      {"jpg", 640, 480, 3, 1024, 512, Format::X8R8G8B8, ImageFileFormat::Jpg},
  };
  // One device serves the five cases and the picture after them, so the last texture is the sixth,
  // tex6 in the log.
  auto dev = MakeRef<RecordingDevice>();
  TextureLoad load;
  load.mip_levels = 1;
  for (const auto& c : cases) {
    const auto file = EncodeImage(c.kind, c.w, c.h, c.comp);
    Ref<Texture> tex;
    ImageInfo info;
    ASSERT_EQ(dev->CreateTextureFromFileInMemory(file.data(), file.size(), load, &tex, &info), core::kOk) << c.kind;
    // The info describes the file, not the texture: the 300x200 picture reports 300 and 200
    // although its texture is 512x256.
    EXPECT_EQ(info.width, std::uint32_t(c.w)) << c.kind;
    EXPECT_EQ(info.height, std::uint32_t(c.h)) << c.kind;
    EXPECT_EQ(info.file_format, c.file_format) << c.kind;
    SurfaceDesc desc;
    ASSERT_EQ(tex->GetLevelDesc(0, &desc), core::kOk);
    // Each side goes up to the next power of two by itself: 300 to 512, 200 to 256, 17 to 32.
    // Sides that are one already, such as 64 and 1, stay.
    EXPECT_EQ(desc.width, c.tex_w) << c.kind;
    EXPECT_EQ(desc.height, c.tex_h) << c.kind;
    // Three components give the format without alpha, four the one with it.
    EXPECT_EQ(desc.format, c.format) << c.kind;
    EXPECT_EQ(desc.pool, Pool::Managed) << c.kind;
    EXPECT_EQ(tex->LevelCount(), 1u) << c.kind;
  }
  // 300x200 as the scene's loaders see it: 0.6667 aspect on a 512x256 texture.
  const auto png = EncodeImage("png", 300, 200, 3);
  Ref<Texture> tex;
  ImageInfo info;
  load.mip_levels = kDefault;  // full chain
  ASSERT_EQ(dev->CreateTextureFromFileInMemory(png.data(), png.size(), load, &tex, &info), core::kOk);
  // 200 / 300 is 0.6667, whereas the texture's own sides would give 256 / 512, which is 0.5; the
  // picture's shape can only be had from the info.
  EXPECT_NEAR(float(info.height) / float(info.width), 0.6667f, 1e-4f);
  // Halving the longer side from 512 down to 1 gives ten levels.
  EXPECT_EQ(tex->LevelCount(), 10u);
  // The filters were left at their defaults in load; 4294967295 is 0xFFFFFFFF printed without a
  // sign.
  EXPECT_EQ(dev->Log().back(),
            "CreateTextureFromFileInMemory(" + std::to_string(png.size()) +
                " bytes, mips default, 0, Managed, filter 4294967295, mip filter 4294967295) -> tex6 from 300x200");
}

TEST(RecordingDevice, RefusesImageDataItCannotRead) {
  auto dev = MakeRef<RecordingDevice>();
  const auto png = EncodeImage("png", 8, 8, 3);
  const std::vector<std::uint8_t> noise(64, 0x5A);
  // Ten bytes hold the eight-byte PNG signature and two more, so the kind can be recognised but no
  // size can be read.
  const std::vector<std::uint8_t> cut(png.begin(), png.begin() + 10);
  for (const auto* data : {&noise, &cut}) {
    Ref<Texture> tex;
    ImageInfo info;
    EXPECT_NE(dev->CreateTextureFromFileInMemory(data->data(), data->size(), TextureLoad{}, &tex, &info), core::kOk);
    EXPECT_FALSE(tex);
    // A refused file leaves the info at zero, so a caller cannot take a size from it.
    EXPECT_EQ(info.width, 0u);
  }
  Ref<Texture> tex;
  // No data, no size and no place for the info: the call has to fail without using either pointer.
  EXPECT_NE(dev->CreateTextureFromFileInMemory(nullptr, 0, TextureLoad{}, &tex, nullptr), core::kOk);
}

TEST(RecordingDevice, TextureLevelsKeepBytesAndRenderTargetsSwitch) {
  auto dev = MakeRef<RecordingDevice>(640, 480);
  Ref<Texture> bump;
  ASSERT_EQ(dev->CreateTexture(32, 32, 1, Usage::Dynamic, Format::V8U8, Pool::Default, &bump), core::kOk);
  LockedRect rect;
  ASSERT_EQ(bump->LockRect(0, &rect, LockFlags::Discard), core::kOk);
  // V8U8 takes two bytes per pixel, so a row of 32 is 64 bytes.
  EXPECT_EQ(rect.pitch, 64);
  // 63 + 31 * 64 is 2047, the last of the level's 2048 bytes, so the storage must cover all the
  // rows.
  static_cast<std::uint8_t*>(rect.bits)[63 + 31 * 64] = 0x7F;  // last byte of the level
  bump->UnlockRect(0);
  // The byte is read through a new lock, which shows that the level keeps its contents after the
  // unlock.
  ASSERT_EQ(bump->LockRect(0, &rect, LockFlags::ReadOnly), core::kOk);
  EXPECT_EQ(static_cast<std::uint8_t*>(rect.bits)[63 + 31 * 64], 0x7F);
  bump->UnlockRect(0);

  Ref<Texture> target;
  ASSERT_EQ(dev->CreateTexture(640, 480, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &target), core::kOk);
  EXPECT_NE(target->LockRect(0, &rect, 0), core::kOk) << "render targets in the default pool cannot be locked";
  EXPECT_NE(dev->CreateTexture(64, 64, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Managed, &target), core::kOk);
  // 16384 is wider than the device takes; the other arguments are acceptable, so the width is what
  // gets refused.
  EXPECT_NE(dev->CreateTexture(16384, 16, 1, 0, Format::A8R8G8B8, Pool::Managed, &target), core::kOk);
  // A 16x16 texture has five levels, 16, 8, 4, 2 and 1, so six is one too many.
  EXPECT_NE(dev->CreateTexture(16, 16, 6, 0, Format::A8R8G8B8, Pool::Managed, &target), core::kOk)
      << "more levels than a full chain";
  // Created again because the refused calls above used target as their output. In the log it is
  // tex3, after bump and the first target, so failed creations use up no number.
  ASSERT_EQ(dev->CreateTexture(640, 480, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &target), core::kOk);

  Ref<Surface> saved_rt, saved_ds, level0;
  // Both surfaces are kept before switching, because they are needed to put the device back on its
  // own back buffer and depth surface.
  ASSERT_EQ(dev->GetRenderTarget(0, &saved_rt), core::kOk);
  ASSERT_EQ(dev->GetDepthStencilSurface(&saved_ds), core::kOk);
  ASSERT_EQ(target->GetSurfaceLevel(0, &level0), core::kOk);
  // Emptied here so the comparison below holds only the switches and not the creations.
  dev->ClearLog();
  EXPECT_EQ(dev->SetRenderTarget(0, level0.Get()), core::kOk);
  EXPECT_EQ(dev->SetDepthStencilSurface(nullptr), core::kOk);
  // The refused call is logged too, with "-> failed" after it, and the restoring calls that follow
  // still work.
  EXPECT_NE(dev->SetRenderTarget(0, saved_ds.Get()), core::kOk) << "a depth surface is no render target";
  EXPECT_EQ(dev->SetRenderTarget(0, saved_rt.Get()), core::kOk);
  EXPECT_EQ(dev->SetDepthStencilSurface(saved_ds.Get()), core::kOk);
  EXPECT_EQ(dev->Log(), (Lines{"SetRenderTarget(0, tex3/0)", "SetDepthStencilSurface(null)",
                               "SetRenderTarget(0, depthstencil) -> failed", "SetRenderTarget(0, backbuffer)",
                               "SetDepthStencilSurface(depthstencil)"}));
  SurfaceDesc desc;
  level0->GetDesc(&desc);
  EXPECT_EQ(desc.width, 640u);
  // A surface taken from a texture level reports the usage its texture was created with.
  EXPECT_EQ(desc.usage, Usage::RenderTarget);
}

TEST(RecordingDevice, ShadersAreAssembledAndConstantsKept) {
  auto dev = MakeRef<RecordingDevice>();
  Ref<VertexShader> vs;
  Ref<PixelShader> ps;
  EXPECT_EQ(dev->CreateVertexShader("vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c4\n", &vs), core::kOk);
  EXPECT_EQ(dev->CreatePixelShader("ps_1_4\ntexld r0, t0\n", &ps), core::kOk);
  EXPECT_TRUE(vs && ps);
  Ref<PixelShader> ps11;  // ps_1_1 to ps_1_3 name texcrd "texcoord"
  EXPECT_EQ(dev->CreatePixelShader("ps_1_1\ntexcoord t0\nmov r0, t0\n", &ps11), core::kOk);
  Ref<VertexShader> bad;
  EXPECT_NE(dev->CreateVertexShader("vs_1_1\nfrobnicate r0\n", &bad), core::kOk);
  // The text is a good pixel shader, so only its version line can make the vertex shader call
  // refuse it.
  EXPECT_NE(dev->CreateVertexShader("ps_1_4\ntexld r0, t0\n", &bad), core::kOk) << "a pixel shader";
  EXPECT_FALSE(bad);

  const float c[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Two registers of four floats from c11 on: c11 takes 1 to 4 and c12 takes 5 to 8, hence the 5
  // in c12.x below.
  dev->SetVertexShaderConstantF(11, c, 2);
  // Starts at the fifth float, so pixel constant 4 becomes {5, 6, 7, 8} with 8 in w. Vertex and
  // pixel constants are separate sets.
  dev->SetPixelShaderConstantF(4, c + 4, 1);
  EXPECT_EQ(dev->VertexConstant(12).x, 5);
  EXPECT_EQ(dev->PixelConstant(4).w, 8);
  EXPECT_EQ(dev->Log().back(), "SetPixelShaderConstantF(4, {5, 6, 7, 8})");
  // An integer register is four values, so a count of 1 takes the whole array.
  const int loops[4] = {3, 0, 1, 0};
  // A boolean register is a single int, so the count of 2 below takes both values and fills
  // registers 5 and 6.
  const int branches[2] = {1, 0};
  dev->SetVertexShaderConstantI(2, loops, 1);
  EXPECT_EQ(dev->Log().back(), "SetVertexShaderConstantI(2, {3, 0, 1, 0})");
  dev->SetVertexShaderConstantB(5, branches, 2);
  EXPECT_EQ(dev->Log().back(), "SetVertexShaderConstantB(5, {1, 0})");
  EXPECT_NE(dev->SetPixelShaderConstantB(0, nullptr, 1), core::kOk);
}

TEST(RecordingDevice, EffectsAcceptAnyNames) {
  auto dev = MakeRef<RecordingDevice>();
  // The smallest well-formed effect: no parameters, techniques or objects.
  std::uint8_t data[32] = {0x01, 0x09, 0xFF, 0xFE};
  Ref<Effect> fx;
  ASSERT_EQ(dev->CreateEffect(data, sizeof data, &fx), core::kOk);
  Ref<Texture> tex;
  dev->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &tex);
  // Drops the lines for creating the effect and the texture; their numbers, effect1 and tex1,
  // still appear in the calls below.
  dev->ClearLog();
  const float scale[2] = {1.5f, 0.5f};
  EXPECT_EQ(fx->SetFloatArray("Scale", scale), core::kOk);
  EXPECT_EQ(fx->SetTexture("Mask", tex.Get()), core::kOk);
  // The data holds no technique at all, yet the name is accepted: names are recorded and not
  // looked up in the effect.
  EXPECT_EQ(fx->SetTechnique("MainFX"), core::kOk);
  std::uint32_t passes = 0;
  EXPECT_EQ(fx->Begin(&passes, 0), core::kOk);
  // One pass is reported although the data has none, so code that loops over the passes still
  // draws and its draws reach the log.
  EXPECT_EQ(passes, 1u);
  fx->BeginPass(0);
  dev->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
  fx->EndPass();
  fx->End();
  // The effect writes to the device's own log, so the draw stands between BeginPass and EndPass,
  // in the order of the calls.
  EXPECT_EQ(dev->Log(), (Lines{"effect1.SetFloatArray(\"Scale\", {1.5, 0.5})", "effect1.SetTexture(\"Mask\", tex1)",
                               "effect1.SetTechnique(\"MainFX\")", "effect1.Begin(0)", "effect1.BeginPass(0)",
                               "DrawPrimitive(TriangleStrip, 0, 2)", "effect1.EndPass()", "effect1.End()"}));
  // Names may be anything, but the data must still begin as an effect does; these bytes do not,
  // and none stays empty.
  const std::uint8_t not_effect[8] = {'M', 'Z', 0, 0, 0, 0, 0, 0};
  Ref<Effect> none;
  EXPECT_NE(dev->CreateEffect(not_effect, sizeof not_effect, &none), core::kOk);
  EXPECT_FALSE(none);
}

TEST(RecordingDevice, ObjectsOutliveTheDeviceAndKeepLogging) {
  Ref<VertexBuffer> vb;
  {
    // The block's end drops the test's only reference to the device, while the buffer lives on
    // outside it. Locking afterwards works only if the buffer does not depend on that reference to
    // keep what it uses alive.
    auto dev = MakeRef<RecordingDevice>();
    dev->CreateVertexBuffer(16, 0, Fvf::XYZ, Pool::Managed, &vb);
  }
  void* p;
  EXPECT_EQ(vb->Lock(0, 0, &p, 0), core::kOk);
  EXPECT_EQ(vb->Unlock(), core::kOk);
}

}  // namespace
}  // namespace gfx

namespace gfx {
namespace {

// A file that cannot be opened gives an empty string and no error, so callers must check for that.
// Binary mode keeps line ends as they are, so the size matches the byte count in the log.
std::string ReadFixture(const char* name) {
  std::ifstream file(std::string(GLIMMER_SOURCE_DIR) + "/tests/fixtures/gfx/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(RecordingDevice, TextMeshesGoThroughTheLoadingSteps) {
  auto dev = MakeRef<RecordingDevice>();
  const std::string cube = ReadFixture("cube.x");
  ASSERT_FALSE(cube.empty());
  MeshData mesh;
  ASSERT_EQ(dev->LoadMeshFromMemory(cube.data(), cube.size(), &mesh), core::kOk);
  EXPECT_EQ(mesh.vertex_count, 8u);
  EXPECT_EQ(mesh.face_count, 12u);
  EXPECT_EQ(mesh.vertices.size(), 8u * MeshData::kStride);
  EXPECT_EQ(mesh.indices.size(), 36u);
  // The cube's corners lie one unit from the centre along each axis, so the distance to a corner
  // is the root of 3.
  EXPECT_NEAR(mesh.radius, std::sqrt(3.0f), 1e-5f);
  EXPECT_NEAR(mesh.center.x, 0, 1e-6f);
  float v[8];
  // A vertex is read as eight floats: position in 0 to 2, normal in 3 to 5, texture coordinates in
  // 6 and 7.
  std::memcpy(v, &mesh.vertices[0], sizeof v);  // corner (-1, -1, -1), uv (0, 1)
  // The corner's normal points along the cube's diagonal; a vector with three equal parts and
  // length 1 has 1 / sqrt(3), about 0.577, in each.
  const float s = 1 / std::sqrt(3.0f);
  EXPECT_NEAR(v[3], -s, 1e-4f);
  EXPECT_NEAR(v[4], -s, 1e-4f);
  EXPECT_NEAR(v[5], -s, 1e-4f);
  EXPECT_EQ(v[6], 0.0f);
  EXPECT_EQ(v[7], 1.0f);
  EXPECT_EQ(dev->Log().back(), "LoadMeshFromMemory(" + std::to_string(cube.size()) + " bytes) -> 8 vertices, 12 faces");

  // A quad face becomes two triangles; a mesh inside a frame is found.
  const std::string quad =
      "xof 0303txt 0032\nFrame Root {\n FrameTransformMatrix { 1;0;0;0;0;1;0;0;0;0;1;0;0;0;0;1;; }\n"
      " Mesh { 4; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;; 1; 4;0,1,2,3;; }\n}\n";
  // The same record is loaded into again, so the new mesh must replace the cube's 12 faces and not
  // add to them.
  ASSERT_EQ(dev->LoadMeshFromMemory(quad.data(), quad.size(), &mesh), core::kOk);
  EXPECT_EQ(mesh.face_count, 2u);
  // The polygon is split as a fan from its first corner: 0,1,2 and then 0,2,3, which keeps the
  // winding of the quad.
  EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST(RecordingDevice, BinaryAndCompressedMeshesAreReadToo) {
  auto dev = MakeRef<RecordingDevice>();
  const test::Bytes binary = test::XBinary(test::SplitCube());
  // The same mesh is given once plain and once compressed; both must lead to the same counts, with
  // only the number of bytes in the log differing.
  for (const test::Bytes& file : {binary, test::XCompress(binary)}) {
    MeshData mesh;
    ASSERT_EQ(dev->LoadMeshFromMemory(file.data(), file.size(), &mesh), core::kOk);
    EXPECT_EQ(dev->Log().back(),
              "LoadMeshFromMemory(" + std::to_string(file.size()) + " bytes) -> 24 vertices, 12 faces");
  }
}

TEST(RecordingDevice, MalformedMeshFilesLeaveAnEmptyRecord) {
  const std::string cube = ReadFixture("cube.x");
  const std::string head = "xof 0303txt 0032\n";
  // Each text breaks one rule. The header is 16 characters, so substr(16) leaves the cube's text
  // without it. With three vertices the valid indices are 0 to 2, so 3 is one too far, and two
  // texture coordinates do not match three vertices.
  const std::string cases[] = {
      "",
      "xof 0303bin 0032" + cube.substr(16),                                  // text under a binary header
      cube.substr(0, cube.size() / 2),                                       // cut short
      head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }",             // index past the vertices
      head + "Mesh { 4000000000; 0;0;0;; 1; 3;0,0,0;; }",                    // count beyond the data
      head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 99;0,1,2;; }",            // polygon of 99 sides
      head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }",
      head + "Mesh { 3; 0;0;x;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }",             // not a number
      head + "Header { 1; 0; 1; }",                                          // no mesh
  };
  auto dev = MakeRef<RecordingDevice>();
  for (const auto& data : cases) {
    MeshData mesh;
    // A count of 7 stands in for an earlier mesh, so the check for 0 shows that a failed load
    // clears the record and does not just leave it alone.
    mesh.vertex_count = 7;
    EXPECT_NE(dev->LoadMeshFromMemory(data.data(), data.size(), &mesh), core::kOk) << data;
    EXPECT_EQ(mesh.vertex_count, 0u) << data;
    EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty()) << data;
  }
}

}  // namespace
}  // namespace gfx
