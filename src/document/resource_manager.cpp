/*
 * Keeps a document's pictures, models and effects, first as stored tables and then as device
 * objects. Transfer fills the stored tables, CreateMedia hands them on to RawFiles and the waiting
 * lists, and the lookups build from there and cache the result under the link's key. A waiting key
 * has its bytes but no texture yet, so the methods that read or change an image set settle that
 * key first. The device and the module resources are taken from the current scene at each use.
 */
#include "document/resource_manager.h"

#include <algorithm>
#include <utility>

#include "core/scene_context.h"

namespace {

// The smallest stored key: a name string at its minimum size and 8 bytes more.
constexpr std::size_t kMinKeyBytes = kMinStringBytes + 8;

// One table entry while it is transferred: a key and its list.
template <class T>
struct TableEntry {
  ResourceKey key;
  std::vector<T> values;
};

// Transfers a key-to-list table as its stored count of entries.
template <class T, class Value>
void TransferTable(FieldIO& io, const char* name, const char* values_name,
                   std::map<ResourceKey, std::vector<T>>& table, std::size_t min_value_bytes, Value&& value) {
  // Map keys are const and cannot be read into, so the entries pass through a plain vector both
  // ways. Writing works on copies of the lists and leaves the table as it was.
  std::vector<TableEntry<T>> entries;
  if (!io.Reading()) {
    entries.reserve(table.size());
    for (auto& [key, values] : table) entries.push_back({key, values});
  }
  // The extra 4 bytes are the count of the entry's own list, so an entry with an empty list still
  // meets the minimum.
  Array(io, name, entries, kMinKeyBytes + 4, [&](TableEntry<T>& entry) {
    TransferKey(io, entry.key);
    Array(io, values_name, entry.values, min_value_bytes, [&](T& v) { value(v); });
  });
  if (io.Reading()) {
    table.clear();
    // Assignment lets a later duplicate replace an earlier one, where emplace would keep the
    // first. The old table is dropped only after Array has returned, so an exception while reading
    // leaves it whole.
    for (auto& entry : entries) table[std::move(entry.key)] = std::move(entry.values);
  }
}

}  // namespace

DS_DocResManager::DS_DocResManager() = default;

DS_DocResManager::~DS_DocResManager() {
  // Another manager may have become current in the meantime; its pointer must stay.
  if (core::CurrentScene().resources == this) core::CurrentScene().resources = nullptr;
}

void DS_DocResManager::Transfer(FieldIO& io) {
  Header(io, header_);
  // Taken after Header has run, because the stored version decides which of the tables below
  // exist.
  const std::int32_t v = header_.version;
  TransferTable(io, "RawImages", "files", RawImages, kMinLibraryFileBytes, [&](LibraryFile& f) { io.LibraryFile("", f); });
  TransferTable(io, "FrameDurations", "durations", FrameDurations, 4, [&](float& f) { io.Float("", f); });
  if (v != 1) {
    TransferTable(io, "RawModels", "files", RawModels, kMinLibraryFileBytes, [&](LibraryFile& f) { io.LibraryFile("", f); });
  }
  // Version 1 ends after FrameDurations and version 2 after RawModels. Any other number, 0 and 4
  // included, is read with all four tables.
  if (v != 1 && v != 2) {
    std::vector<GuidFile> files;
    if (!io.Reading()) {
      for (auto& [guid, file] : GuidFiles) files.push_back(file);
    }
    Array(io, "GuidFiles", files, 2 * kMinStringBytes + 1 + kMinDataBlockBytes, [&](GuidFile& f) {
      io.String("guid", f.guid);
      io.String("name", f.name);
      io.Byte("flag", f.flag);
      io.DataBlock("file", f.file);
    });
    if (io.Reading()) {
      GuidFiles.clear();
      for (auto& f : files) {
        // The GUID is needed twice, as the map key and inside the moved GuidFile, so the key gets
        // a copy. If two texts differ only in case, the map keeps the first spelling as its key
        // and the later file as its value.
        std::u16string guid = f.guid;
        GuidFiles[std::move(guid)] = std::move(f);
      }
    }
  }
}

bool GuidTextLess::operator()(const std::u16string& a, const std::u16string& b) const {
  // Only a to z are folded, independent of any locale; digits, braces and hyphens compare as they
  // are. Both operands need the same folding, or the order would not be consistent and map lookups
  // would fail.
  const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char16_t x, char16_t y) { return upper(x) < upper(y); });
}

void ImageSet::Add(TextureRef texture) {
  width = texture.width;
  height = texture.height;
  aspect = texture.aspect;
  textures.push_back(std::move(texture));
}

