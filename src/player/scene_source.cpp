/*
 * Opens the file a scene comes from and can test that its document reads. The first two bytes
 * decide between a Windows image with the document inside and a bare document. Either way the
 * source ends up with a view of the document and a lookup for its resources. The view owns no
 * bytes, so the whole SceneSource has to be kept while the document is in use.
 */
#include "player/scene_source.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "core/errors.h"
#include "document/archive.h"
#include "document/scene_document.h"
#include "player/media_folder.h"

namespace player {

namespace {

// The scene's own resources, then the installed media.
std::unique_ptr<platform::ModuleResources> WithMedia(std::unique_ptr<platform::ModuleResources> own,
                                                     const std::filesystem::path& media_folder) {
  // Without a media folder the scene's own lookup is returned as it is; otherwise the wrapper
  // takes it over.
  if (media_folder.empty()) return own;
  return std::make_unique<MediaFolderResources>(std::move(own), media_folder);
}

}  // namespace

bool OpenSceneSource(const std::filesystem::path& path, SceneSource* source, std::string* error,
                     const std::filesystem::path& media_folder) {
  *source = SceneSource{};
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // Directories, pipes and devices are refused here too.
  if (ec || !std::filesystem::is_regular_file(path, ec)) {
    *error = path.string() + ": cannot read the file";
    return false;
  }
  char magic[2] = {};
  // "MZ" starts every Windows image, so the content decides and not the extension. A file of fewer
  // than two bytes leaves zeros here and counts as a document.
  std::ifstream(path, std::ios::binary).read(magic, 2);
  const bool image = magic[0] == 'M' && magic[1] == 'Z';
  // A bare name such as "demo.scene" has no parent; its folder is the working directory.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  if (image) {
    platform::PeProblem problem;
    auto file = platform::PeFile::Open(path, &problem);
    if (!file) {
      *error = path.string() + ": not a readable Windows image: " + problem.message + " at offset " +
               std::to_string(problem.offset);
      return false;
    }
    source->document = file->Resource(platform::kDdsResource, kDocumentResourceId);
    if (source->document.empty()) {
      *error = path.string() + ": the image carries no scene document (resource \"DDS\" " +
               std::to_string(kDocumentResourceId) + ")";
      return false;
    }
    // The image moves into the modules here, so the document had to be fetched from it before.
    source->modules =
        WithMedia(std::make_unique<platform::PeFileModuleResources>(std::move(file), folder), media_folder);
    return true;
  }
  // Checked before the buffer is allocated: the limit is 512 * 2^20 = 536870912 bytes.
  if (size == 0 || size > kMaxDocumentFileBytes) {
    *error = path.string() + ": empty, or too large for a scene document";
    return false;
  }
  source->file_bytes.resize(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  // Also fails when the file has become shorter since its size was taken.
  if (!in.read(reinterpret_cast<char*>(source->file_bytes.data()), static_cast<std::streamsize>(size))) {
    *error = path.string() + ": cannot read the file";
    return false;
  }
  // Points into file_bytes, which must not be resized from here on.
  source->document = source->file_bytes;
  source->modules = WithMedia(std::make_unique<platform::PeFileModuleResources>(nullptr, folder), media_folder);
  return true;
}

std::optional<std::string> CheckDocument(std::span<const std::uint8_t> document) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", core::kErrMissingMedia);
  try {
    // The result is dropped: only whether reading throws matters.
    ReadSceneDocument(document);
  } catch (const DocumentError& e) {
    return std::string(core::ErrorMessage(e.code())) + " (" + code + "): " + e.message() + " at offset " +
           std::to_string(e.offset());
  } catch (const std::exception& e) {
    return std::string(core::ErrorMessage(core::kErrMissingMedia)) + " (" + code + "): " + e.what();
  }
  return std::nullopt;
}

}  // namespace player
