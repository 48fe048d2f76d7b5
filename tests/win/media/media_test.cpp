// The resource manager and texture cache on the real Direct3D 9 and D3DX9,
// with real resource libraries: media_test_assets.dll (pictures 6 and 62, a
// cube mesh 68, an effect 91, and start-up code that leaves a marker file)
// and a copy of shared_assets.dll, both next to this program.

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "d3d9_fixture.h"
#include "document/resource_manager.h"
#include "core/scene_context.h"
#include "platform/win32/win32_module_resources.h"

namespace gfx::test {
namespace {

// Checks how pictures, meshes and effects named by a document become Direct3D objects, whether the
// bytes come from an embedded copy, a resource library or the program itself. Tests go through the
// manager's getters or its texture cache. Embedded files are placed in the manager's raw tables
// first, and CreateMedia then turns them into media. Expected sizes and colours depend on the
// contents of the two libraries, so a change to their resources means a change here. The fixture
// gives each test a new manager, so counts of cached objects start from nothing.
constexpr const char16_t* kAssets = u"media_test_assets.dll";

std::uint32_t Green(int, int, int, int) { return 0xFF00FF00; }
std::uint32_t Yellow(int, int, int, int) { return 0xFFFFFF00; }

// Release returns the count left after it, so the pair reads the count without changing it. The
// caller must hold a reference of its own, which keeps the Release from destroying the object.
std::uint32_t RefCount(Object* object) {
  object->AddRef();
  return object->Release();
}

// An empty copy leaves the library as the only source of bytes, and an empty library name leaves
// the copy as the only one. The cases below combine the two to choose the path taken.
LibraryFile MakeFile(const std::u16string& library, std::int32_t id, const std::vector<std::uint8_t>& copy,
                     const std::u16string& file_name = {}) {
  LibraryFile file;
  file.library_name = library;
  file.resource_id = id;
  file.file_name = file_name;
  file.SetData(copy);
  return file;
}

class MediaTest : public D3D9Test {
 protected:
  // The order matters: the base class makes the device, and the scene context then stores plain
  // pointers to the device, the manager and the modules, so all of them must exist before it.
  void SetUp() override {
    D3D9Test::SetUp();
    manager_ = std::make_unique<DS_DocResManager>();
    scene_.emplace(core::SceneContext{.device = device.Get(), .resources = manager_.get(), .modules = &modules_});
  }
  // Takes things down in reverse: first the context that points at the manager, then the manager
  // with the media it holds, and the device last, since textures and buffers belong to it.
  void TearDown() override {
    scene_.reset();
    manager_.reset();
    D3D9Test::TearDown();
  }

  // Draws texture over the whole target, as it is.
  void DrawTexture(Texture* texture) {
    // The corners run bottom left, top left, bottom right, top right, as a strip of two triangles
    // needs. The positions are already in pixels, so no camera or world transform affects them.
    const TexVertexRhw v[4] = {{0, kSize, 0, 1, 0xFFFFFFFF, 0, 1},
                               {0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                               {kSize, kSize, 0, 1, 0xFFFFFFFF, 1, 1},
                               {kSize, 0, 0, 1, 0xFFFFFFFF, 1, 0}};
    constexpr std::uint32_t fvf = Fvf::XYZRHW | Fvf::Diffuse | Fvf::Tex1;
    auto vb = Quad(v, sizeof(TexVertexRhw), fvf);
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    // SelectArg1 passes the texture colour through alone, so a pixel read back is the picture's
    // own colour whatever the vertex colour is.
    device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
    device->SetFVF(fvf);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertexRhw));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    // A bound texture is kept referenced by the device. Unbinding it keeps this draw from
    // prolonging the texture's life or adding to later counts.
    device->SetTexture(0, nullptr);
  }

