/*
 * Writes files into one private folder, which the first WriteTempFile makes and later calls reuse.
 * Returned paths are good only while the object lives, since its destructor removes the folder.
 */
#include "player/file_temp_files.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace player {

FileTempFiles::~FileTempFiles() {
  std::error_code error;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
}

bool FileTempFiles::FileExists(const std::u16string& path) const {
  std::error_code error;
  // Documents made on Windows record Windows paths; those never exist here.
  return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

std::u16string FileTempFiles::WriteTempFile(const std::u16string& plain_name, std::span<const std::uint8_t> bytes) {
  if (!platform::IsPlainFileName(plain_name)) return {};
  if (folder_.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/glimmerplayer-XXXXXX";
    // mkdtemp fills in the six X characters in place. folder_ is set only after it succeeds, so a
    // failure leaves it empty and the next call tries again.
    if (!mkdtemp(pattern.data())) return {};
    folder_ = pattern;
  }
  const std::filesystem::path file = folder_ / std::filesystem::path(plain_name);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return {};
  return file.u16string();
}

}  // namespace player