void DS_DocResManager::CreateMedia(MediaTiming timing) {
  // The picture bytes move: RawFiles keeps the one copy.
  for (auto& [key, files] : RawImages) {
    RawFiles[key] = std::move(files);
    waiting_images_.insert(key);
  }
  RawImages.clear();
  // Runs after the images, so a key found in both tables ends up with the model's files. This is a
  // copy: RawModels stays filled.
  for (const auto& [key, files] : RawModels) RawFiles[key] = files;
  for (auto& [guid, file] : GuidFiles) waiting_guid_files_[guid] = std::move(file);
  GuidFiles.clear();
  if (timing == MediaTiming::WhenAsked) return;
  // Copies of the keys: making an entry removes it from the waiting list.
  while (!waiting_images_.empty()) MakeWaitingImageSet(ResourceKey(*waiting_images_.begin()));
  while (!waiting_guid_files_.empty()) GetGuidTexture(std::u16string(waiting_guid_files_.begin()->first));
}

void DS_DocResManager::MakeWaitingImageSet(const ResourceKey& key) {
  // erase returns 0 for a key that is not waiting, so calling this again is cheap and does not
  // rebuild a set that was made before.
  if (waiting_images_.erase(key) == 0) return;
  ImageSet& set = ImageSets[key];
  set.textures.clear();
  const std::vector<LibraryFile>& files = RawFiles[key];
  for (const LibraryFile& file : files) set.Add(textures_.TextureForLibraryFile(file));
  // One file is a still picture, so durations stored for it are not used. Several files without
  // stored durations get an empty list.
  if (files.size() > 1) {
    const auto durations = FrameDurations.find(key);
    set.frame_durations = durations != FrameDurations.end() ? durations->second : std::vector<float>{};
  }
}

namespace {

// A library file standing for resource `stamp` of the link's library, with
// no data and no file name. A stamp that is no resource id names nothing.
LibraryFile LibraryFileOf(const ResourceKey& key) {
  LibraryFile file;
  file.library_name = key.name;
  // The stamp is narrowed to 32 bits only once it has passed as a resource id; otherwise 0 stands
  // for no resource.
  file.resource_id = platform::IsResourceId(key.stamp) ? static_cast<std::int32_t>(key.stamp) : 0;
  return file;
}

// The bytes of a resource of the named library; empty when there are none.
std::span<const std::uint8_t> LibraryBytes(TextureCache& cache, const ResourceKey& key, platform::ResourceType type) {
  platform::ModuleResources* modules = core::CurrentScene().modules;
  // A stamp that is no resource id ends the search here, before the library is opened for it.
  if (!modules || !platform::IsResourceId(key.stamp)) return {};
  platform::LibraryHandle library = cache.GetLibrary(key.name);
  if (!library) return {};
  return modules->LibraryResource(library, type, key.stamp);
}

}  // namespace

ImageSet& DS_DocResManager::GetImageSet(const DS_FileLink3& link) {
  MakeWaitingImageSet(link.key);
  ImageSet& set = ImageSets[link.key];
  // A texture that fails to load is still added below as an entry with a null texture. The set
  // then no longer counts as empty, so the library is not asked again.
  if (!set.textures.empty() || !link.key.IsLibraryName()) return set;
  LibraryFile file = LibraryFileOf(link.key);
  set.Add(textures_.TextureForLibraryFile(file));
  RawFiles[link.key].push_back(std::move(file));
  return set;
}

ImageFileBytes DS_DocResManager::FirstImageBytes(const DS_FileLink3& link) {
  // Uses find, so asking leaves no empty entry behind. Waiting images need no special care:
  // CreateMedia has already put their files into RawFiles.
  if (const auto files = RawFiles.find(link.key); files != RawFiles.end() && !files->second.empty())
    return textures_.BytesForLibraryFile(files->second.front());
  if (!link.key.IsLibraryName()) return {};
  return textures_.BytesForLibraryFile(LibraryFileOf(link.key));
}

ImageSet& DS_DocResManager::LoadImageSetFromLibrary(const DS_FileLink3& link) {
  MakeWaitingImageSet(link.key);
  ImageSet& set = ImageSets[link.key];
  if (!set.textures.empty()) return set;
  const auto bytes = LibraryBytes(textures_, link.key, platform::kDdsResource);
  if (bytes.empty()) return set;
  // Durations and files are read into locals first. Whatever fails on the way, the image set is
  // returned without half of its frames.
  std::vector<float> durations;
  std::vector<LibraryFile> files;
  try {
    ResourceBuffer buffer(bytes);
    DS_IOF_R<ResourceBuffer> archive(&buffer);
    std::int32_t count = 0;
    archive.ReadInt32(count);
    // Counts are checked against the bytes left before anything grows.
    if (count < 0 || std::size_t(count) > archive.Remaining() / 4) return set;
    // The count has passed the check against the bytes left: with 40 bytes remaining, 10 durations
    // are accepted and 11 refused. The list of files is bounded the same way by its smallest
    // record size.
    durations.resize(static_cast<std::size_t>(count));
    for (float& d : durations) archive.ReadFloat(d);
    archive.ReadInt32(count);
    if (count < 0 || std::size_t(count) > archive.Remaining() / kMinLibraryFileBytes) return set;
    files.resize(static_cast<std::size_t>(count));
    for (LibraryFile& f : files) archive.ReadLibraryFile(f);
  } catch (const DocumentError&) {
    return set;
  }
  set.frame_durations = std::move(durations);
  for (const LibraryFile& f : files) set.Add(textures_.TextureForLibraryFile(f));
  // Moved last, because the loop above still reads the files.
  RawFiles[link.key] = std::move(files);
  return set;
}

