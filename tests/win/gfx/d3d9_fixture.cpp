/*
 * Runs each test against a real Direct3D 9 device and reads the drawn pixels back. SetUp opens the
 * window and begins a scene, the test draws and probes through Pixel or ExpectPixel, and TearDown
 * ends the scene and closes the window. Drawing goes through the wrapper while reading uses the
 * native pointer, and both refer to one device. References to the wrapper must be dropped before
 * the native device is released, or the leak check in Close fails.
 */
#include "d3d9_fixture.h"

#include <cstdio>
#include <cstring>

#include "../../common/windowed_d3d9.h"
#include "core/math.h"

namespace gfx::test {
namespace {

LRESULT CALLBACK WindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

}  // namespace

// After a failed step, the window, interface or device already created stays in its member, and
// Close releases it from the destructor.
bool D3D9Window::Open(int width, int height, std::string* error) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"glimmer_gfx_test";
  RegisterClassW(&wc);  // fails harmlessly after the first test
  // The outer size includes the frame and caption, hence the margin: a 64 x 64 back buffer asks
  // for a 96 x 128 window.
  window_ = CreateWindowW(wc.lpszClassName, L"gfx test", WS_OVERLAPPEDWINDOW, 0, 0, width + 32, height + 64, nullptr,
                          nullptr, wc.hInstance, nullptr);
  if (!window_) return *error = "CreateWindow", false;
  d3d9_module_ = LoadLibraryW(L"d3d9.dll");
  if (!d3d9_module_) return *error = "LoadLibrary d3d9.dll", false;
  using Create = IDirect3D9*(WINAPI*)(UINT);
  auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(d3d9_module_, "Direct3DCreate9")));
  d3d_ = create ? create(D3D_SDK_VERSION) : nullptr;
  if (!d3d_) return *error = "Direct3DCreate9", false;
  if (FAILED(CreateWindowedDevice(d3d_, window_, width, height, &native))) return *error = "CreateDevice", false;
  device = d3d9::WrapDevice(native);
  // Probes read from native what tests draw through device, so the wrapper must hold this very
  // device.
  if (!device || d3d9::NativeDevice(device.Get()) != native) return *error = "WrapDevice", false;
  return true;
}

// Runs twice in a fixture, from TearDown and from the destructor; the cleared pointers make the
// second run do nothing.
void D3D9Window::Close() {
  device = nullptr;
  if (native) {
    // Release returns the references left. A surface or buffer still alive holds one on the
    // device, so anything but 0 means a leak.
    EXPECT_EQ(native->Release(), 0u) << "a device object was leaked";
  }
  native = nullptr;
  if (d3d_) d3d_->Release();
  d3d_ = nullptr;
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
}

std::vector<std::uint8_t> ReadFileBytes(const char* path) {
  std::vector<std::uint8_t> data;
  if (FILE* f = std::fopen(path, "rb")) {
    std::uint8_t buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
  }
  return data;
}

bool ReadSurface(IDirect3DDevice9* device, IDirect3DSurface9* surface, std::vector<std::uint32_t>* argb,
                 std::uint32_t* width, std::uint32_t* height) {
  D3DSURFACE_DESC desc;
  // The copy loop reads one 32-bit word per pixel, so other formats are refused. The outputs stay
  // untouched on failure.
  if (!surface || FAILED(surface->GetDesc(&desc)) ||
      (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8R8G8B8))
    return false;
  IDirect3DSurface9* copy = nullptr;
  IDirect3DSurface9* readable = surface;
  // GetRenderTargetData needs a system memory target of the same size and format; a surface
  // already there is locked directly.
  if (desc.Pool != D3DPOOL_SYSTEMMEM) {
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr)))
      return false;
    if (FAILED(device->GetRenderTargetData(surface, copy))) {
      copy->Release();
      return false;
    }
    readable = copy;
  }
  D3DLOCKED_RECT r;
  const bool locked = SUCCEEDED(readable->LockRect(&r, nullptr, D3DLOCK_READONLY));
  if (locked) {
    // The X byte carries no meaning, so it is forced to full alpha: 0x00102030 becomes 0xFF102030.
    const std::uint32_t opaque = desc.Format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    argb->resize(std::size_t(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
      // Pitch counts bytes and may exceed Width * 4, so rows are stepped in bytes while the result
      // is packed.
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(r.pBits) + y * r.Pitch);
      for (UINT x = 0; x < desc.Width; ++x) (*argb)[std::size_t(y) * desc.Width + x] = row[x] | opaque;
    }
    readable->UnlockRect();
    *width = desc.Width;
    *height = desc.Height;
  }
  if (copy) copy->Release();
  return locked;
}

void D3D9Test::SetUp() {
  std::string error;
  ASSERT_TRUE(window_.Open(back_buffer_width, back_buffer_height, &error)) << error;
  native = window_.native;
  device = window_.device;
  // The layer's base states: no depth test, no lighting, no culling.
  device->SetRenderState(RenderState::ZEnable, kFalse);
  device->SetRenderState(RenderState::Lighting, kFalse);
  device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
  ASSERT_EQ(device->BeginScene(), core::kOk);
}

void D3D9Test::TearDown() {
  // TearDown also runs after a failed SetUp, when device may still be null.
  if (device) device->EndScene();
  device = nullptr;
  native = nullptr;
  window_.Close();
}

Rgb D3D9Test::Pixel(int x, int y) {
  IDirect3DSurface9* rt = nullptr;
  std::vector<std::uint32_t> argb;
  std::uint32_t w = 0, h = 0;
  // Stays at -1 per channel if the read fails or the point lies outside the target.
  Rgb out{-1, -1, -1};
  // ReadSurface must come before the bounds checks because it fills w and h. The cast turns a
  // negative coordinate into a huge one, so one comparison rejects both ends.
  if (SUCCEEDED(native->GetRenderTarget(0, &rt)) && ReadSurface(native, rt, &argb, &w, &h) && std::uint32_t(x) < w &&
      std::uint32_t(y) < h) {
    const std::uint32_t c = argb[std::size_t(y) * w + x];
    out = {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
  }
  if (rt) rt->Release();
  return out;
}

void D3D9Test::ExpectPixel(int x, int y, Rgb want, int tolerance, const std::string& what) {
  const Rgb got = Pixel(x, y);
  EXPECT_TRUE(std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
              std::abs(got.b - want.b) <= tolerance)
      << what << " at (" << x << ", " << y << "): got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
      << want.r << ", " << want.g << ", " << want.b << ")";
}

void D3D9Test::SetPixelCamera() {
  device->SetTransform(TransformState::World, core::Identity());
  device->SetTransform(TransformState::View, core::LookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0}));
  // Bottom kSize and top 0 put y = 0 at the upper edge: (16, 48) maps to (-0.5, -0.5) in clip
  // space.
  device->SetTransform(TransformState::Projection, core::OrthoOffCenterLH(0, kSize, kSize, 0, -5000, 5000));
}

// The caller must supply 4 * stride bytes, 80 for TexVertex. If creation fails, the result is
// null.
Ref<VertexBuffer> D3D9Test::Quad(const void* vertices, std::uint32_t stride, std::uint32_t fvf) {
  Ref<VertexBuffer> vb;
  EXPECT_EQ(device->CreateVertexBuffer(4 * stride, Usage::WriteOnly, fvf, Pool::Managed, &vb), core::kOk);
  if (!vb) return vb;
  void* p = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &p, 0), core::kOk);
  std::memcpy(p, vertices, 4 * stride);
  vb->Unlock();
  return vb;
}

}  // namespace gfx::test
