#pragma once
// Module resources read from Windows executable images on disk, for
// programs that are not Windows programs (the native player): the program's
// own resources come from a chosen image (a saver, .scr), resource
// libraries are image files in one folder, found by their bare file name
// ignoring the case of ASCII letters as the Windows file system does. Each
// file is read once, whole, and parsed by the portable PE reader; nothing
// in it runs.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/module_resources.h"
#include "platform/pe_resources.h"

namespace platform {

// Images larger than this are not read (the largest saver with its media
// is far smaller).
constexpr std::uintmax_t kMaxImageFileBytes = 512u << 20;

// A PE image read from a file, with the bytes it points into.
class PeFile {
 public:
  // Nothing, and a problem saying why, for a file that cannot be read or is
  // no valid image.
  static std::unique_ptr<PeFile> Open(const std::filesystem::path& path, PeProblem* problem = nullptr);
  const PeImage& image() const { return *image_; }
  // The bytes of the first resource of that type and id; empty when none.
  std::span<const std::uint8_t> Resource(ResourceType type, std::int64_t id) const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::optional<PeImage> image_;
};

class PeFileModuleResources : public ModuleResources {
 public:
  // program: the image whose resources are the program's own (may be null);
  // library_folder: where libraries are looked for.
  PeFileModuleResources(std::unique_ptr<PeFile> program, std::filesystem::path library_folder);

  std::span<const std::uint8_t> ProgramResource(ResourceType type, std::int64_t id) override;
  LibraryHandle OpenLibrary(std::u16string_view file_name) override;
  std::span<const std::uint8_t> LibraryResource(LibraryHandle library, ResourceType type, std::int64_t id) override;

 private:
  std::unique_ptr<PeFile> program_;
  std::filesystem::path folder_;
  // Opened libraries by lower-case name; null for a name that failed.
  std::map<std::u16string, std::unique_ptr<PeFile>> libraries_;
};

}  // namespace platform
