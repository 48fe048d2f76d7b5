// Process entry of glimmersaver.scr and the first, minimal host: one window
// per drawing mode, a Direct3D 9 device that clears it every frame, the end
// on user input in the full-screen mode, and the error text in the window
// when Direct3D 9 is not available.

#include <windows.h>

#include <d3d9.h>

#include <string>

#include "core/errors.h"
#include "core/text.h"
#include "host/command_line.h"
#include "resource_ids.h"

namespace {

using Direct3DCreate9Fn = IDirect3D9*(WINAPI*)(UINT);

constexpr UINT kSdkVersion = 32;  // D3D_SDK_VERSION of Direct3D 9
constexpr int kTestClientWidth = 600;
constexpr int kTestClientHeight = 400;

// State shared by the start-up code, the loop and the window procedure, which gets no context
// pointer of its own and so reads g_saver. The Direct3D pointers are raw and owned: RunLoop
// releases device, wWinMain releases d3d and then frees the module.
struct Saver {
  HINSTANCE instance = nullptr;
  host::CommandLine command;
  HWND window = nullptr;
  HMODULE d3d9_module = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  // The first failure. A value other than kOk before RunLoop keeps the device from being created,
  // and at any time it makes WM_PAINT draw the message.
  core::HResult error = core::kOk;
  std::wstring title = L"Screen Saver";
};

Saver g_saver;

// With a buffer size of 0, LoadStringW stores a pointer to the resource itself instead of copying.
// That text has no guaranteed terminator, so the returned length bounds the copy; a missing string
// gives an empty one.
std::wstring LoadText(UINT id) {
  const wchar_t* text = nullptr;
  const int length = LoadStringW(g_saver.instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? std::wstring(text, length) : std::wstring();
}

std::wstring ErrorText(core::HResult code) { return LoadText(core::ErrorStringId(code)); }

// Keeps the first code, since later failures can follow from it: kErrFail from the window stays
// when kErrNoDirect3D comes after it.
void EnterErrorMode(core::HResult code) {
  if (g_saver.error == core::kOk) g_saver.error = code;
}

bool EndsOnInput() { return g_saver.command.mode == host::RunMode::Saver; }

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // In the other modes keys and buttons are consumed without effect.
      if (EndsOnInput()) PostQuitMessage(0);
      return 0;
    case WM_SETCURSOR:
      if (EndsOnInput()) {
        SetCursor(nullptr);
        // TRUE ends the handling here; DefWindowProcW would put the class's arrow back.
        return TRUE;
      }
      break;
    case WM_PAINT:
      // Without an error the message goes to DefWindowProcW, which validates the window, and
      // DrawFrame supplies the picture.
      if (g_saver.error != core::kOk) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT rc;
        GetClientRect(window, &rc);
        FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        const std::wstring text = ErrorText(g_saver.error);
        DrawTextW(dc, text.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
        EndPaint(window, &ps);
        return 0;
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool OpenWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = g_saver.instance;
  wc.hIcon = LoadIconW(g_saver.instance, MAKEINTRESOURCEW(IDI_GLIMMERSAVER));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = L"GlimmersaverWindow";
  RegisterClassW(&wc);

  switch (g_saver.command.mode) {
    case host::RunMode::Windowed: {
      const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
      RECT rc = {0, 0, kTestClientWidth, kTestClientHeight};
      // Grows the client size by the frame, so left and top turn negative: borders of 8 and a top
      // edge of 31 give {-8, -31, 608, 408}, a window of 616 x 439.
      AdjustWindowRect(&rc, style, FALSE);
      g_saver.window = CreateWindowW(wc.lpszClassName, g_saver.title.c_str(), style, CW_USEDEFAULT,
                                     CW_USEDEFAULT, rc.right - rc.left, rc.bottom - rc.top, nullptr,
                                     nullptr, g_saver.instance, nullptr);
      break;
    }
    case host::RunMode::Saver:
      g_saver.window = CreateWindowExW(
          WS_EX_TOPMOST, wc.lpszClassName, g_saver.title.c_str(), WS_POPUP | WS_VISIBLE, 0, 0,
          GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
          g_saver.instance, nullptr);
      break;
    case host::RunMode::Preview: {
      HWND parent = reinterpret_cast<HWND>(static_cast<INT_PTR>(g_saver.command.parent));
      RECT rc = {};
      // Without a parent rc stays empty and creating a WS_CHILD window fails, so the function
      // returns false.
      if (parent) GetClientRect(parent, &rc);
      g_saver.window = CreateWindowW(wc.lpszClassName, g_saver.title.c_str(), WS_CHILD | WS_VISIBLE,
                                     0, 0, rc.right, rc.bottom, parent, nullptr, g_saver.instance,
                                     nullptr);
      break;
    }
    default:
      // The remaining modes need no window, which counts as success.
      return true;
  }
  return g_saver.window != nullptr;
}

// Direct3D 9 is loaded at run time so that a machine without it gets the
// program's own message rather than a loader failure.
void CreateDirect3D() {
  g_saver.d3d9_module = LoadLibraryW(L"d3d9.dll");
  auto create = g_saver.d3d9_module ? reinterpret_cast<Direct3DCreate9Fn>(reinterpret_cast<void*>(
                                          GetProcAddress(g_saver.d3d9_module, "Direct3DCreate9")))
                                    : nullptr;
  g_saver.d3d = create ? create(kSdkVersion) : nullptr;
  if (!g_saver.d3d) EnterErrorMode(core::kErrNoDirect3D);
}

// Needs d3d and the window; RunLoop calls it only while error is kOk, which means CreateDirect3D
// succeeded. The back buffer size stays 0, so Direct3D takes the window's client size. Windowed is
// TRUE for the full-screen mode too: there the window itself covers the screen.
void CreateDevice() {
  D3DPRESENT_PARAMETERS pp = {};
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.BackBufferFormat = D3DFMT_UNKNOWN;
  pp.hDeviceWindow = g_saver.window;
  // Present does not wait for the monitor's refresh; the Sleep in RunLoop sets the pace.
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  const HRESULT hr = g_saver.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, g_saver.window,
                                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                               &g_saver.device);
  if (FAILED(hr)) EnterErrorMode(core::kErrCreateDevice);
}

void DrawFrame() {
  g_saver.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
  if (SUCCEEDED(g_saver.device->BeginScene())) g_saver.device->EndScene();
  g_saver.device->Present(nullptr, nullptr, nullptr, nullptr);
}

int RunLoop() {
  if (g_saver.error == core::kOk) CreateDevice();
  // Asks for a WM_PAINT, so that an error found after the window first appeared still gets its
  // text drawn.
  InvalidateRect(g_saver.window, nullptr, TRUE);
  MSG msg = {};
  for (;;) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      // Empties the queue before the next frame, so a burst of input does not wait 30 ms per
      // message.
      continue;
    }
    Sleep(30);
    // After an error there is no device, and the loop only handles messages.
    if (g_saver.device) DrawFrame();
  }
  if (g_saver.device) g_saver.device->Release();
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Must come first: LoadText reads the instance.
  g_saver.instance = instance;
  g_saver.title = LoadText(IDS_WINDOW_TITLE);
  g_saver.command = host::ParseArguments(core::FromWide(GetCommandLineW()));

  switch (g_saver.command.mode) {
    case host::RunMode::Preview:
    case host::RunMode::Saver:
    case host::RunMode::Windowed:
      if (!OpenWindow()) EnterErrorMode(core::kErrFail);
      break;
    default:
      break;
  }
  CreateDirect3D();

  int exit_code = 0;
  switch (g_saver.command.mode) {
    case host::RunMode::Preview:
    case host::RunMode::Saver:
    case host::RunMode::Windowed:
      if (g_saver.window) exit_code = RunLoop();
      break;
    case host::RunMode::Configure:
      if (g_saver.error != core::kOk)
        MessageBoxW(nullptr, ErrorText(g_saver.error).c_str(), g_saver.title.c_str(),
                    MB_ICONERROR | MB_OK);
      break;
    default:
      break;
  }
  if (g_saver.d3d) g_saver.d3d->Release();
  // Last, because the code of the released interfaces lives in this library.
  if (g_saver.d3d9_module) FreeLibrary(g_saver.d3d9_module);
  return exit_code;
}
