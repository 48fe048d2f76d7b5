#pragma once
// The drawing cases every drawing device must draw alike, written once over
// `gfx::Device` (device_conformance.cpp). Each test program that links them
// supplies the device: the native tests the OpenGL device on a headless
// context, the Wine tests real Direct3D 9 in a small window. A case draws
// on a kSize x kSize back buffer (X8R8G8B8 with a 24-bit depth buffer),
// reads pixels back and compares them per channel within a tolerance.
// A new effect adds its cases there once and both devices run them.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/device.h"

namespace gfx::test {

// A device and the way to read its pixels back, made by the test program.
class ConformanceTarget {
 public:
  virtual ~ConformanceTarget() = default;
  virtual Ref<Device> GetDevice() = 0;
  // The pixels of a colour surface the device renders to, as 0xAARRGGBB
  // words, rows from the top. A surface without alpha reads as opaque.
  virtual bool ReadBack(Surface* surface, std::vector<std::uint32_t>* argb, std::uint32_t* width,
                        std::uint32_t* height) = 0;
  // The compiled effect data fxbuild makes of an effect description of the
  // source tree ("tests/fixtures/gfx/brush_test.fxd"); empty when there is
  // none.
  virtual std::vector<std::uint8_t> EffectData(const std::string& description) = 0;
};

// Defined by each test program for its device; null with a reason when the
// device cannot be made.
std::unique_ptr<ConformanceTarget> MakeConformanceTarget(std::uint32_t width, std::uint32_t height,
                                                         std::string* error);

namespace conformance {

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
struct TexVertex {
  float x, y, z, u, v;
};
struct ClipVertex {
  float x, y, z;
};
struct ColourClipVertex {
  float x, y, z;
  std::uint32_t colour;
};
constexpr std::uint32_t kColorFvf = Fvf::XYZRHW | Fvf::Diffuse;
constexpr std::uint32_t kTexFvf = Fvf::XYZRHW | Fvf::Diffuse | Fvf::Tex1;

// Expected channels; alpha is compared only when it is not negative.
struct Rgba {
  int r, g, b, a = -1;
};

// A device of kSize x kSize set up as the layer sets its device up (no
// depth test, no lighting, no culling) inside BeginScene, with the probes
// and the small drawing helpers the cases share.
class DeviceConformance : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    target_ = MakeConformanceTarget(width_, height_, &error);
    // The device is part of the platform here: a missing one is a failure.
    ASSERT_TRUE(target_) << error;
    device = target_->GetDevice();
    ASSERT_TRUE(device);
    ASSERT_EQ(device->GetRenderTarget(0, &back_buffer), core::kOk);
    State(RenderState::ZEnable, kFalse);
    State(RenderState::Lighting, kFalse);
    State(RenderState::CullMode, Cull::None);
    ASSERT_EQ(device->BeginScene(), core::kOk);
  }
  void TearDown() override {
    if (device) device->EndScene();
    back_buffer = nullptr;
    device = nullptr;
    target_.reset();
  }

  // A surface's pixel as 0xAARRGGBB; 0xDEADBEEF when it cannot be read.
  std::uint32_t Pixel(Surface* surface, int x, int y) {
    std::vector<std::uint32_t> argb;
    std::uint32_t w = 0, h = 0;
    if (!target_->ReadBack(surface, &argb, &w, &h) || std::uint32_t(x) >= w || std::uint32_t(y) >= h)
      return 0xDEADBEEF;
    return argb[std::size_t(y) * w + x];
  }
  // The back buffer's pixel.
  std::uint32_t Pixel(int x, int y) { return Pixel(back_buffer.Get(), x, y); }
  // Every pixel of the back buffer, rows top to bottom (empty when it
  // cannot be read).
  std::vector<std::uint32_t> BackBufferPixels() {
    std::vector<std::uint32_t> argb;
    std::uint32_t w = 0, h = 0;
    if (!target_->ReadBack(back_buffer.Get(), &argb, &w, &h) || w != width_ || h != height_) argb.clear();
    return argb;
  }

  // Expects the colour channels (and alpha when want.a >= 0) within
  // tolerance, of the back buffer or of another surface.
  void ExpectPixel(int x, int y, Rgba want, int tolerance, const std::string& what) {
    ExpectPixel(back_buffer.Get(), x, y, want, tolerance, what);
  }
  void ExpectPixel(Surface* surface, int x, int y, Rgba want, int tolerance, const std::string& what) {
    const std::uint32_t p = Pixel(surface, x, y);
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF, a = p >> 24;
    const bool near = std::abs(r - want.r) <= tolerance && std::abs(g - want.g) <= tolerance &&
                      std::abs(b - want.b) <= tolerance && (want.a < 0 || std::abs(a - want.a) <= tolerance);
    EXPECT_TRUE(near) << what << " at (" << x << ", " << y << "): got (" << r << ", " << g << ", " << b << ", " << a
                      << "), want (" << want.r << ", " << want.g << ", " << want.b << ", " << want.a << ") within "
                      << tolerance;
  }

