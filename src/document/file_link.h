#pragma once
// File links: the small records through which scene classes name an image, a
// mesh or a compiled effect. A link holds a ResourceKey; the document's
// resource manager resolves it later (the manager is read after every scene
// object, so nothing is resolved while reading).
//
// Usage in a Transfer, at the link's position in the record:
//   image.Transfer(io, "image");
// Stored form: a string name, then an int64 stamp. Reading fills a fresh key
// and then replaces the link's whole key, so an empty stored name empties the
// link (a default set by the owner does not survive).

#include <compare>
#include <cstdint>
#include <string>

#include <cstddef>
#include <vector>

#include "document/archive.h"
#include "document/field_io.h"
#include "params/media_param.h"

// The key of a file link and of the resource manager's tables. Three forms,
// distinguished only by how the key was made:
//   a file of the authoring machine: its full path, its modification time in
//     seconds since 1 January 1970 UTC;
//   a resource library file: the library's file name ("shared_assets.dll"),
//     the resource id in it;
//   generated data: the data's name, a value of the process-wide counter.
// Lookups match both parts exactly; keys order by name (code unit by code
// unit), then stamp.
struct ResourceKey {
  std::u16string name;
  std::int64_t stamp = 0;

  ResourceKey() = default;
  ResourceKey(std::u16string n, std::int64_t s) : name(std::move(n)), stamp(s) {}

  static ResourceKey FromLibrary(std::u16string library_name, std::int64_t resource_id);
  // Stamp = the file's modification time; 0 when the file cannot be examined.
  static ResourceKey FromPath(std::u16string path);
  // A library file (resource id not 0) gives the library form; any other file
  // the generated form with its file name and the next counter value.
  static ResourceKey FromLibraryFile(const LibraryFile& file);

  // The next value of the process-wide counter of generated keys: 1, 2, ...
  static std::int64_t NextGeneratedStamp();

  // True when the name ends in ".dll", compared without regard to case.
  bool IsLibraryName() const;

  friend auto operator<=>(const ResourceKey&, const ResourceKey&) = default;
  friend bool operator==(const ResourceKey&, const ResourceKey&) = default;
};

// Transfers a key as its stored pair (a string "name", an int64 "stamp").
void TransferKey(FieldIO& io, ResourceKey& key);

// The base of every file link: a media parameter whose value is its key.
// The parameter part holds only attached controls and stores nothing.
// Copying a link copies the key; the copy has its own, empty control list.
class DS_FileLink3 : public params::MediaParam {
 public:
  DS_FileLink3() = default;
  explicit DS_FileLink3(ResourceKey k) : key(std::move(k)) {}
  DS_FileLink3(const DS_FileLink3& other) : params::MediaParam(other), key(other.key) {}
  DS_FileLink3& operator=(const DS_FileLink3& other) {
    key = other.key;
    return *this;
  }
  ~DS_FileLink3() override;

  // Sets the key and notifies the attached controls, only if it changes.
  void SetKey(const ResourceKey& k);

  // The stored form, as a JSON group called name.
  void Transfer(FieldIO& io, const char* name);

  ResourceKey key;
};

class DS_ImageFileLink;

// The undo history of an image link (the authoring tool's; here only
// OnParamChanged runs): the same operations as UndoCtrlT over keys.
class UndoImage final : public params::UndoCtrl {
 public:
  static constexpr std::size_t kMaxEntries = 20;
  ~UndoImage() override;

  void Detach() override { param = nullptr; }
  void OnParamChanged(params::MediaControl* source) override;
  void StepBack() override;
  void StepForward() override;
  void Record() override;

  const std::vector<ResourceKey>& History() const { return history_; }
  std::size_t Position() const { return position_; }

  ResourceKey shadow;
  DS_ImageFileLink* param = nullptr;

 private:
  void StoreShadow();
  std::vector<ResourceKey> history_;
  std::size_t position_ = 0;
};

// An image or animated image (resolved by the manager's GetImageSet, or
// LoadImageSetFromLibrary where the owner asks for a packaged set). Its undo
// control is attached to itself as its first control.
class DS_ImageFileLink : public DS_FileLink3 {
 public:
  DS_ImageFileLink() { AttachUndo(); }
  explicit DS_ImageFileLink(ResourceKey k) : DS_FileLink3(std::move(k)) { AttachUndo(); }
  DS_ImageFileLink(const DS_ImageFileLink& other) : DS_FileLink3(other) { AttachUndo(); }
  DS_ImageFileLink& operator=(const DS_ImageFileLink& other) {
    DS_FileLink3::operator=(other);
    return *this;
  }

  UndoImage undo;

 private:
  void AttachUndo();
};

// A mesh in the DirectX mesh format (GetMesh).
class DS_MeshFile : public DS_FileLink3 {
 public:
  using DS_FileLink3::DS_FileLink3;
};

// A compiled effect (GetEffect).
class DS_HLSLEffectFile : public DS_FileLink3 {
 public:
  using DS_FileLink3::DS_FileLink3;
};

// Reads a link's stored form directly from an archive.
void ReadFileLink(DS_IOF_Virtual& ar, DS_FileLink3& link);
