/*
 * Tests for files and writes named files into the user's temporary folder, giving back the full
 * path or an empty string. The name is checked before any path is built from it, and a file that
 * could not be written whole is deleted again.
 */
#include "platform/win32/win32_temp_files.h"

#include <windows.h>

#include <algorithm>

#include "core/text.h"

namespace platform {

bool Win32TempFiles::FileExists(const std::u16string& path) const {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(core::ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string Win32TempFiles::WriteTempFile(const std::u16string& plain_name,
                                             std::span<const std::uint8_t> bytes) {
  if (!IsPlainFileName(plain_name)) return {};
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return {};
  std::wstring path(folder, length);
  if (path.back() != L'\\') path += L'\\';
  path += core::ToWide(plain_name);

  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    // WriteFile takes a 32-bit count, so the data goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes writes of 1, 1 and 0.5 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
    done += written;
  }
  // Closing comes before the deletion below, which would fail while this unshared handle is open.
  CloseHandle(file);
  if (!ok) {
    DeleteFileW(path.c_str());
    return {};
  }
  return core::FromWide(path);
}

}  // namespace platform
