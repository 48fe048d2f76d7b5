#pragma once
// A real Direct3D 9 device in a small window, wrapped as the drawing device,
// with pixel probes that read the render target back before Present.

#include <windows.h>

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../common/make_png.h"
#include "gfx/d3d9/d3d9_device.h"

namespace gfx::test {

struct Rgb {
  int r, g, b;
};

// A window of its own with a real Direct3D 9 device in it (windowed_d3d9.h),
// wrapped as the drawing device.
class D3D9Window {
 public:
  D3D9Window() = default;
  D3D9Window(const D3D9Window&) = delete;
  D3D9Window& operator=(const D3D9Window&) = delete;
  ~D3D9Window() { Close(); }

  // False with the step that failed.
  bool Open(int width, int height, std::string* error);
  // Releases the device, expecting that no device object outlives it.
  void Close();

  IDirect3DDevice9* native = nullptr;
  Ref<Device> device;

 private:
  HMODULE d3d9_module_ = nullptr;
  HWND window_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
};

// The bytes of a file; empty when it cannot be read.
std::vector<std::uint8_t> ReadFileBytes(const char* path);

// The pixels of a render target (or a surface in system memory) as
// 0xAARRGGBB words, rows from the top; a format without alpha reads opaque.
bool ReadSurface(IDirect3DDevice9* device, IDirect3DSurface9* surface, std::vector<std::uint32_t>* argb,
                 std::uint32_t* width, std::uint32_t* height);

class D3D9Test : public ::testing::Test {
 protected:
  static constexpr int kSize = 64;  // back buffer width and height

  void SetUp() override;
  void TearDown() override;

  // The colour at (x, y) of the device's current render target 0.
  Rgb Pixel(int x, int y);
  // Expects the colour at (x, y) within `tolerance` per channel.
  void ExpectPixel(int x, int y, Rgb want, int tolerance = 8, const std::string& what = "");

  // Camera of the 2D layer: image pixels to a kSize x kSize area, y down.
  void SetPixelCamera();
  // A 4-vertex strip buffer filled with `vertices`.
  Ref<VertexBuffer> Quad(const void* vertices, std::uint32_t stride, std::uint32_t fvf);
  // A managed 32-bit texture whose texels come from `texel(x, y)`.
  template <typename F>
  Ref<Texture> MakeTexture(std::uint32_t w, std::uint32_t h, F texel) {
    Ref<Texture> tex;
    EXPECT_EQ(device->CreateTexture(w, h, 1, 0, Format::A8R8G8B8, Pool::Managed, &tex), core::kOk);
    if (!tex) return tex;
    LockedRect r;
    EXPECT_EQ(tex->LockRect(0, &r, 0), core::kOk);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(r.bits) + y * r.pitch)[x] = texel(x, y);
    tex->UnlockRect(0);
    return tex;
  }

  IDirect3DDevice9* native = nullptr;
  Ref<Device> device;
  // A fixture that needs another back-buffer size sets it in its
  // constructor.
  int back_buffer_width = kSize;
  int back_buffer_height = kSize;

 private:
  D3D9Window window_;
};

// Vertex layouts used by the tests.
struct ColorVertexRhw {
  float x, y, z, rhw;
  std::uint32_t color;
};
struct TexVertex {
  float x, y, z, u, v;
};
struct TexVertexRhw {
  float x, y, z, rhw;
  std::uint32_t color;
  float u, v;
};

}  // namespace gfx::test
