#include "d3d9_fixture.h"

#include <cstring>

#include "../../common/windowed_d3d9.h"
#include "core/math.h"

namespace gfx::test {
namespace {

LRESULT CALLBACK WindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

}  // namespace

void D3D9Test::SetUp() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"glimmer_gfx_test";
  RegisterClassW(&wc);  // fails harmlessly after the first test
  window_ = CreateWindowW(wc.lpszClassName, L"gfx test", WS_OVERLAPPEDWINDOW, 0, 0, back_buffer_width + 32, back_buffer_height + 64, nullptr,
                          nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window_, nullptr);
  d3d9_module_ = LoadLibraryW(L"d3d9.dll");
  ASSERT_NE(d3d9_module_, nullptr);
  using Create = IDirect3D9*(WINAPI*)(UINT);
  auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(d3d9_module_, "Direct3DCreate9")));
  ASSERT_NE(create, nullptr);
  d3d_ = create(D3D_SDK_VERSION);
  ASSERT_NE(d3d_, nullptr);
  HRESULT hr = CreateWindowedDevice(d3d_, window_, back_buffer_width, back_buffer_height, &native);
  ASSERT_EQ(hr, D3D_OK) << "CreateDevice";
  device = d3d9::WrapDevice(native);
  ASSERT_TRUE(device);
  EXPECT_EQ(d3d9::NativeDevice(device.Get()), native);
  // The layer's base states: no depth test, no lighting, no culling.
  device->SetRenderState(RenderState::ZEnable, kFalse);
  device->SetRenderState(RenderState::Lighting, kFalse);
  device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
  ASSERT_EQ(device->BeginScene(), core::kOk);
}

void D3D9Test::TearDown() {
  if (device) device->EndScene();
  device = nullptr;
  if (native) {
    EXPECT_EQ(native->Release(), 0u) << "a device object was leaked";
  }
  native = nullptr;
  if (d3d_) d3d_->Release();
  if (window_) DestroyWindow(window_);
}

Rgb D3D9Test::Pixel(int x, int y) {
  IDirect3DSurface9* rt = nullptr;
  IDirect3DSurface9* copy = nullptr;
  Rgb out{-1, -1, -1};
  D3DSURFACE_DESC desc;
  if (SUCCEEDED(native->GetRenderTarget(0, &rt)) && SUCCEEDED(rt->GetDesc(&desc)) &&
      SUCCEEDED(native->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                    nullptr)) &&
      SUCCEEDED(native->GetRenderTargetData(rt, copy))) {
    D3DLOCKED_RECT r;
    if (SUCCEEDED(copy->LockRect(&r, nullptr, D3DLOCK_READONLY))) {
      const std::uint32_t c = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(r.pBits) +
                                                                      y * r.Pitch)[x];
      out = {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
      copy->UnlockRect();
    }
  }
  if (copy) copy->Release();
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
  device->SetTransform(TransformState::Projection, core::OrthoOffCenterLH(0, kSize, kSize, 0, -5000, 5000));
}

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
