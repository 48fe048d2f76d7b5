/*
 * Looks up the command registered for opening http links and starts a given command line as a new
 * process, without waiting for it or reporting failure.
 */
#include "platform/win32/process_browser.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "core/text.h"

namespace platform::win32 {

namespace {
constexpr DWORD kCommandCapacity = 260;  // characters
}

std::optional<std::u16string> ProcessBrowser::RegisteredCommand() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return std::nullopt;
  wchar_t text[kCommandCapacity + 1] = {};
  // Leaves out the array's extra element, which is kept for the terminator; a longer value makes
  // the query fail and gives nothing.
  DWORD size = kCommandCapacity * sizeof(wchar_t);
  DWORD type = 0;
  const LSTATUS status =
      RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  // Registry strings may be stored without a terminator. The size comes back in bytes, so 40 puts
  // the zero at index 20.
  text[std::min<DWORD>(size / sizeof(wchar_t), kCommandCapacity)] = L'\0';
  return core::FromWide(text);
}

void ProcessBrowser::Start(const std::u16string& command_line) {
  // CreateProcess may write into the command line it is given.
  std::vector<wchar_t> line(command_line.begin(), command_line.end());
  line.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &process)) {
    // Closing both handles does not end the new process; keeping them would leak.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

}  // namespace platform::win32
