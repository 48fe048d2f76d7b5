// Stands in for a web browser in the tests: writes the arguments it was
// started with, one a line (UTF-8), to the file GLIMMER_BROWSER_RECORD names.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>

int wmain() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"GLIMMER_BROWSER_RECORD", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args) return 1;
  FILE* out = _wfopen(path, L"wb");
  if (!out) return 1;
  for (int i = 1; i < count; ++i) {
    char line[4096];
    const int len = WideCharToMultiByte(CP_UTF8, 0, args[i], -1, line, sizeof(line), nullptr, nullptr);
    if (len > 0) std::fprintf(out, "%s\n", line);
  }
  std::fclose(out);
  LocalFree(args);
  return 0;
}
