/*
 * Turns picture and mesh bytes into device objects, whether they come from memory, a local file,
 * the program's resources or a library's. The free functions make the objects and report failure
 * as an empty result. The cache methods choose the source and remember results by file name, by
 * library handle and id, or by library name and id. TextureForLibraryFile and BytesForLibraryFile
 * choose in the same order, so a change to one has to be made in the other.
 */
#include "document/texture_cache.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/scene_context.h"
#include "document/deferred_pictures.h"
#include "document/resource_manager.h"
#include "platform/temp_files.h"

namespace {

using gfx::Ref;
using gfx::Texture;

constexpr std::uint32_t kWriteOnly = gfx::Usage::WriteOnly;

TextureRef TextureFromBytes(std::span<const std::uint8_t> bytes, const gfx::TextureLoad& load) {
  TextureRef ref;
  gfx::Device* device = core::CurrentScene().device;
  if (!device || bytes.empty()) return ref;
  gfx::ImageInfo info;
  Ref<Texture> texture;
  TextureCache* cache = CurrentTextureCache();
  DeferredPictures* deferring = DeferPicturesScope::Current();
  // The current cache's kept pictures are asked first, then the deferring scope; Defer is not
  // called when the first has answered.
  const bool made_already = (cache && cache->Deferred.MakeFromKept(*device, bytes, load, &texture, &info)) ||
                            (deferring && deferring->Defer(*device, bytes, load, &texture, &info));
  // An answer without a texture does not count: the device then makes the texture from the bytes.
  if (!(made_already && texture) &&
      (core::Failed(device->CreateTextureFromFileInMemory(bytes.data(), bytes.size(), load, &texture, &info)) ||
       !texture)) {
    return ref;
  }
  ref.texture = std::move(texture);
  ref.width = info.width;
  ref.height = info.height;
  // Height over width: 1024 by 768 gives 0.75. A width of 0 gives 0 instead of a division by zero.
  ref.aspect = info.width != 0 ? static_cast<float>(info.height) / static_cast<float>(info.width) : 0.0f;
  return ref;
}

// Copies bytes into a freshly locked buffer of the same kind.
template <typename Buffer>
bool Fill(Buffer& buffer, const void* bytes, std::size_t size) {
  void* target = nullptr;
  if (core::Failed(buffer.Lock(0, 0, &target, gfx::LockFlags::None)) || !target) return false;
  // The buffer must hold at least size bytes; both callers create it with exactly the size they
  // pass.
  std::memcpy(target, bytes, size);
  buffer.Unlock();
  return true;
}

}  // namespace

gfx::TextureLoad PictureLoad() {
  gfx::TextureLoad load;
  load.mip_levels = 1;
  load.filter = gfx::ImageFilter::Triangle;
  // With a single level there are no smaller ones to filter.
  load.mip_filter = gfx::ImageFilter::None;
  return load;
}

TextureRef TextureFromMemory(std::span<const std::uint8_t> bytes) { return TextureFromBytes(bytes, PictureLoad()); }