  platform::Win32ModuleResources modules_;
  std::unique_ptr<DS_DocResManager> manager_;
  std::optional<core::ScopedSceneContext> scene_;
};

// The reported width and height are the picture's, while the texture's sides are rounded up to
// powers of two: 300 x 200 lies in 512 x 256, and 40 x 10 in 64 x 16. The aspect is height over
// width, so 200 / 300 gives 0.6667. With neither library nor copy there is no texture, but the
// size still reads 800 x 600.
TEST_F(MediaTest, TextureRequestsFollowTheirOrigin) {
  TextureCache& cache = manager_->Textures();
  struct Case {
    const char* what;
    LibraryFile file;
    std::uint32_t width, height;
    float aspect;
    bool texture;
    std::uint32_t texture_width, texture_height;
  } cases[] = {
      {"embedded 300 x 200 PNG", MakeFile(u"", 0, MakePng(300, 200, Green), u"C:\\art\\a.png"), 300, 200, 0.6667f,
       true, 512, 256},
      {"library picture", MakeFile(kAssets, 6, {}), 300, 200, 0.6667f, true, 512, 256},
      {"library without the id: the copy", MakeFile(kAssets, 7, MakePng(40, 10, Yellow)), 40, 10, 0.25f, true, 64,
       16},
      {"library missing, empty copy", MakeFile(u"absent_pack.dll", 6, {}), 800, 600, 0.75f, false, 0, 0},
      {"library missing, copy", MakeFile(u"absent_pack.dll", 7, MakePng(20, 20, Yellow)), 20, 20, 1.0f, true, 32, 32},
  };
  for (const Case& c : cases) {
    const TextureRef ref = cache.TextureForLibraryFile(c.file);
    EXPECT_EQ(bool(ref.texture), c.texture) << c.what;
    EXPECT_EQ(ref.width, c.width) << c.what;
    EXPECT_EQ(ref.height, c.height) << c.what;
    EXPECT_NEAR(ref.aspect, c.aspect, 1e-4) << c.what;
    // The case without a texture has only its reported size to check; going on would dereference
    // null.
    if (!ref.texture) continue;
    SurfaceDesc desc;
    ASSERT_EQ(ref.texture->GetLevelDesc(0, &desc), core::kOk) << c.what;
    EXPECT_EQ(desc.width, c.texture_width) << c.what;
    EXPECT_EQ(desc.height, c.texture_height) << c.what;
    EXPECT_EQ(desc.pool, Pool::Managed) << c.what;
    EXPECT_EQ(ref.texture->LevelCount(), 1u) << c.what;
  }
}

TEST_F(MediaTest, TheSameLibraryFileTwiceIsTheSameTextureWithOneMoreReference) {
  const LibraryFile file = MakeFile(kAssets, 62, {});
  const TextureRef first = manager_->Textures().TextureForLibraryFile(file);
  ASSERT_TRUE(first.texture);
  // Taken while only the first request is held, so that the second must raise it by exactly one.
  const std::uint32_t count = RefCount(first.texture.Get());
  const TextureRef second = manager_->Textures().TextureForLibraryFile(file);
  EXPECT_EQ(second.texture, first.texture);
  EXPECT_EQ(RefCount(first.texture.Get()), count + 1);
  DrawTexture(first.texture.Get());
  ExpectPixel(32, 32, {255, 0, 0}, 4, "resource 62 is red");
}

// Unlike the library pictures above, which have a single level, this one has its full chain: 32,
// 16, 8, 4, 2, 1 makes six levels. The table is counted before the absent picture 3 is asked for,
// so the count covers the successful load alone.
TEST_F(MediaTest, TheProgramsOwnPictureLoadsOnceWithAFullMipChain) {
  const Ref<Texture> first = manager_->Textures().GetProgramTexture(2);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->LevelCount(), 6u);  // 32 x 32 down to 1 x 1
  EXPECT_EQ(manager_->Textures().GetProgramTexture(2), first);
  EXPECT_EQ(manager_->Textures().ProgramTextures.size(), 1u);
  EXPECT_FALSE(manager_->Textures().GetProgramTexture(3));
}

TEST_F(MediaTest, AnEffectFromALibraryIsCreatedOnceAndHandedOutWithAReferenceEachTime) {
  const DS_HLSLEffectFile link(ResourceKey(kAssets, 91));
  const Ref<Effect> first = manager_->GetEffect(link);
  ASSERT_TRUE(first);
  const std::uint32_t count = RefCount(first.Get());
  // The reference returned here is a temporary, released at the end of the statement. Only the one
  // kept in the next line adds to the count.
  EXPECT_EQ(manager_->GetEffect(link), first);
  const Ref<Effect> second = manager_->GetEffect(link);
  EXPECT_EQ(RefCount(first.Get()), count + 1);
  // The effects are still held here, so the manager goes through a device loss and reset with a
  // live effect.
  manager_->OnLostDevice();
  manager_->OnResetDevice();
  // The saver's own library carries the flame layer's heat distortion.
  EXPECT_TRUE(manager_->GetEffect(DS_HLSLEffectFile(ResourceKey(u"shared_assets.dll", 63))));
  // Resource 62 exists but is a picture, so the lookup finds bytes that do not compile to an
  // effect, and the result is null.
  EXPECT_FALSE(manager_->GetEffect(DS_HLSLEffectFile(ResourceKey(kAssets, 62))));
}

