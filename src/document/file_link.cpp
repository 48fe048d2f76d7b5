/*
 * Makes and compares the keys that links store, and steps an image link's key through its undo
 * history. A change through SetKey notifies the attached controls, and the undo control answers by
 * copying the key into its shadow. Undo steps run the other way: they swap the shadow with a
 * history entry, then write it to the link.
 */
#include "document/file_link.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {
std::atomic<std::int64_t> generated_stamps{0};
}  // namespace

ResourceKey ResourceKey::FromLibrary(std::u16string library_name, std::int64_t resource_id) {
  return ResourceKey(std::move(library_name), resource_id);
}

ResourceKey ResourceKey::FromPath(std::u16string path) {
  std::error_code error;
  const std::filesystem::path p(path);
  const auto modified = std::filesystem::last_write_time(p, error);
  std::int64_t stamp = 0;
  if (!error) {
    // The epoch of file_clock depends on the implementation, so the time is converted to the
    // system clock before seconds since 1970 are counted.
    const auto system = std::chrono::file_clock::to_sys(modified);
    stamp = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
  }
  return ResourceKey(std::move(path), stamp);
}

ResourceKey ResourceKey::FromLibraryFile(const LibraryFile& file) {
  if (file.resource_id != 0) return FromLibrary(file.library_name, file.resource_id);
  // The fresh stamp makes two calls for the same file return unequal keys.
  return ResourceKey(file.file_name, NextGeneratedStamp());
}

std::int64_t ResourceKey::NextGeneratedStamp() { return ++generated_stamps; }

bool ResourceKey::IsLibraryName() const {
  const auto dot = name.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  // Only the part from the last dot counts: "a.b.DLL" gives ".DLL", which folds to ".dll" and
  // matches.
  std::u16string extension = name.substr(dot);
  for (char16_t& c : extension) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return extension == u".dll";
}

void TransferKey(FieldIO& io, ResourceKey& key) {
  io.String("name", key.name);
  io.Int64("stamp", key.stamp);
}

DS_FileLink3::~DS_FileLink3() = default;

void DS_FileLink3::SetKey(const ResourceKey& k) {
  if (k == key) return;
  key = k;
  NotifyChanged(nullptr);
}

void DS_ImageFileLink::AttachUndo() {
  undo.param = this;
  AddControl(&undo);
  undo.shadow = key;
}

UndoImage::~UndoImage() {
  // Embedded in its link: it leaves the list before the parameter part dies.
  if (param) param->RemoveControl(this);
}

void UndoImage::OnParamChanged(params::MediaControl*) {
  if (param) shadow = param->key;
}

void UndoImage::StoreShadow() {
  if (param && !(shadow == param->key)) {
    param->key = shadow;
    param->NotifyChanged(this);
  }
}

void UndoImage::StepBack() {
  if (position_ < history_.size()) {
    // The swap keeps the undone key for StepForward. With history [A] and shadow B, stepping back
    // gives shadow A, history [B] and position 1; stepping forward restores both.
    std::swap(shadow, history_[position_]);
    ++position_;
  }
  StoreShadow();
}

void UndoImage::StepForward() {
  if (position_ > 0) {
    --position_;
    std::swap(shadow, history_[position_]);
  }
  StoreShadow();
}

void UndoImage::Record() {
  // Entries before position_ are the steps that could be redone; recording a new state drops them.
  history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(position_));
  history_.insert(history_.begin(), shadow);
  if (history_.size() > kMaxEntries) history_.pop_back();
  position_ = 0;
}

void DS_FileLink3::Transfer(FieldIO& io, const char* name) {
  io.BeginGroup(name);
  if (io.Reading()) {
    // An empty stored name leaves its target unchanged, so reading straight into key could pair
    // the old name with the new stamp.
    ResourceKey fresh;
    TransferKey(io, fresh);
    key = std::move(fresh);
  } else {
    TransferKey(io, key);
  }
  io.EndGroup();
}

void ReadFileLink(DS_IOF_Virtual& ar, DS_FileLink3& link) {
  FieldReader reader(ar);
  link.Transfer(reader, "");
}
