#pragma once
// The user's temporary folder (GetTempPath) and file checks through Win32.

#include "platform/temp_files.h"

namespace platform {

class Win32TempFiles : public TempFiles {
 public:
  bool FileExists(const std::u16string& path) const override;
  std::u16string WriteTempFile(const std::u16string& plain_name,
                               std::span<const std::uint8_t> bytes) override;
};

}  // namespace platform
