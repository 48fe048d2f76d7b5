#pragma once
// DS_DocResManager: the media store of a scene document, its last record.
//
// This file holds the stored record and the tables it is read into. Record,
// after the class header (version v; documents are written at 3):
//   RawImages       entry count; per entry: key name, key stamp, file count,
//                   that many library files
//   FrameDurations  entry count; per entry: key name, key stamp, value
//                   count, that many floats
//   RawModels       only when v is not 1; the form of RawImages
//   GuidFiles       only when v is neither 1 nor 2; entry count; per entry:
//                   GUID text ("{8-4-4-4-12}"), name, flag byte, data block
// Tables are ordered maps; a key that occurs twice keeps its last entry, and
// writing walks the maps in key order (the canonical form).
//
// At run time (CreateMedia, after the record is read) every image becomes a
// texture, at once or when it is first asked for; meshes, effects and
// library media are made on request, by file link, and cached by key. Every
// failure is silent: a null texture, an empty mesh record, a null effect or
// an image set without textures.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/archive.h"
#include "document/file_link.h"
#include "document/item.h"
#include "document/texture_cache.h"
#include "gfx/device.h"

// A GUID-keyed stored file (generated textures of the authoring tool).
struct GuidFile {
  std::u16string guid;  // registry form, as stored
  std::u16string name;
  std::uint8_t flag = 0;
  EmbeddedFile file;
};

// Orders GUID texts by the GUID's value: the hexadecimal letters compare
// without regard to case, so "{9d8b...}" finds the entry stored as
// "{9D8B...}". The stored text is kept as it is.
struct GuidTextLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const;
};

// The run-time image behind an image link: one texture per frame, the
// frames' durations for an animated image (empty for a still one), and the
// source size and aspect of the last frame created.
struct ImageSet {
  std::vector<TextureRef> textures;
  std::vector<float> frame_durations;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float aspect = 0;

  // Appends a frame's texture and takes its size.
  void Add(TextureRef texture);
};

// When CreateMedia makes the document's textures: all of them at once, or
// each when a scene class first asks for it (so that a screen's first picture
// waits only for the media its first slide uses).
enum class MediaTiming { AtOnce, WhenAsked };

class DS_DocResManager : public DS_IOF_Item {
 public:
  static constexpr std::int32_t kCurrentVersion = 3;

  DS_DocResManager();
  ~DS_DocResManager() override;
  DS_DocResManager(const DS_DocResManager&) = delete;
  DS_DocResManager& operator=(const DS_DocResManager&) = delete;

  void Transfer(FieldIO& io) override;

  // The run-time half of loading, once the record is read, with the
  // device of the screen current: every RawImages entry becomes an ImageSet
  // (with its frame durations when it has more than one file) and moves to
  // RawFiles; RawModels are copied to RawFiles; every GUID file becomes a
  // texture in GuidTextures. RawImages and GuidFiles are empty afterwards.
  // WhenAsked: the lookups below make an image set or a GUID texture the
  // first time they are asked for it, with the device current then; what
  // they answer is the same.
  void CreateMedia(MediaTiming timing = MediaTiming::AtOnce);

  // The link's image set (created empty when absent). An empty set of a
  // library link (name ending in ".dll", any case) is filled once with the
  // library's "DDS" resource whose id is the stamp.
  ImageSet& GetImageSet(const DS_FileLink3& link);
  // The bytes the first texture of the link's image set is made from, found
  // as GetImageSet finds them but with nothing made (no device needed):
  // empty when the link names no image.
  ImageFileBytes FirstImageBytes(const DS_FileLink3& link);
  // The link's image set, from a packaged image set in the library's "DDS"
  // resource whose id is the stamp: int32 count and that many float frame
  // durations, then int32 count and that many library files. A set that has
  // textures is returned as it is; a missing or malformed resource leaves it
  // empty.
  ImageSet& LoadImageSetFromLibrary(const DS_FileLink3& link);
  // The link's mesh, built once from the key's file (the document's copy,
  // or else the library's "DDS" resource whose id is the stamp).
  MeshRecord& GetMesh(const DS_FileLink3& link, std::uint32_t vertex_stride);
  // The link's compiled effect, created once from the key's file (the
  // document's copy, or else the library's RT_RCDATA resource whose id is
  // the stamp); null when it cannot be created.
  gfx::Ref<gfx::Effect> GetEffect(const DS_FileLink3& link);
  // The GUID's texture slot (created empty when absent).
  gfx::Ref<gfx::Texture>& GetGuidTexture(const std::u16string& guid);
  // Registers one file as a single-frame image and points link at it.
  void AddImageFile(const LibraryFile& file, DS_FileLink3& link);
  // Registers frames and their durations as one animated image and points
  // link at the first frame. Does nothing without frames.
  void AddImageFrames(const std::vector<LibraryFile>& frames, const std::vector<float>& durations,
                      DS_FileLink3& link);
  // Effects hear of the device's loss and reset; textures and meshes are
  // managed and need nothing.
  void OnLostDevice();
  void OnResetDevice();

  TextureCache& Textures() { return textures_; }

  ClassHeader header_{u"DS_DocResManager", kCurrentVersion};
  // The stored record.
  std::map<ResourceKey, std::vector<LibraryFile>> RawImages;
  std::map<ResourceKey, std::vector<float>> FrameDurations;
  std::map<ResourceKey, std::vector<LibraryFile>> RawModels;
  std::map<std::u16string, GuidFile, GuidTextLess> GuidFiles;  // by GUID value
  // The run-time tables.
  std::map<ResourceKey, ImageSet> ImageSets;
  std::map<ResourceKey, std::vector<LibraryFile>> RawFiles;
  std::map<ResourceKey, MeshRecord> MeshCache;
  std::map<ResourceKey, gfx::Ref<gfx::Effect>> EffectCache;
  std::map<std::u16string, gfx::Ref<gfx::Texture>, GuidTextLess> GuidTextures;  // by GUID value

 private:
  // The key's file list; when it is empty, a library file for the link's
  // library and stamp is appended, carrying that library resource's bytes.
  std::vector<LibraryFile>& FilesOrLibraryResource(const DS_FileLink3& link, platform::ResourceType type);
  // Makes the key's image set from its RawFiles if it is still waiting.
  void MakeWaitingImageSet(const ResourceKey& key);

  TextureCache textures_;
  // CreateMedia(WhenAsked): images and GUID files not made yet.
  std::set<ResourceKey> waiting_images_;
  std::map<std::u16string, GuidFile, GuidTextLess> waiting_guid_files_;
};

// The current resource manager's texture cache; null when no manager is
// current. Each manager's textures belong to its own screen's device.
TextureCache* CurrentTextureCache();
