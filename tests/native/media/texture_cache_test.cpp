// The texture cache and the loaders behind it: creation parameters, what is
// shared by origin, and the library / orphan / embedded-copy rules.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "document/deferred_pictures.h"
#include "document/texture_cache.h"
#include "gfx/image_decode.h"
#include "media_fixture.h"

namespace {

using gfx::RecordingDevice;

// The tests cover two layers. The free functions TextureFromMemory, MeshFromMemory and
// LoadProgramTexture make something new on the device of the current scene context. The methods of
// cache_ add sharing by origin and choose between library, embedded copy and disk. Texture
// identity, reference counts and the device log tell the two apart, and cache_ starts empty in
// each test.
class TextureCacheTest : public MediaTest {
 protected:
  TextureCache cache_;
};

// The texture of a 300 x 200 picture: the source size on a 512 x 256
// texture of one level in the managed pool.
void ExpectPictureOf300By200(const TextureRef& ref) {
  // In a helper that returns void, a failed ASSERT leaves just the helper, and the calling test
  // carries on.
  ASSERT_TRUE(ref.texture);
  EXPECT_EQ(ref.width, 300u);
  EXPECT_EQ(ref.height, 200u);
  // Taken from the source size, 200 / 300. The texture's own 256 / 512 would give 0.5.
  EXPECT_NEAR(ref.aspect, 0.6667f, 1e-4);
  gfx::SurfaceDesc desc;
  ASSERT_EQ(ref.texture->GetLevelDesc(0, &desc), core::kOk);
  // Each side is rounded up to a power of two on its own: 300 to 512 and 200 to 256.
  EXPECT_EQ(desc.width, 512u);
  EXPECT_EQ(desc.height, 256u);
  EXPECT_EQ(desc.pool, gfx::Pool::Managed);
  EXPECT_EQ(ref.texture->LevelCount(), 1u);
}

TEST_F(TextureCacheTest, APictureKeepsItsSourceSizeOnAPowerOfTwoTexture) {
  const ByteVector png = Png(300, 200);
  const TextureRef ref = TextureFromMemory(png);
  ExpectPictureOf300By200(ref);
  // The byte count is read from the picture, since it depends on the encoder. The name tex1 holds
  // because this is the first texture of a new device.
  EXPECT_EQ(device_->Log().back(), "CreateTextureFromFileInMemory(" + std::to_string(png.size()) +
                                       " bytes, mips 1, 0, Managed, filter 4, mip filter 1) -> tex1 from 300x200");
}

TEST_F(TextureCacheTest, PicturesMadeWhileDeferringHaveTheirSizeAtOnceAndTheirTexelsOnceFilled) {
  const ByteVector png = Png(300, 200);
  gfx::DecodedImage expected;
  // Decoded with the loader's own settings, so format and texels can be compared directly with
  // what filling produces.
  ASSERT_TRUE(gfx::DecodeImage(png.data(), png.size(), PictureLoad(), &expected));

  DeferredPictures pictures;
  TextureRef ref, none;
  {
    // Deferring lasts as long as this object, which must end before pictures does. Inside it,
    // TextureFromMemory returns a texture of the final size and leaves its texels to pictures.
    const DeferPicturesScope deferring(pictures);
    ref = TextureFromMemory(png);
    // What is no picture gives nothing, deferred or not.
    none = TextureFromMemory(ByteVector{1, 2, 3});
  }
  EXPECT_FALSE(none.texture);
  ExpectPictureOf300By200(ref);
  gfx::SurfaceDesc desc;
  ASSERT_EQ(ref.texture->GetLevelDesc(0, &desc), core::kOk);
  EXPECT_EQ(desc.format, expected.format);
  const std::string made_whole = "CreateTextureFromFileInMemory(" + std::to_string(png.size()) + " bytes";
  // No creation from the whole file is logged for the deferred picture, so the file was not loaded
  // through that device call.
  EXPECT_EQ(CountLines(device_->Log(), made_whole), 0);
  // One, not two: the three bytes that are no picture were refused at once and did not join the
  // queue.
  EXPECT_EQ(pictures.Waiting(), 1u);
  // Out of the scope pictures are made whole again.
  EXPECT_TRUE(TextureFromMemory(png).texture);
  EXPECT_EQ(CountLines(device_->Log(), made_whole), 1);

  pictures.FillAll();
  EXPECT_EQ(pictures.Waiting(), 0u);
  // Nothing is left to fill, so a further call reports 0 instead of filling the same picture
  // twice.
  EXPECT_EQ(pictures.FillDecoded(1), 0);
  gfx::LockedRect locked;
  ASSERT_EQ(ref.texture->LockRect(0, &locked, gfx::LockFlags::ReadOnly), core::kOk);
  // 512 texels of 4 bytes, 2048 in all, which is how tightly the decoder packs its rows.
  const std::size_t row = 512 * 4;
  bool same = true;
  // Compared row by row because the locked texture's pitch may be larger than 2048. A single
  // comparison of the whole block would then run into padding.
  for (std::size_t y = 0; y < 256; ++y)
    same = same && std::memcmp(static_cast<const std::uint8_t*>(locked.bits) + y * locked.pitch,
                               &expected.levels[0][y * row], row) == 0;
  ref.texture->UnlockRect(0);
  EXPECT_TRUE(same) << "the texels are the decoder's";
}

TEST_F(TextureCacheTest, BytesThatAreNoPictureGiveANullTextureOfSizeZero) {
  const ByteVector png = Png(8, 8);
  // The last input is a PNG cut after 20 bytes: 8 of signature, 8 of chunk length and type, then
  // the width. The header ends before the height.
  for (const ByteVector& bytes : {ByteVector{}, ByteVector{1, 2, 3}, ByteVector(png.begin(), png.begin() + 20)}) {
    const TextureRef ref = TextureFromMemory(bytes);
    EXPECT_FALSE(ref.texture) << bytes.size();
    EXPECT_EQ(ref.width, 0u);
    EXPECT_EQ(ref.height, 0u);
    // Zero by rule and not by division: 0 / 0 would be NaN, which compares unequal to everything.
    EXPECT_EQ(ref.aspect, 0.0f);
  }
}

TEST_F(TextureCacheTest, WithoutACurrentDeviceNothingIsMadeAndNothingBreaks) {
  // This context replaces the fixture's and names no device, so the three calls below have nothing
  // to create with and must return empty records.
  const core::ScopedSceneContext no_device({.modules = &modules_});
  EXPECT_FALSE(TextureFromMemory(Png(4, 4)).texture);
  EXPECT_EQ(MeshFromMemory(CubeMesh(), 32).vertex_count, 0u);
  EXPECT_FALSE(cache_.TextureForLibraryFile(MakeFile(u"none.dll", 3, {})).texture);
}

TEST_F(TextureCacheTest, ProgramTexturesLoadOnceWithAFullMipChain) {
  modules_.Program().Add(platform::kDdsResource, 2, Png(64, 32));
  const gfx::Ref<gfx::Texture> first = cache_.GetProgramTexture(2);
  const gfx::Ref<gfx::Texture> second = cache_.GetProgramTexture(2);
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  // The second request did not even look for the resource. The cached texture answered it.
  EXPECT_EQ(modules_.program_lookups, 1);
  EXPECT_EQ(first->LevelCount(), 7u);  // 64 x 32 down to 1 x 1
  EXPECT_NE(device_->Log().back().find("mips default, 0, Managed, filter 1, mip filter 4294967295"), std::string::npos)
      << device_->Log().back();

  // A missing resource gives null and is looked for again next time.
  EXPECT_FALSE(cache_.GetProgramTexture(3));
  EXPECT_FALSE(cache_.GetProgramTexture(3));
  // One lookup for id 2 and two for id 3. A miss is not remembered, so asking repeatedly for an
  // absent id costs a search each time.
  EXPECT_EQ(modules_.program_lookups, 3);
}

TEST_F(TextureCacheTest, ASingleLevelProgramTextureHasNoMipFilter) {
  modules_.Program().Add(platform::kDdsResource, 2, Png(64, 32));
  const auto texture = LoadProgramTexture(2, false);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->LevelCount(), 1u);
  EXPECT_NE(device_->Log().back().find("mips 1, 0, Managed, filter 1, mip filter 1)"), std::string::npos);
  EXPECT_FALSE(LoadProgramTexture(0, false));
  // 70000 does not fit in 16 bits. Cut down to that width it would become 4464 and could name an
  // unrelated resource.
  EXPECT_FALSE(LoadProgramTexture(70000, false));
}