// The library the saver ships carries the scene classes' default pictures:
// the layer's picture, and the sprite families' shapes, whose alpha gives
// their form (opaque inside, clear at the corners).
TEST_F(MediaTest, TheSaversLibraryCarriesTheDefaultPictures) {
  struct Case {
    const char* what;
    std::int64_t id;
    std::uint32_t width, height;
    bool shaped;
    std::uint32_t insideX, insideY;
  } cases[] = {
      {"layer's picture", 5, 1024, 768, false, 0, 0},
      {"shaft of light", 26, 128, 512, true, 64, 128},
      {"mote of dust", 27, 64, 64, true, 32, 32},
      {"rain streak", 28, 16, 128, true, 8, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ImageSet& set = manager_->GetImageSet(DS_ImageFileLink(ResourceKey(u"shared_assets.dll", c.id)));
    ASSERT_EQ(set.textures.size(), 1u);
    Texture* texture = set.textures[0].texture.Get();
    ASSERT_TRUE(texture);
    EXPECT_EQ(set.width, c.width);
    EXPECT_EQ(set.height, c.height);
    // The layer's picture fills its whole area, so it has no shape in its alpha to look for.
    if (!c.shaped) continue;
    SurfaceDesc desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), core::kOk);
    // The alpha reader below takes the top byte of a 32-bit pixel, which holds alpha only in this
    // format.
    ASSERT_EQ(desc.format, Format::A8R8G8B8);
    LockedRect r;
    ASSERT_EQ(texture->LockRect(0, &r, 0), core::kOk);
    const auto alpha = [&](std::uint32_t x, std::uint32_t y) {
      // The pitch is in bytes and can exceed four times the width, so the row is found in bytes
      // before x counts whole pixels.
      return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(r.bits) + y * r.pitch)[x] >> 24;
    };
    // These checks are EXPECTs because they carry on after a failure, so the unlock below is still
    // reached.
    EXPECT_GT(alpha(c.insideX, c.insideY), 128u);
    EXPECT_LT(alpha(0, 0), 16u);
    EXPECT_LT(alpha(c.width - 1, c.height - 1), 16u);
    texture->UnlockRect(0);
  }
}

// The number of files under a key decides the kind of set: two give an animation with its
// durations, one gives a still, whose duration of 2.0 is dropped. The animated frames are 8 and 16
// wide and the set reports 16, so its width is not simply the first frame's.
TEST_F(MediaTest, LoadingTurnsEntriesIntoStillAndAnimatedSets) {
  const ResourceKey animated(u"C:\\art\\anim.png", 1), still(u"C:\\art\\still.png", 2);
  manager_->RawImages[animated] = {MakeFile(u"", 0, MakePng(8, 8, Green), u"a.png"),
                                   MakeFile(u"", 0, MakePng(16, 8, Yellow), u"b.png")};
  manager_->RawImages[still] = {MakeFile(u"", 0, MakePng(8, 8, Green), u"s.png")};
  manager_->FrameDurations[animated] = {0.5f, 1.5f};
  manager_->FrameDurations[still] = {2.0f};
  manager_->CreateMedia();
  const ImageSet& a = manager_->GetImageSet(DS_ImageFileLink(animated));
  ASSERT_EQ(a.textures.size(), 2u);
  EXPECT_TRUE(a.textures[0].texture && a.textures[1].texture);
  EXPECT_EQ(a.frame_durations, (std::vector<float>{0.5f, 1.5f}));
  EXPECT_EQ(a.width, 16u);
  const ImageSet& s = manager_->GetImageSet(DS_ImageFileLink(still));
  EXPECT_EQ(s.textures.size(), 1u);
  EXPECT_TRUE(s.frame_durations.empty());
  // Loading empties the raw table, so the encoded files are not kept there beside their textures.
  EXPECT_TRUE(manager_->RawImages.empty());
}

TEST_F(MediaTest, ImageLinksReachLibrariesOnlyByALibraryName) {
  // The upper-case name shows that the library ending is recognised whatever its case.
  const ImageSet& upper = manager_->GetImageSet(DS_ImageFileLink(ResourceKey(u"MEDIA_TEST_ASSETS.DLL", 62)));
  ASSERT_EQ(upper.textures.size(), 1u);
  ASSERT_TRUE(upper.textures[0].texture);
  EXPECT_EQ(upper.width, 64u);
  EXPECT_EQ(upper.height, 16u);

  // Nothing was embedded under this key and its name is a picture path, so the set stays empty and
  // no library is tried.
  const ImageSet& path = manager_->GetImageSet(DS_ImageFileLink(ResourceKey(u"C:\\art\\not_embedded.png", 9)));
  EXPECT_TRUE(path.textures.empty());
  EXPECT_EQ(manager_->Textures().Libraries.size(), 1u) << "only the .DLL link opened a library";
}

TEST_F(MediaTest, ADocumentWithoutItsLibraryStillShowsEveryEmbeddedCopy) {
  // The link and the raw entry share this key, which is how the embedded copy is found although
  // the library cannot be opened.
  const ResourceKey key(u"absent_pack.dll", 27);
  manager_->RawImages[key] = {MakeFile(u"absent_pack.dll", 27, MakePng(30, 30, Yellow))};
  manager_->CreateMedia();
  const ImageSet& set = manager_->GetImageSet(DS_ImageFileLink(key));
  ASSERT_EQ(set.textures.size(), 1u);
  ASSERT_TRUE(set.textures[0].texture);
  DrawTexture(set.textures[0].texture.Get());
  ExpectPixel(32, 32, {255, 255, 0}, 4, "the embedded yellow copy");
}