std::vector<LibraryFile>& DS_DocResManager::FilesOrLibraryResource(const DS_FileLink3& link,
                                                                    platform::ResourceType type) {
  std::vector<LibraryFile>& files = RawFiles[link.key];
  if (files.empty()) {
    LibraryFile file = LibraryFileOf(link.key);
    file.SetData(LibraryBytes(textures_, link.key, type));
    // Appended even when the library had no such resource. Callers can therefore use front()
    // unchecked, and later calls find a list that is not empty.
    files.push_back(std::move(file));
  }
  return files;
}

MeshRecord& DS_DocResManager::GetMesh(const DS_FileLink3& link, std::uint32_t vertex_stride) {
  MeshRecord& mesh = MeshCache[link.key];
  // A vertex count of 0 means not built, so a failed mesh is tried again on the next call. The key
  // alone selects the mesh: vertex_stride matters only to the call that builds it.
  if (mesh.vertex_count != 0) return mesh;
  const std::vector<LibraryFile>& files = FilesOrLibraryResource(link, platform::kDdsResource);
  mesh = MeshFromMemory(files.front().bytes(), vertex_stride);
  return mesh;
}

gfx::Ref<gfx::Effect> DS_DocResManager::GetEffect(const DS_FileLink3& link) {
  gfx::Ref<gfx::Effect>& effect = EffectCache[link.key];
  // A null slot is tried again at each call, so asking before there is a device does not settle
  // the answer.
  if (effect) return effect;
  const std::vector<LibraryFile>& files = FilesOrLibraryResource(link, platform::kRcDataResource);
  effect = nullptr;
  gfx::Device* device = core::CurrentScene().device;
  const auto bytes = files.front().bytes();
  if (device && !bytes.empty()) {
    gfx::Ref<gfx::Effect> made;
    if (core::Succeeded(device->CreateEffect(bytes.data(), bytes.size(), &made))) effect = std::move(made);
  }
  return effect;
}

gfx::Ref<gfx::Texture>& DS_DocResManager::GetGuidTexture(const std::u16string& guid) {
  gfx::Ref<gfx::Texture>& texture = GuidTextures[guid];
  const auto waiting = waiting_guid_files_.find(guid);
  if (waiting != waiting_guid_files_.end()) {
    texture = TextureFromMemory(waiting->second.file.bytes()).texture;
    // Erased even when the bytes gave no texture. CreateMedia's loop relies on this to end, and a
    // failed GUID file is not tried again.
    waiting_guid_files_.erase(waiting);
  }
  return texture;
}

void DS_DocResManager::AddImageFile(const LibraryFile& file, DS_FileLink3& link) {
  link.SetKey(ResourceKey::FromLibraryFile(file));
  // What the document held under the key is made first: the texture cache
  // may hand it out again, as it would had it been made at loading.
  MakeWaitingImageSet(link.key);
  std::vector<LibraryFile>& files = RawFiles[link.key];
  // A list already under the key keeps its files, while the image set below is rebuilt from the
  // given file alone, leaving one frame.
  if (files.empty()) files.push_back(file);
  ImageSet& set = ImageSets[link.key];
  set.textures.clear();
  set.Add(textures_.TextureForLibraryFile(file));
}

void DS_DocResManager::AddImageFrames(const std::vector<LibraryFile>& frames, const std::vector<float>& durations,
                                      DS_FileLink3& link) {
  if (frames.empty()) return;
  link.SetKey(ResourceKey::FromLibraryFile(frames.front()));
  MakeWaitingImageSet(link.key);
  ImageSet& set = ImageSets[link.key];
  // The link has been set by now, so adding a known animation again just points the link at it and
  // keeps the earlier frames and durations.
  if (!set.textures.empty()) return;
  std::vector<LibraryFile>& files = RawFiles[link.key];
  for (const LibraryFile& frame : frames) {
    set.Add(textures_.TextureForLibraryFile(frame));
    files.push_back(frame);
  }
  set.frame_durations = durations;
}

void DS_DocResManager::OnLostDevice() {
  for (auto& [key, effect] : EffectCache) {
    // Null entries are normal: GetEffect makes the slot before it tries to create the effect.
    if (effect) effect->OnLostDevice();
  }
}

void DS_DocResManager::OnResetDevice() {
  for (auto& [key, effect] : EffectCache) {
    if (effect) effect->OnResetDevice();
  }
}

TextureCache* CurrentTextureCache() {
  DS_DocResManager* manager = core::CurrentScene().resources;
  return manager ? &manager->Textures() : nullptr;
}
