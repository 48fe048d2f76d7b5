/*
 * Stores written bytes in a map under the folder path plus the name; a refused write gives an
 * empty path.
 */
#include "platform/memory/memory_temp_files.h"

namespace platform {

std::u16string MemoryTempFiles::WriteTempFile(const std::u16string& plain_name,
                                              std::span<const std::uint8_t> bytes) {
  if (fail_writes || !IsPlainFileName(plain_name)) return {};
  std::u16string path = std::u16string(kFolder) + plain_name;
  files[path].assign(bytes.begin(), bytes.end());
  return path;
}

}  // namespace platform