TEST_F(MediaTest, AMeshFromALibraryDraws) {
  const MeshRecord& mesh = manager_->GetMesh(DS_MeshFile(ResourceKey(kAssets, 68)), 32);
  ASSERT_EQ(mesh.vertex_count, 8u);
  EXPECT_EQ(mesh.face_count, 12u);
  // A cube with corners at plus or minus 1 has them at sqrt(1 + 1 + 1) from its centre.
  EXPECT_NEAR(mesh.radius, std::sqrt(3.0f), 1e-4f);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  SetPixelCamera();
  // Scaling comes first, then the move: the cube's sides go from -1..1 to -16..16 and then to
  // 16..48. Pixel 32, 32 is therefore inside and 4, 4 outside.
  device->SetTransform(TransformState::World, core::Scaling(16, 16, 16) * core::Translation(32, 32, 0));
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
  device->SetFVF(MeshData::kFvf);
  // The stride must equal the 32 bytes a vertex asked for in GetMesh, or the vertices would be
  // read from the wrong offsets.
  device->SetStreamSource(0, mesh.vertices.Get(), 0, 32);
  device->SetIndices(mesh.indices.Get());
  ASSERT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, mesh.vertex_count, 0, mesh.face_count),
            core::kOk);
  device->SetIndices(nullptr);
  ExpectPixel(32, 32, {255, 255, 255}, 2, "cube");
  ExpectPixel(4, 4, {0, 0, 0}, 2, "outside");
}

// Everything a document can make of bytes that are no picture, mesh or
// effect stays silent.
TEST_F(MediaTest, BytesOfTheWrongKindGiveEmptyResults) {
  // The bytes begin with the signature of an .x file but have no valid header after it, so a look
  // at the first four bytes is not enough to reject them.
  const std::vector<std::uint8_t> junk = {'x', 'o', 'f', ' ', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_FALSE(TextureFromMemory(junk).texture);
  EXPECT_EQ(MeshFromMemory(junk, 32).vertex_count, 0u);
  EXPECT_EQ(manager_->GetMesh(DS_MeshFile(ResourceKey(kAssets, 62)), 32).vertex_count, 0u);
  const ResourceKey key(u"C:\\art\\junk.x", 3);
  // One junk entry is asked for both as an effect and as a mesh, so both readers meet the same
  // bytes.
  manager_->RawModels[key] = {MakeFile(u"", 0, junk, u"junk.x")};
  manager_->CreateMedia();
  EXPECT_FALSE(manager_->GetEffect(DS_HLSLEffectFile(key)));
  EXPECT_EQ(manager_->GetMesh(DS_MeshFile(key), 32).vertex_count, 0u);
}

// A library named by a document is opened for its resources only: its
// start-up code never runs, and only a bare file name in the program's own
// folder is opened.
TEST_F(MediaTest, ALibraryNamedByADocumentRunsNoCode) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring marker = std::wstring(temp) + L"glimmer_media_marker.txt";
  // A marker left by an earlier run would look like start-up code that ran.
  DeleteFileW(marker.c_str());
  // The library reads this variable as it is attached to the process, so it must be set before
  // anything opens the library.
  ASSERT_TRUE(SetEnvironmentVariableW(L"GLIMMER_MARKER_FILE", marker.c_str()));

  // The right vertex count and width prove that the library really was opened; without them a
  // missing marker would mean nothing.
  EXPECT_EQ(manager_->GetMesh(DS_MeshFile(ResourceKey(kAssets, 68)), 32).vertex_count, 8u);
  EXPECT_EQ(manager_->GetImageSet(DS_ImageFileLink(ResourceKey(kAssets, 62))).width, 64u);
  EXPECT_EQ(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "the library's start-up code ran";

  for (const char16_t* name : {u"..\\media\\media_test_assets.dll", u".\\media_test_assets.dll",
                               u"Z:media_test_assets.dll"}) {
    // The last name has a drive but no backslash, so a search for folder separators alone would
    // let it through.
    EXPECT_EQ(modules_.OpenLibrary(name), nullptr);
  }

  // The marker does appear when the library is loaded to run.
  HMODULE loaded = LoadLibraryW(L"media_test_assets.dll");
  // This is the control for the check above: it shows that the marker mechanism works, so its
  // earlier absence came from how the library was opened.
  ASSERT_NE(loaded, nullptr);
  FreeLibrary(loaded);
  EXPECT_NE(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(marker.c_str());
}

}  // namespace
}  // namespace gfx::test
