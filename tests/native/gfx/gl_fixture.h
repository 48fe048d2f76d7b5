#pragma once
// A headless OpenGL device with a small back buffer, and the helpers its
// tests draw and probe with: one context for the whole test program, a
// fresh device per test.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/gl/egl_context.h"
#include "gfx/gl/gl_device.h"

namespace gfx::gl::test {

constexpr std::uint32_t kSize = 64;

struct ColorVertexRhw {
  float x, y, z, rhw;
  std::uint32_t diffuse;
};
struct TexVertexRhw {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};
constexpr std::uint32_t kColorFvf = Fvf::XYZRHW | Fvf::Diffuse;
constexpr std::uint32_t kTexFvf = Fvf::XYZRHW | Fvf::Diffuse | Fvf::Tex1;

struct Rgba {
  int r, g, b, a;
};

// The compiled effect data fxbuild makes of an effect description of the
// source tree (gl_conformance_target.cpp).
std::vector<std::uint8_t> BuildFixture(const std::string& path);

inline std::shared_ptr<EglContext> SharedContext(std::string* error) {
  static std::string failure;
  static std::shared_ptr<EglContext> context = EglContext::CreateHeadless(&failure);
  if (error) *error = failure;
  return context;
}

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context = SharedContext(&error);
    // EGL is part of the platform here: a missing context is a failure.
    ASSERT_TRUE(context) << error;
    device = CreateGlDevice(context, kSize, kSize);
    ASSERT_TRUE(device);
    ASSERT_EQ(device->GetRenderTarget(0, &back_buffer), core::kOk);
  }

  // The back buffer's pixel as 0xAARRGGBB.
  std::uint32_t Pixel(Surface* surface, int x, int y) {
    std::vector<std::uint32_t> argb;
    std::uint32_t w = 0, h = 0;
    if (!ReadSurfacePixels(surface, &argb, &w, &h) || std::uint32_t(x) >= w || std::uint32_t(y) >= h) return 0xDEADBEEF;
    return argb[std::size_t(y) * w + x];
  }
  std::uint32_t Pixel(int x, int y) { return Pixel(back_buffer.Get(), x, y); }

  // Expects the colour channels (and alpha when want.a >= 0) within tolerance.
  void ExpectPixel(int x, int y, Rgba want, int tolerance, const std::string& what) {
    const std::uint32_t p = Pixel(x, y);
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF, a = p >> 24;
    EXPECT_NEAR(r, want.r, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(g, want.g, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(b, want.b, tolerance) << what << " at " << x << "," << y;
    if (want.a >= 0) {
      EXPECT_NEAR(a, want.a, tolerance) << what << " at " << x << "," << y;
    }
  }

  template <typename Vertex>
  Ref<VertexBuffer> Buffer(const Vertex* vertices, std::size_t count) {
    Ref<VertexBuffer> vb;
    const auto bytes = static_cast<std::uint32_t>(sizeof(Vertex) * count);
    EXPECT_EQ(device->CreateVertexBuffer(bytes, Usage::WriteOnly, 0, Pool::Managed, &vb), core::kOk);
    void* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), core::kOk);
    std::memcpy(p, vertices, bytes);
    vb->Unlock();
    return vb;
  }

  // A strip of four vertices covering the screen rectangle.
  void DrawRect(float l, float t, float r, float b, std::uint32_t color) {
    const ColorVertexRhw v[4] = {{l, b, 0, 1, color}, {l, t, 0, 1, color}, {r, b, 0, 1, color}, {r, t, 0, 1, color}};
    auto vb = Buffer(v, 4);
    device->SetFVF(kColorFvf);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(ColorVertexRhw));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  }
  // The same with texture coordinates 0..1 over the rectangle.
  void DrawTexturedRect(float l, float t, float r, float b, std::uint32_t color) {
    const TexVertexRhw v[4] = {
        {l, b, 0, 1, color, 0, 1}, {l, t, 0, 1, color, 0, 0}, {r, b, 0, 1, color, 1, 1}, {r, t, 0, 1, color, 1, 0}};
    auto vb = Buffer(v, 4);
    device->SetFVF(kTexFvf);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertexRhw));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  }

  // A managed texture whose texels (in the format's memory layout) come
  // from `texel(x, y)`.
  template <typename T, typename F>
  Ref<Texture> MakeTexture(std::uint32_t w, std::uint32_t h, Format format, F texel) {
    Ref<Texture> tex;
    EXPECT_EQ(device->CreateTexture(w, h, 1, 0, format, Pool::Managed, &tex), core::kOk);
    if (!tex) return tex;
    LockedRect r;
    EXPECT_EQ(tex->LockRect(0, &r, 0), core::kOk);
    for (std::uint32_t y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<T*>(static_cast<std::uint8_t*>(r.bits) + std::size_t(y) * r.pitch);
      for (std::uint32_t x = 0; x < w; ++x) row[x] = texel(x, y);
    }
    tex->UnlockRect(0);
    return tex;
  }

  void Stage(std::uint32_t stage, TextureStageState type, std::uint32_t value) {
    device->SetTextureStageState(stage, type, value);
  }
  void Stage(std::uint32_t stage, TextureStageState type, TextureOp op) {
    device->SetTextureStageState(stage, type, static_cast<std::uint32_t>(op));
  }
  void State(RenderState state, std::uint32_t value) { device->SetRenderState(state, value); }
  template <typename E>
  void State(RenderState state, E value) {
    device->SetRenderState(state, static_cast<std::uint32_t>(value));
  }

  std::shared_ptr<EglContext> context;
  Ref<Device> device;
  Ref<Surface> back_buffer;
};

// As the Direct3D drawing tests set their device up: no depth test, no
// lighting, no culling.
class GlFlatTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (!device) return;
    State(RenderState::ZEnable, kFalse);
    State(RenderState::Lighting, kFalse);
    State(RenderState::CullMode, Cull::None);
  }
};

}  // namespace gfx::gl::test