  template <typename Vertex>
  Ref<VertexBuffer> Buffer(const Vertex* vertices, std::size_t count) {
    Ref<VertexBuffer> vb;
    const auto bytes = static_cast<std::uint32_t>(sizeof(Vertex) * count);
    EXPECT_EQ(device->CreateVertexBuffer(bytes, Usage::WriteOnly, 0, Pool::Managed, &vb), core::kOk);
    if (!vb) return vb;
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

  // A texture whose texels (in the format's memory layout) come from
  // `texel(x, y)`.
  template <typename T, typename F>
  Ref<Texture> MakeTexture(std::uint32_t w, std::uint32_t h, Format format, F texel, std::uint32_t usage = 0,
                           Pool pool = Pool::Managed) {
    Ref<Texture> tex;
    EXPECT_EQ(device->CreateTexture(w, h, 1, usage, format, pool, &tex), core::kOk);
    if (!tex) return tex;
    LockedRect r;
    EXPECT_EQ(tex->LockRect(0, &r, usage & Usage::Dynamic ? LockFlags::Discard : 0), core::kOk);
    for (std::uint32_t y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<T*>(static_cast<std::uint8_t*>(r.bits) + std::size_t(y) * r.pitch);
      for (std::uint32_t x = 0; x < w; ++x) row[x] = texel(x, y);
    }
    tex->UnlockRect(0);
    return tex;
  }
  Ref<Texture> Argb(std::uint32_t w, std::uint32_t h, auto texel) {
    return MakeTexture<std::uint32_t>(w, h, Format::A8R8G8B8, texel);
  }

  // A render-target texture of the back buffer's size, with its level 0.
  void MakeTarget(Ref<Texture>* texture, Ref<Surface>* level) {
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, texture),
              core::kOk);
    ASSERT_EQ((*texture)->GetSurfaceLevel(0, level), core::kOk);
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
  void Sampler(std::uint32_t sampler, SamplerState type, auto value) {
    device->SetSamplerState(sampler, type, static_cast<std::uint32_t>(value));
  }
  // Stage 0 passes the vertices' colour (and alpha) on.
  void ShowDiffuse() {
    Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    Stage(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
    Stage(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  }

  // Stage 0 bump-maps stage 1's reads (coordinates of set 0 and of the given
  // set); stage 1 shows its texture.
  void BumpStages(std::uint32_t stage1_set) {
    Stage(0, TextureStageState::ColorOp, TextureOp::BumpEnvMap);
    Stage(0, TextureStageState::ColorArg1, TextureArg::Texture);
    Stage(0, TextureStageState::ColorArg2, TextureArg::Current);
    Stage(0, TextureStageState::TexCoordIndex, 0);
    Stage(1, TextureStageState::ColorOp, TextureOp::SelectArg1);
    Stage(1, TextureStageState::ColorArg1, TextureArg::Texture);
    Stage(1, TextureStageState::TexCoordIndex, stage1_set);
  }
  void BumpMatrix(float m00, float m01, float m10, float m11) {
    Stage(0, TextureStageState::BumpEnvMat00, std::bit_cast<std::uint32_t>(m00));
    Stage(0, TextureStageState::BumpEnvMat01, std::bit_cast<std::uint32_t>(m01));
    Stage(0, TextureStageState::BumpEnvMat10, std::bit_cast<std::uint32_t>(m10));
    Stage(0, TextureStageState::BumpEnvMat11, std::bit_cast<std::uint32_t>(m11));
  }
  // Samplers 0 and 1 read the nearest texel and clamp at the edges.
  void PointClamp() {
    for (std::uint32_t s = 0; s < 2; ++s) {
      Sampler(s, SamplerState::AddressU, TextureAddress::Clamp);
      Sampler(s, SamplerState::AddressV, TextureAddress::Clamp);
      Sampler(s, SamplerState::MinFilter, TextureFilter::Point);
      Sampler(s, SamplerState::MagFilter, TextureFilter::Point);
    }
  }

  // Every pass of the effect's current technique over the whole back buffer.
  void DrawPasses(Effect* fx, std::uint32_t flags = 0) {
    std::uint32_t passes = 0;
    ASSERT_EQ(fx->Begin(&passes, flags), core::kOk);
    EXPECT_EQ(passes, 1u);
    for (std::uint32_t p = 0; p < passes; ++p) {
      ASSERT_EQ(fx->BeginPass(p), core::kOk);
      device->SetVertexShader(nullptr);
      DrawTexturedRect(0, 0, kSize, kSize, 0xFFFFFFFF);
      fx->EndPass();
    }
    fx->End();
  }

  // An effect from the compiled form of a description of the source tree.
  Ref<Effect> LoadEffect(const std::string& description) {
    const auto data = target_->EffectData(description);
    EXPECT_GT(data.size(), 8u) << description;
    Ref<Effect> fx;
    EXPECT_EQ(device->CreateEffect(data.data(), data.size(), &fx), core::kOk) << description;
    return fx;
  }

  Ref<Device> device;
  Ref<Surface> back_buffer;
  // The back buffer's size; a fixture that needs a larger one sets these
  // in its constructor.
  std::uint32_t width_ = kSize;
  std::uint32_t height_ = kSize;

 private:
  std::unique_ptr<ConformanceTarget> target_;
};

}  // namespace conformance
}  // namespace gfx::test