std::vector<std::uint8_t> ReadLocalFile(const std::u16string& path) {
  if (!platform::IsLocalFilePath(path)) return {};
  std::error_code error;
  const std::filesystem::path p(path);
  if (!std::filesystem::is_regular_file(p, error) || error) return {};
  const std::uintmax_t size = std::filesystem::file_size(p, error);
  // An empty file counts as a failure, and the limit is checked before the vector is allocated.
  if (error || size == 0 || size > kMaxLocalFileBytes) return {};
  std::ifstream in(p, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // read also fails when fewer bytes arrive than asked for, so a file that shrank since its size
  // was taken gives nothing rather than a zero-filled tail.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return {};
  return bytes;
}

TextureRef TextureFromFile(const std::u16string& path) { return TextureFromMemory(ReadLocalFile(path)); }

gfx::Ref<gfx::Texture> LoadProgramTexture(std::int64_t id, bool full_mip_chain) {
  platform::ModuleResources* modules = core::CurrentScene().modules;
  if (!modules) return nullptr;
  const auto bytes = modules->ProgramResource(platform::kDdsResource, id);
  if (bytes.empty()) return nullptr;
  gfx::TextureLoad load;
  load.mip_levels = full_mip_chain ? gfx::kDefault : 1;
  load.filter = gfx::ImageFilter::None;
  load.mip_filter = full_mip_chain ? gfx::ImageFilter::Default : gfx::ImageFilter::None;
  return TextureFromBytes(bytes, load).texture;
}

TextureRef LoadLibraryTexture(platform::LibraryHandle library, std::int64_t id) {
  platform::ModuleResources* modules = core::CurrentScene().modules;
  if (!modules || !library) return {};
  return TextureFromMemory(modules->LibraryResource(library, platform::kDdsResource, id));
}

MeshRecord MeshFromMemory(std::span<const std::uint8_t> bytes, std::uint32_t vertex_stride) {
  MeshRecord record;
  gfx::Device* device = core::CurrentScene().device;
  if (!device || bytes.empty() || vertex_stride == 0) return record;
  gfx::MeshData mesh;
  // Three indices per face are required, since the index copy below reads that many from the list.
  if (core::Failed(device->LoadMeshFromMemory(bytes.data(), bytes.size(), &mesh)) || mesh.vertex_count == 0 ||
      mesh.face_count == 0 || mesh.indices.size() < std::size_t(mesh.face_count) * 3) {
    return record;
  }
  // Each face takes three 16-bit indices, so 100 faces need 600 bytes. The products are formed in
  // 64 bits so that they cannot wrap before they are compared with the 32-bit limit of the buffer
  // sizes.
  const std::uint64_t index_bytes = std::uint64_t(mesh.face_count) * 6;
  const std::uint64_t vertex_bytes = std::uint64_t(mesh.vertex_count) * vertex_stride;
  if (index_bytes > 0xFFFFFFFFu || vertex_bytes > 0xFFFFFFFFu) return record;

  Ref<gfx::IndexBuffer> indices;
  if (core::Failed(device->CreateIndexBuffer(static_cast<std::uint32_t>(index_bytes), kWriteOnly, gfx::Format::Index16,
                                             gfx::Pool::Managed, &indices)) ||
      !indices || !Fill(*indices, mesh.indices.data(), index_bytes)) {
    return record;
  }
  // Vertices are copied as the caller's stride says; a stride beyond the
  // loaded 32 bytes gets zeros where the loaded vertices end.
  Ref<gfx::VertexBuffer> vertices;
  std::vector<std::uint8_t> copy(static_cast<std::size_t>(vertex_bytes), 0);
  // One flat copy, cut to the shorter side. For 100 vertices of 32 loaded bytes, a stride of 36
  // gives a 3600-byte buffer whose last 400 bytes stay zero; a stride of 24 takes the first 2400
  // bytes.
  std::memcpy(copy.data(), mesh.vertices.data(), std::min<std::size_t>(copy.size(), mesh.vertices.size()));
  if (core::Failed(device->CreateVertexBuffer(static_cast<std::uint32_t>(vertex_bytes), kWriteOnly, 0,
                                              gfx::Pool::Managed, &vertices)) ||
      !vertices || !Fill(*vertices, copy.data(), copy.size())) {
    return record;
  }
  // Filled in only once both buffers are ready, so each failure above returns a vertex count of 0,
  // which GetMesh reads as not built.
  record.vertices = std::move(vertices);
  record.indices = std::move(indices);
  record.vertex_count = mesh.vertex_count;
  record.face_count = mesh.face_count;
  record.radius = mesh.radius;
  record.center = mesh.center;
  return record;
}

gfx::Ref<gfx::Texture> TextureCache::GetProgramTexture(std::int64_t id) {
  Ref<Texture>& slot = ProgramTextures[id];
  // A failed load leaves the slot null, and the next call tries again.
  if (!slot) slot = LoadProgramTexture(id, true);
  return slot;
}

platform::LibraryHandle TextureCache::GetLibrary(const std::u16string& name) {
  if (const auto it = Libraries.find(name); it != Libraries.end()) return it->second;
  platform::ModuleResources* modules = core::CurrentScene().modules;
  platform::LibraryHandle library = modules ? modules->OpenLibrary(name) : nullptr;
  // Only a library that opened is remembered; a name that failed is tried again at the next
  // request.
  if (library) Libraries[name] = library;
  return library;
}

TextureRef TextureCache::TextureForLibraryFile(const LibraryFile& file) {
  if (!file.file_name.empty()) {
    // A file with both a name and data is made anew at each call and not cached. The name is a
    // cache key only when the picture is read from disk.
    if (file.size() != 0) return TextureFromMemory(file.bytes());
    TextureRef& entry = FileTextures[file.file_name];
    if (!entry.texture) entry = TextureFromFile(file.file_name);
    return entry;
  }
  if (platform::LibraryHandle library = GetLibrary(file.library_name)) {
    TextureRef& entry = LibraryTextures[{library, file.resource_id}];
    if (!entry.texture) {
      entry = LoadLibraryTexture(library, file.resource_id);
      // The library's own resource comes first; the bytes stored with the file are the fallback.
      if (!entry.texture) entry = TextureFromMemory(file.bytes());
    }
    return entry;
  }
  // Without a library handle the name takes its place in the key, and the file's own bytes are the
  // only source.
  TextureRef& entry = OrphanTextures[{file.library_name, file.resource_id}];
  if (!entry.texture) {
    entry = TextureFromMemory(file.bytes());
    if (!entry.texture) {
      // A picture that cannot be made still reports a size and an aspect. Its texture stays null,
      // so the next call tries the bytes again.
      entry.width = kNullTextureWidth;
      entry.height = kNullTextureHeight;
      entry.aspect = 0.75f;
    }
  }
  return entry;
}

ImageFileBytes TextureCache::BytesForLibraryFile(const LibraryFile& file) {
  ImageFileBytes bytes;
  if (!file.file_name.empty()) {
    if (file.size() != 0) {
      bytes.first = file.bytes();
    } else {
      bytes.from_disk = ReadLocalFile(file.file_name);
      bytes.first = bytes.from_disk;
    }
    return bytes;
  }
  if (platform::LibraryHandle library = GetLibrary(file.library_name)) {
    if (platform::ModuleResources* modules = core::CurrentScene().modules)
      bytes.first = modules->LibraryResource(library, platform::kDdsResource, file.resource_id);
    // Holds the fallback that TextureForLibraryFile turns to when the library's resource gives no
    // texture.
    bytes.second = file.bytes();
    return bytes;
  }
  bytes.first = file.bytes();
  return bytes;
}

MeshRecord TextureCache::MeshForLibraryFile(const LibraryFile& file, std::uint32_t vertex_stride) {
  if (platform::LibraryHandle library = GetLibrary(file.library_name)) {
    std::vector<MeshRecord>& list = LibraryMeshes[{library, file.resource_id}];
    // The list is empty until the first call and holds one record afterwards. That record is
    // returned from then on, whatever stride is asked for and even if building it failed.
    if (list.size() != 1) {
      platform::ModuleResources* modules = core::CurrentScene().modules;
      list.push_back(MeshFromMemory(modules->LibraryResource(library, platform::kDdsResource, file.resource_id),
                                    vertex_stride));
    }
    return list.front();
  }
  // Outside a library nothing is cached, so each call builds new buffers. The file's own data is
  // preferred to the file its name points to.
  if (file.size() != 0) return MeshFromMemory(file.bytes(), vertex_stride);
  return MeshFromMemory(ReadLocalFile(file.file_name), vertex_stride);
}
