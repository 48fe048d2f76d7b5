// A small Windows program the end-to-end tests run beside the saver:
//
//   e2e_helper parent W H     opens a top-level window with a W x H client
//                             area, prints its handle, then reads commands
//                             from stdin: "children" lists its child windows,
//                             "destroy" destroys it and ends the program
//   e2e_helper windows TITLE  lists the top-level windows titled TITLE
//   e2e_helper close TITLE    sends WM_CLOSE to the windows titled TITLE
//   e2e_helper post TITLE MESSAGE WPARAM LPARAM
//                             posts a message to the windows titled TITLE
//   e2e_helper counts TITLE   prints "handles=<n> gdi=<n> user=<n>" for the
//                             process of the first window titled TITLE: its
//                             kernel handles, GDI and USER objects as Win32
//                             reports them (-1 when it cannot say)
//
// A window is listed as one line:
//   hwnd=<n> topmost=<0|1> caption=<0|1> child=<0|1> x=<n> y=<n> cx=<n> cy=<n>
//   client=<w>x<h>
// (x, y: the window's corner; cx, cy: its client area's, on the screen)
// followed by one line per child window: "  text=<text>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Narrow(const wchar_t* s) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Widen(const char* s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, out.data(), n);
  return out;
}

void PrintWindow(HWND w, bool with_children);

BOOL CALLBACK PrintChild(HWND w, LPARAM) {
  wchar_t text[1024] = L"";
  GetWindowTextW(w, text, 1024);
  std::printf("  text=%s\n", Narrow(text).c_str());
  PrintWindow(w, false);
  return TRUE;
}

void PrintWindow(HWND w, bool with_children) {
  RECT client{}, rect{};
  GetClientRect(w, &client);
  GetWindowRect(w, &rect);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  const LONG ex = GetWindowLongW(w, GWL_EXSTYLE);
  std::printf("%shwnd=%lld topmost=%d caption=%d child=%d visible=%d x=%ld y=%ld cx=%ld cy=%ld client=%ldx%ld\n",
              with_children ? "" : "  ", static_cast<long long>(reinterpret_cast<INT_PTR>(w)),
              (ex & WS_EX_TOPMOST) ? 1 : 0, (style & WS_CAPTION) == WS_CAPTION ? 1 : 0,
              (style & WS_CHILD) ? 1 : 0, IsWindowVisible(w) ? 1 : 0, rect.left, rect.top, origin.x,
              origin.y, client.right, client.bottom);
  if (with_children) EnumChildWindows(w, PrintChild, 0);
}

struct Search {
  std::wstring title;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND w, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  wchar_t text[512] = L"";
  GetWindowTextW(w, text, 512);
  if (search->title == text) search->found.push_back(w);
  return TRUE;
}

std::vector<HWND> TopLevelWindows(const char* title) {
  Search search{Widen(title), {}};
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND g_parent = nullptr;

LRESULT CALLBACK ParentProc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  if (message == WM_APP) DestroyWindow(w);
  return DefWindowProcW(w, message, wparam, lparam);
}

DWORD WINAPI ReadCommands(void*) {
  char line[256];
  while (std::fgets(line, sizeof line, stdin)) {
    if (std::strncmp(line, "children", 8) == 0) {
      EnumChildWindows(g_parent, PrintChild, 0);
      std::printf("end\n");
      std::fflush(stdout);
    } else if (std::strncmp(line, "destroy", 7) == 0) {
      break;
    }
  }
  PostMessageW(g_parent, WM_APP, 0, 0);
  return 0;
}

int RunParent(int width, int height) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ParentProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"E2EPreviewParent";
  RegisterClassW(&wc);
  g_parent = CreateWindowExW(0, wc.lpszClassName, L"Preview Parent", WS_POPUP | WS_VISIBLE, 100,
                             100, width, height, nullptr, nullptr, wc.hInstance, nullptr);
  if (!g_parent) return 1;
  std::printf("%lld\n", static_cast<long long>(reinterpret_cast<INT_PTR>(g_parent)));
  std::fflush(stdout);
  CreateThread(nullptr, 0, ReadCommands, nullptr, 0, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "parent") == 0) return RunParent(std::atoi(argv[2]), std::atoi(argv[3]));
  if (argc == 3 && std::strcmp(argv[1], "windows") == 0) {
    for (HWND w : TopLevelWindows(argv[2])) PrintWindow(w, true);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    const auto windows = TopLevelWindows(argv[2]);
    for (HWND w : windows) PostMessageW(w, WM_CLOSE, 0, 0);
    return windows.empty() ? 1 : 0;
  }
  if (argc == 6 && std::strcmp(argv[1], "post") == 0) {
    const auto windows = TopLevelWindows(argv[2]);
    for (HWND w : windows)
      PostMessageW(w, static_cast<UINT>(std::strtoul(argv[3], nullptr, 0)),
                   std::strtoull(argv[4], nullptr, 0), std::strtoll(argv[5], nullptr, 0));
    return windows.empty() ? 1 : 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "counts") == 0) {
    const auto windows = TopLevelWindows(argv[2]);
    if (windows.empty()) return 1;
    DWORD pid = 0;
    GetWindowThreadProcessId(windows[0], &pid);
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!process) return 1;
    DWORD handles = 0;
    const long long handle_count = GetProcessHandleCount(process, &handles) ? static_cast<long long>(handles) : -1;
    std::printf("handles=%lld gdi=%lu user=%lu\n", handle_count, GetGuiResources(process, GR_GDIOBJECTS),
                GetGuiResources(process, GR_USEROBJECTS));
    CloseHandle(process);
    return 0;
  }
  std::fprintf(stderr, "usage: e2e_helper parent W H | windows TITLE | close TITLE | post ... | counts TITLE\n");
  return 2;
}
