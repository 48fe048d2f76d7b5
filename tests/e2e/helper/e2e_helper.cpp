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
//                             kernel handles (counted in the system's handle
//                             list), GDI objects (the used entries of the GDI
//                             handle table its process block names) and USER
//                             objects as Win32 reports them; -1 when it
//                             cannot say
//
// A window is listed as one line:
//   hwnd=<n> topmost=<0|1> caption=<0|1> child=<0|1> x=<n> y=<n> cx=<n> cy=<n>
//   client=<w>x<h>
// (x, y: the window's corner; cx, cy: its client area's, on the screen)
// followed by one line per child window: "  text=<text>".
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The system's handle list: every open kernel handle with its process.
struct HandleEntry {
  ULONG process_id;
  UCHAR object_type;
  UCHAR flags;
  USHORT handle;
  PVOID object;
  ACCESS_MASK access;
};
struct HandleList {
  ULONG count;
  HandleEntry handles[1];
};
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

long long KernelHandles(DWORD pid) {
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  std::vector<unsigned char> buffer(1 << 20);
  for (;;) {
    ULONG needed = 0;
    const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == kInfoLengthMismatch && buffer.size() < (256u << 20)) {
      buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed));
      continue;
    }
    if (status < 0) return -1;
    break;
  }
  const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
  const std::size_t room = (buffer.size() - offsetof(HandleList, handles)) / sizeof(HandleEntry);
  long long count = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(list->count, room); ++i)
    if (list->handles[i].process_id == pid) ++count;
  return count;
}

// An entry of the GDI handle table (the same on 32- and 64-bit processes).
struct GdiEntry {
  unsigned long long object;
  ULONG owner;
  USHORT unique;
  UCHAR type;  // 0: a free entry
  UCHAR flags;
  unsigned long long user;
};
static_assert(sizeof(GdiEntry) == 24);
constexpr std::size_t kGdiEntries = 0x10000;

// The used entries of the GDI handle table named by the process block of
// `process` (a 64-bit process, like this helper): the objects its GDI holds.
long long GdiObjects(HANDLE process) {
  struct BasicInformation {
    LONG exit_status;
    PVOID peb;
    ULONG_PTR affinity;
    LONG priority;
    ULONG_PTR pid;
    ULONG_PTR parent;
  } info{};
  using Query = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  if (!query || query(process, 0, &info, sizeof(info), nullptr) < 0 || !info.peb) return -1;
  constexpr std::size_t kPebGdiTable = 0xF8;  // in a 64-bit process block
  unsigned long long table = 0;
  SIZE_T read = 0;
  if (!ReadProcessMemory(process, static_cast<const char*>(info.peb) + kPebGdiTable, &table, sizeof(table), &read) ||
      read != sizeof(table) || !table)
    return -1;
  std::vector<GdiEntry> entries(kGdiEntries);
  if (!ReadProcessMemory(process, reinterpret_cast<const void*>(static_cast<ULONG_PTR>(table)), entries.data(),
                         entries.size() * sizeof(GdiEntry), &read) ||
      read != entries.size() * sizeof(GdiEntry))
    return -1;
  return std::count_if(entries.begin(), entries.end(), [](const GdiEntry& e) { return e.type != 0; });
}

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
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return 1;
    std::printf("handles=%lld gdi=%lld user=%lu\n", KernelHandles(pid), GdiObjects(process),
                GetGuiResources(process, GR_USEROBJECTS));
    CloseHandle(process);
    return 0;
  }
  std::fprintf(stderr, "usage: e2e_helper parent W H | windows TITLE | close TITLE | post ... | counts TITLE\n");
  return 2;
}
