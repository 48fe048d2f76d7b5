#pragma once
// Temporary files on disk: a folder of the player's own, made on first use
// under $TMPDIR (or /tmp) with a name no other process can take, and
// removed with its files when the object goes.

#include <filesystem>
#include <string>

#include "platform/temp_files.h"

namespace player {

class FileTempFiles : public platform::TempFiles {
 public:
  FileTempFiles() = default;
  FileTempFiles(const FileTempFiles&) = delete;
  FileTempFiles& operator=(const FileTempFiles&) = delete;
  ~FileTempFiles() override;

  bool FileExists(const std::u16string& path) const override;
  std::u16string WriteTempFile(const std::u16string& plain_name, std::span<const std::uint8_t> bytes) override;

 private:
  std::filesystem::path folder_;  // empty until the first file
};

}  // namespace player
