#pragma once
// The user's temporary folder: where audio files carried by a document are
// written so that the audio player can open them by name.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class TempFiles {
 public:
  virtual ~TempFiles() = default;

  // True when a file exists at the path (any path, not only temporary ones).
  virtual bool FileExists(const std::u16string& path) const = 0;
  // Writes the bytes to the file of that name in the temporary folder,
  // replacing an older one. The name must be a plain file name (see
  // IsPlainFileName); anything else is refused. Returns the file's full path,
  // or an empty string when nothing was written.
  virtual std::u16string WriteTempFile(const std::u16string& plain_name,
                                       std::span<const std::uint8_t> bytes) = 0;
};

// Longer names are refused rather than cut: Windows allows 255 characters
// per name, and the folder's own path comes in front.
inline constexpr std::size_t kMaxPlainFileNameLength = 200;

// A name that stays inside the folder it is joined to on every platform:
// not empty, no separator of either kind, no drive or stream colon, no
// characters Windows refuses in names, not "." or "..", not a device name
// (CON, NUL, COM1, ... also with an extension) and no trailing dot or space
// (Windows strips those, which would change the name).
bool IsPlainFileName(const std::u16string& name);

// A path named by outside data (a scene document) that may be opened: not
// empty, not on a network share or in a device namespace (no two leading
// separators of either kind, no '?' anywhere, as in the "\\?\" and
// "\??\" forms), and a last part that is no device name. Whether a file is
// there is not asked.
bool IsLocalFilePath(std::u16string_view path);

}  // namespace platform