// Where a library file's picture comes from: the library's own resource
// wins, then the copy embedded in the document, then a null 800 x 600.
TEST_F(TextureCacheTest, LibraryFilesFollowLibraryThenCopyThenNull) {
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kDdsResource, 6, Png(40, 20));
  // Aspect is height over width, so 30 x 60 gives 2. With no copy to fall back on, a library that
  // opens but lacks the id gives 0 x 0, while one that cannot be opened gives 800 x 600. The last
  // row counts as the second kind although a library of that base name is registered, because a
  // name with a path is not accepted.
  struct Case {
    const char* what;
    LibraryFile file;
    std::uint32_t width, height;
    float aspect;
    bool texture;
  } cases[] = {
      {"library has the id", MakeFile(u"shared_assets.dll", 6, Png(10, 10)), 40, 20, 0.5f, true},
      {"library lacks the id", MakeFile(u"shared_assets.dll", 7, Png(30, 60)), 30, 60, 2.0f, true},
      {"library lacks the id, no copy", MakeFile(u"shared_assets.dll", 8, {}), 0, 0, 0.0f, false},
      {"library missing, copy", MakeFile(u"addon_pack.dll", 6, Png(16, 12)), 16, 12, 0.75f, true},
      {"library missing, no copy", MakeFile(u"addon_pack.dll", 9, {}), 800, 600, 0.75f, false},
      {"library named by a path", MakeFile(u"..\\shared_assets.dll", 6, {}), 800, 600, 0.75f, false},
  };
  for (const Case& c : cases) {
    const TextureRef ref = cache_.TextureForLibraryFile(c.file);
    EXPECT_EQ(bool(ref.texture), c.texture) << c.what;
    EXPECT_EQ(ref.width, c.width) << c.what;
    EXPECT_EQ(ref.height, c.height) << c.what;
    EXPECT_FLOAT_EQ(ref.aspect, c.aspect) << c.what;
  }
}

