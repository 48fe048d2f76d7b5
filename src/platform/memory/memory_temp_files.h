#pragma once
// Temporary files in memory, for tests: the folder is a map from path to
// bytes; other existing files can be added by path.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/temp_files.h"

namespace platform {

class MemoryTempFiles : public TempFiles {
 public:
  // The folder's path as the full paths start with it.
  static constexpr char16_t kFolder[] = u"C:\\Temp\\";

  bool FileExists(const std::u16string& path) const override { return files.contains(path); }
  std::u16string WriteTempFile(const std::u16string& plain_name,
                               std::span<const std::uint8_t> bytes) override;

  // Every file by full path, the temporary ones and those a test adds.
  std::map<std::u16string, std::vector<std::uint8_t>> files;
  // When set, writing fails and nothing is stored.
  bool fail_writes = false;
};

}  // namespace platform
