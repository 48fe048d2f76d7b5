#pragma once
// Where the player's scene comes from: a scene document file (.dds), or a
// saver (any Windows image) that carries its document as resource "DDS"
// 107. Either way resource libraries are looked for in the file's folder,
// and the saver's own resources serve as the program's.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/pe_file_resources.h"

namespace player {

// The document resource of a saver.
constexpr std::uint16_t kDocumentResourceId = 107;
// Scene documents larger than this are not read.
constexpr std::uintmax_t kMaxDocumentFileBytes = 512u << 20;

struct SceneSource {
  std::vector<std::uint8_t> file_bytes;  // of a document file
  std::span<const std::uint8_t> document;
  std::unique_ptr<platform::ModuleResources> modules;
};

// False with a message for a file that cannot be read, an image that is
// malformed or carries no document. media_folder: the installed default
// media (media_folder.h), for what the saver or the document's folder lack;
// none when empty.
bool OpenSceneSource(const std::filesystem::path& path, SceneSource* source, std::string* error,
                     const std::filesystem::path& media_folder = {});

// Reads the document as playing it will (without any device); nothing when
// it reads, otherwise the reader's error with the offset where it stopped.
std::optional<std::string> CheckDocument(std::span<const std::uint8_t> document);

}  // namespace player