TEST_F(TextureCacheTest, TheSameLibraryFileTwiceIsOneTextureWithOneMoreReference) {
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kDdsResource, 6, Png(40, 20));
  // The first file is served by its library, the second by its embedded copy because
  // addon_pack.dll is absent. Sharing has to hold on both routes.
  for (const LibraryFile& file : {MakeFile(u"shared_assets.dll", 6, {}), MakeFile(u"addon_pack.dll", 6, Png(8, 8))}) {
    const TextureRef first = cache_.TextureForLibraryFile(file);
    const std::uint32_t count = RefCount(first.texture.Get());
    const TextureRef second = cache_.TextureForLibraryFile(file);
    EXPECT_EQ(second.texture, first.texture);
    EXPECT_EQ(RefCount(first.texture.Get()), count + 1);
  }
  // One creation for each file, although each was asked for twice.
  EXPECT_EQ(CountLines(device_->Log(), "CreateTextureFromFileInMemory"), 2);
  // A library is opened once; a missing one is tried again on each request.
  EXPECT_EQ(modules_.library_opens, 3);
}

TEST_F(TextureCacheTest, ANullEntryIsCreatedAgainOnTheNextRequest) {
  const LibraryFile file = MakeFile(u"shared_assets.dll", 6, {});
  EXPECT_FALSE(cache_.TextureForLibraryFile(file).texture);
  // The library appears after the failed request. If the cache took its null entry for an answer,
  // the picture would stay missing for good.
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kDdsResource, 6, Png(40, 20));
  EXPECT_TRUE(cache_.TextureForLibraryFile(file).texture);
}

TEST_F(TextureCacheTest, NamedFilesComeFromTheirBytesUncachedOrFromDiskOnce) {
  const ByteVector png = Png(20, 10);
  const LibraryFile embedded = MakeFile(u"", 0, png, u"C:\\pictures\\a.png");
  const TextureRef a = cache_.TextureForLibraryFile(embedded);
  const TextureRef b = cache_.TextureForLibraryFile(embedded);
  ASSERT_TRUE(a.texture);
  // A file with its own bytes gets a new texture on each request, so callers that want one shared
  // must keep the first.
  EXPECT_NE(a.texture, b.texture);

  const auto path = std::filesystem::temp_directory_path() / "glimmer_media_test_b.png";
  // The stream is a temporary, closed at the end of this statement. The file is therefore complete
  // before the cache reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  const LibraryFile on_disk = MakeFile(u"", 0, {}, path.u16string());
  const TextureRef c = cache_.TextureForLibraryFile(on_disk);
  const TextureRef d = cache_.TextureForLibraryFile(on_disk);
  // Removed before the assertion below, so a failure there does not leave the file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(c.texture);
  EXPECT_EQ(c.texture, d.texture);
  EXPECT_EQ(c.width, 20u);
  EXPECT_EQ(modules_.library_opens, 0);
}

