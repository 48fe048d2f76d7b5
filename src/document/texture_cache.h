#pragma once
// Textures and meshes made from image and mesh files, and the texture cache
// that shares them by origin so that each is created once.
//
// Files come from three places: the program's own "DDS" resources, resource
// libraries (opened for their resources only) and the copies embedded in the
// scene document. Everything is created with the current drawing device
// (the scene context's) in the managed pool, so nothing here needs attention
// when the device is lost and reset. Every failure is silent: a null texture
// or an empty mesh record, and the caller goes on drawing.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/math.h"
#include "document/archive.h"
#include "document/deferred_pictures.h"
#include "gfx/device.h"
#include "platform/module_resources.h"

// What every texture request returns: the texture (or null) and the size of
// the source image, which the texture's own size rounds up to powers of two.
struct TextureRef {
  gfx::Ref<gfx::Texture> texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float aspect = 0;  // height / width of the source image
};

// What every mesh request returns. Vertices are position, normal and one
// texture coordinate pair (32 bytes in every use); indices are 16-bit, three
// per face. A vertex count of 0 means the mesh was not built.
struct MeshRecord {
  gfx::Ref<gfx::VertexBuffer> vertices;
  gfx::Ref<gfx::IndexBuffer> indices;
  std::uint32_t vertex_count = 0;
  std::uint32_t face_count = 0;
  float radius = 0;
  core::Vec3 center;
};

// The null library texture's size, used when neither a library nor a copy
// in the document gives a picture.
inline constexpr std::uint32_t kNullTextureWidth = 800;
inline constexpr std::uint32_t kNullTextureHeight = 600;

// The loader's parameters for pictures: default (power-of-two) size, one
// level, no usage, the file's format, managed pool, triangle filter, no mip
// filter, no colour key.
gfx::TextureLoad PictureLoad();

// A texture from a complete image file in memory (PNG, JPEG, BMP, TGA, DDS)
// with PictureLoad's parameters.
TextureRef TextureFromMemory(std::span<const std::uint8_t> bytes);
// The same, reading a regular file from disk (see ReadLocalFile).
TextureRef TextureFromFile(const std::u16string& path);
// The program's own "DDS" resource id: one level, or a full mip chain when
// full_mip_chain is set. Null when the resource is missing or creation fails.
gfx::Ref<gfx::Texture> LoadProgramTexture(std::int64_t id, bool full_mip_chain);
// TextureFromMemory over a library's "DDS" resource id; a null texture when
// the library lacks it or creation fails.
TextureRef LoadLibraryTexture(platform::LibraryHandle library, std::int64_t id);
// A mesh from a DirectX mesh file in memory (text or binary), cloned to
// position + normal + one texture coordinate, normals recomputed, optimised,
// in write-only managed buffers whose vertices are vertex_stride bytes apart.
MeshRecord MeshFromMemory(std::span<const std::uint8_t> bytes, std::uint32_t vertex_stride);

// Reads a file that a document names by path: a regular local file only (no
// network share or device name, see platform::IsLocalFilePath) of at most
// kMaxLocalFileBytes. Empty when it cannot be read.
inline constexpr std::uintmax_t kMaxLocalFileBytes = 256u << 20;
std::vector<std::uint8_t> ReadLocalFile(const std::u16string& path);

// The bytes a texture of a file is made from, for a reader that decodes
// them itself: the candidates in the order the texture cache tries them
// (see TextureCache::TextureForLibraryFile); the second is for when the first
// gives no picture. Bytes read from disk are kept here.
struct ImageFileBytes {
  std::span<const std::uint8_t> first;
  std::span<const std::uint8_t> second;
  std::vector<std::uint8_t> from_disk;
};

// One per resource manager. The current texture cache is the current
// resource manager's (see CurrentTextureCache in resource_manager.h).
class TextureCache {
 public:
  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The program's "DDS" resource id with a full mip chain, created once; a
  // failed load is tried again on the next request.
  gfx::Ref<gfx::Texture> GetProgramTexture(std::int64_t id);
  // The texture of an image file of the document. A file with a name is
  // made from its own bytes when it carries any (not cached), otherwise read
  // from disk once per path. A library file (no file name) comes from its
  // library's resource, or from the embedded copy when the library lacks the
  // id or cannot be opened; with neither, a null texture of 800 x 600. Null
  // entries are created again on each request.
  TextureRef TextureForLibraryFile(const LibraryFile& file);
  // The bytes TextureForLibraryFile would make the file's texture from,
  // without making it (no device needed). A library is opened as for the
  // texture.
  ImageFileBytes BytesForLibraryFile(const LibraryFile& file);
  // A library file's mesh: from its library's "DDS" resource (built once per
  // library and id), or, when the library cannot be opened, from the file's
  // own bytes or the file on disk (not cached).
  MeshRecord MeshForLibraryFile(const LibraryFile& file, std::uint32_t vertex_stride);
  // The open library of that file name; null when it cannot be opened
  // (failures are not remembered).
  platform::LibraryHandle GetLibrary(const std::u16string& name);

  std::map<std::int64_t, gfx::Ref<gfx::Texture>> ProgramTextures;
  std::map<std::u16string, TextureRef> FileTextures;
  std::map<std::pair<platform::LibraryHandle, std::int64_t>, TextureRef> LibraryTextures;
  std::map<std::pair<std::u16string, std::int64_t>, TextureRef> OrphanTextures;
  // By library and resource id, so that two libraries' meshes of the same id
  // stay apart. At most one record is kept per entry.
  std::map<std::pair<platform::LibraryHandle, std::int64_t>, std::vector<MeshRecord>> LibraryMeshes;
  std::map<std::u16string, platform::LibraryHandle> Libraries;
  // Pictures made while their decoding was put off (see DeferPicturesScope).
  DeferredPictures Deferred;
};