TEST_F(TextureCacheTest, FilesNamedByADocumentAreReadOnlyWhenPlainAndLocal) {
  const auto folder = std::filesystem::temp_directory_path();
  // An empty name, a network share, a path with the Windows device prefix and a folder: none of
  // them is a plain local file, so each must read as empty.
  for (const std::u16string& path : {std::u16string(u""), std::u16string(u"//server/share/a.png"),
                                     std::u16string(u"\\\\?\\C:\\a.png"), folder.u16string()}) {
    EXPECT_TRUE(ReadLocalFile(path).empty());
  }
  // This device never reaches an end, so a reader that looped until end of file would hang. The
  // file's kind has to be checked before reading.
  EXPECT_TRUE(ReadLocalFile(u"/dev/zero").empty());
}

TEST_F(TextureCacheTest, AMeshGetsWriteOnlyManagedBuffersAndItsBoundingSphere) {
  const ByteVector cube = CubeMesh();
  const MeshRecord mesh = MeshFromMemory(cube, 32);
  ASSERT_EQ(mesh.vertex_count, 8u);
  EXPECT_EQ(mesh.face_count, 12u);
  // The distance from the centre to a corner of a cube two units wide: the square root of 1 + 1 +
  // 1.
  EXPECT_NEAR(mesh.radius, std::sqrt(3.0f), 1e-4);
  EXPECT_NEAR(mesh.center.x, 0.0f, 1e-5);
  ASSERT_TRUE(mesh.vertices && mesh.indices);
  EXPECT_EQ(mesh.vertices->Length(), 8u * 32);
  // 12 faces of 3 indices at 2 bytes each make 72 bytes, and 8 vertices of 32 bytes make 256.
  // These are the sizes in the two log lines below.
  EXPECT_EQ(mesh.indices->Length(), 12u * 6);
  EXPECT_EQ(CountLines(device_->Log(), "CreateIndexBuffer(72, WriteOnly, Index16, Managed)"), 1);
  EXPECT_EQ(CountLines(device_->Log(), "CreateVertexBuffer(256, WriteOnly, 0, Managed)"), 1);

  // A stride wider than the loaded vertex is padded, never read past it.
  EXPECT_EQ(MeshFromMemory(cube, 40).vertices->Length(), 8u * 40);

  // Nothing at all, the start of a header, and a cube without its last 40 bytes.
  for (const ByteVector& bad : {ByteVector{}, ByteVector{'x', 'o', 'f'}, ByteVector(cube.begin(), cube.end() - 40)}) {
    device_->ClearLog();
    const MeshRecord empty = MeshFromMemory(bad, 32);
    EXPECT_EQ(empty.vertex_count, 0u) << bad.size();
    EXPECT_FALSE(empty.vertices);
    // Bad data has to be noticed before any vertex buffer is created. The log was cleared for each
    // input, so entries from the good meshes do not count.
    EXPECT_EQ(CountLines(device_->Log(), "CreateVertexBuffer"), 0);
  }
}

TEST_F(TextureCacheTest, LibraryMeshesAreBuiltOncePerLibraryAndId) {
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kDdsResource, 68, CubeMesh());
  // Two bytes that are no mesh, under the same id as the cube. A cache keyed by id alone would
  // answer with the 8 vertices of the other library.
  modules_.AddLibrary(u"addon_pack.dll").Add(platform::kDdsResource, 68, ByteVector{'n', 'o'});
  const LibraryFile shared = MakeFile(u"shared_assets.dll", 68, {});
  const MeshRecord first = cache_.MeshForLibraryFile(shared, 32);
  const MeshRecord second = cache_.MeshForLibraryFile(shared, 32);
  EXPECT_EQ(first.vertex_count, 8u);
  EXPECT_EQ(first.vertices, second.vertices);
  EXPECT_EQ(CountLines(device_->Log(), "LoadMeshFromMemory"), 1);
  // The same id in another library is that library's own mesh.
  EXPECT_EQ(cache_.MeshForLibraryFile(MakeFile(u"addon_pack.dll", 68, {}), 32).vertex_count, 0u);

  // A missing library: the document's copy, not cached.
  const LibraryFile orphan = MakeFile(u"gone.dll", 68, CubeMesh());
  // Both records live until the whole expression ends, so the second buffer cannot reuse the first
  // one's address and look equal by chance.
  EXPECT_NE(cache_.MeshForLibraryFile(orphan, 32).vertices, cache_.MeshForLibraryFile(orphan, 32).vertices);
  // No library and no copy: an empty record, not an error.
  EXPECT_EQ(cache_.MeshForLibraryFile(MakeFile(u"gone.dll", 68, {}), 32).vertex_count, 0u);
}

}  // namespace
