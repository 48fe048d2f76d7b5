/*
 * Stands in for a real device so that scene code can run its full frame without graphics hardware.
 * Buffers and textures hand out plain memory on a lock, surfaces carry only a description, and
 * state changes succeed and are forgotten. The device does remember the current render target and
 * depth surface, since callers read them back. Creating shaders, effects, vertex declarations,
 * meshes or pictures from file data fails, so callers follow their paths without them.
 */
#pragma once
// A drawing device for benchmarks: it accepts every call and keeps the bytes
// of its buffers and textures, but records nothing, so that what a benchmark
// counts per frame is the scene code's own work.

#include <cstdint>
#include <vector>

#include "gfx/device.h"

namespace bench {

using gfx::HResult;

// One body serves both vertex and index buffers, because the two interfaces ask for the same
// Length, Lock and Unlock.
template <typename Interface>
class QuietBuffer : public gfx::RefCounted<Interface> {
 public:
  // The bytes start as zero and the vector is never resized afterwards, so a pointer from Lock
  // stays valid as long as the buffer lives.
  explicit QuietBuffer(std::uint32_t length) : bytes_(length) {}
  std::uint32_t Length() override { return static_cast<std::uint32_t>(bytes_.size()); }
  // Size and flags are ignored: each lock gives the same memory with its earlier contents,
  // whatever kind of lock was asked for. The offset is in bytes and is not checked, so the caller
  // must stay within Length().
  HResult Lock(std::uint32_t offset, std::uint32_t, void** data, std::uint32_t) override {
    *data = bytes_.data() + offset;
    return core::kOk;
  }
  HResult Unlock() override { return core::kOk; }

 private:
  std::vector<std::uint8_t> bytes_;
};

class QuietSurface : public gfx::RefCounted<gfx::Surface> {
 public:
  explicit QuietSurface(const gfx::SurfaceDesc& desc) : desc_(desc) {}
  HResult GetDesc(gfx::SurfaceDesc* desc) override {
    *desc = desc_;
    return core::kOk;
  }

 private:
  gfx::SurfaceDesc desc_;
};

// The texture and its surface share a description but no pixels: what is written through LockRect
// cannot be seen through the surface.
class QuietTexture : public gfx::RefCounted<gfx::Texture> {
 public:
  explicit QuietTexture(const gfx::SurfaceDesc& desc)
      : desc_(desc), surface_(gfx::MakeRef<QuietSurface>(desc)) {}
  std::uint32_t LevelCount() override { return 1; }
  HResult GetLevelDesc(std::uint32_t, gfx::SurfaceDesc* desc) override {
    *desc = desc_;
    return core::kOk;
  }
  HResult GetSurfaceLevel(std::uint32_t, gfx::Ref<gfx::Surface>* surface) override {
    *surface = surface_;
    return core::kOk;
  }
  // The pitch is four bytes a pixel for every format, so a 1024 x 768 texture has rows of 4096
  // bytes and takes 3,145,728 bytes. Writers must step by the pitch and not by their own pixel
  // size. Later locks find the block already there and return the same bytes, so only the first
  // one allocates.
  HResult LockRect(std::uint32_t, gfx::LockedRect* locked, std::uint32_t) override {
    // Memory is made on the first lock; render targets are never locked.
    if (bytes_.empty()) bytes_.resize(std::size_t(desc_.width) * desc_.height * 4);
    locked->bits = bytes_.data();
    locked->pitch = static_cast<std::int32_t>(desc_.width * 4);
    return core::kOk;
  }
  HResult UnlockRect(std::uint32_t) override { return core::kOk; }

 private:
  gfx::SurfaceDesc desc_;
  gfx::Ref<gfx::Surface> surface_;
  std::vector<std::uint8_t> bytes_;
};

class QuietDevice : public gfx::RefCounted<gfx::Device> {
 public:
  // Each surface keeps its own copy of the description, so changing the format after the back
  // buffer is made affects the depth surface alone.
  QuietDevice(std::uint32_t width, std::uint32_t height) {
    gfx::SurfaceDesc desc;
    desc.format = gfx::Format::A8R8G8B8;
    desc.usage = gfx::Usage::RenderTarget;
    desc.width = width, desc.height = height;
    back_buffer_ = gfx::MakeRef<QuietSurface>(desc);
    desc.format = gfx::Format::D24S8;
    depth_ = gfx::MakeRef<QuietSurface>(desc);
    target_ = back_buffer_;
    depth_current_ = depth_;
  }

  std::uint64_t draws = 0;  // primitives drawn, so that the work is visible

  // The setters from here on keep none of their arguments. Binding a texture, buffer or shader
  // therefore does not hold on to it, and nothing can be read back later.
  HResult SetRenderState(gfx::RenderState, std::uint32_t) override { return core::kOk; }
  HResult SetTextureStageState(std::uint32_t, gfx::TextureStageState, std::uint32_t) override { return core::kOk; }
  HResult SetSamplerState(std::uint32_t, gfx::SamplerState, std::uint32_t) override { return core::kOk; }
  HResult SetTransform(gfx::TransformState, const core::Matrix&) override { return core::kOk; }
  HResult SetLight(std::uint32_t, const gfx::Light&) override { return core::kOk; }
  HResult LightEnable(std::uint32_t, bool) override { return core::kOk; }
  HResult SetMaterial(const gfx::Material&) override { return core::kOk; }
  HResult SetTexture(std::uint32_t, gfx::Texture*) override { return core::kOk; }
  HResult CreateVertexBuffer(std::uint32_t length, std::uint32_t, std::uint32_t, gfx::Pool,
                             gfx::Ref<gfx::VertexBuffer>* buffer) override {
    *buffer = gfx::MakeRef<QuietBuffer<gfx::VertexBuffer>>(length);
    return core::kOk;
  }
  HResult CreateIndexBuffer(std::uint32_t length, std::uint32_t, gfx::Format, gfx::Pool,
                            gfx::Ref<gfx::IndexBuffer>* buffer) override {
    *buffer = gfx::MakeRef<QuietBuffer<gfx::IndexBuffer>>(length);
    return core::kOk;
  }
  // Fails without touching the output reference, so a caller must go by the result and not by what
  // the reference holds.
  HResult CreateVertexDeclaration(std::span<const gfx::VertexElement>, gfx::Ref<gfx::VertexDeclaration>*) override {
    return core::kErrFail;
  }
  HResult SetFVF(std::uint32_t) override { return core::kOk; }
  HResult SetVertexDeclaration(gfx::VertexDeclaration*) override { return core::kOk; }
  HResult SetStreamSource(std::uint32_t, gfx::VertexBuffer*, std::uint32_t, std::uint32_t) override { return core::kOk; }
  HResult SetIndices(gfx::IndexBuffer*) override { return core::kOk; }
  HResult Clear(std::uint32_t, std::uint32_t, float, std::uint32_t) override { return core::kOk; }
  HResult BeginScene() override { return core::kOk; }
  HResult EndScene() override { return core::kOk; }
  // The count is in primitives, not vertices: a quad drawn as a strip of two triangles adds 2.
  HResult DrawPrimitive(gfx::PrimitiveType, std::uint32_t, std::uint32_t count) override {
    draws += count;
    return core::kOk;
  }
  HResult DrawIndexedPrimitive(gfx::PrimitiveType, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                               std::uint32_t count) override {
    draws += count;
    return core::kOk;
  }
  // With no shaders to be had, the time measured is that of the code's path without them.
  HResult CreateVertexShader(std::string_view, gfx::Ref<gfx::VertexShader>*) override { return core::kErrFail; }
  HResult CreatePixelShader(std::string_view, gfx::Ref<gfx::PixelShader>*) override { return core::kErrFail; }
  HResult SetVertexShader(gfx::VertexShader*) override { return core::kOk; }
  HResult SetPixelShader(gfx::PixelShader*) override { return core::kOk; }
  HResult SetVertexShaderConstantF(std::uint32_t, const float*, std::uint32_t) override { return core::kOk; }
  HResult SetPixelShaderConstantF(std::uint32_t, const float*, std::uint32_t) override { return core::kOk; }
  HResult SetVertexShaderConstantI(std::uint32_t, const int*, std::uint32_t) override { return core::kOk; }
  HResult SetPixelShaderConstantI(std::uint32_t, const int*, std::uint32_t) override { return core::kOk; }
  HResult SetVertexShaderConstantB(std::uint32_t, const int*, std::uint32_t) override { return core::kOk; }
  HResult SetPixelShaderConstantB(std::uint32_t, const int*, std::uint32_t) override { return core::kOk; }
  // The requested number of levels is dropped, and the texture reports one level whatever was
  // asked. Usage, format and pool are kept only to be returned in the description.
  HResult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t, std::uint32_t usage,
                        gfx::Format format, gfx::Pool pool, gfx::Ref<gfx::Texture>* texture) override {
    gfx::SurfaceDesc desc;
    desc.format = format, desc.usage = usage, desc.pool = pool, desc.width = width, desc.height = height;
    *texture = gfx::MakeRef<QuietTexture>(desc);
    return core::kOk;
  }
  // Returns whatever was set last, so code that saves the target, draws into a texture and then
  // restores it works as on a real device. The index is ignored here and in SetRenderTarget: there
  // is a single target.
  HResult GetRenderTarget(std::uint32_t, gfx::Ref<gfx::Surface>* surface) override {
    *surface = target_;
    return core::kOk;
  }
  HResult SetRenderTarget(std::uint32_t, gfx::Surface* surface) override {
    target_ = gfx::Ref<gfx::Surface>(surface);
    return core::kOk;
  }
  HResult GetDepthStencilSurface(gfx::Ref<gfx::Surface>* surface) override {
    *surface = depth_current_;
    return core::kOk;
  }
  HResult SetDepthStencilSurface(gfx::Surface* surface) override {
    depth_current_ = gfx::Ref<gfx::Surface>(surface);
    return core::kOk;
  }
  // File data is not decoded, and both outputs stay as they were. A benchmark that needs a picture
  // makes an empty one through CreateTexture.
  HResult CreateTextureFromFileInMemory(const void*, std::size_t, const gfx::TextureLoad&, gfx::Ref<gfx::Texture>*,
                                        gfx::ImageInfo*) override {
    return core::kErrFail;
  }
  // Reports success without copying, as surfaces here have no pixels to copy.
  HResult LoadSurfaceFromSurface(gfx::Surface*, gfx::Surface*, std::uint32_t) override { return core::kOk; }
  // Since no mesh can be loaded, a benchmark that draws models has to fill their buffers itself
  // through CreateVertexBuffer and CreateIndexBuffer.
  HResult LoadMeshFromMemory(const void*, std::size_t, gfx::MeshData*) override { return core::kErrFail; }
  HResult CreateEffect(const void*, std::size_t, gfx::Ref<gfx::Effect>*) override { return core::kErrFail; }

 private:
  // The first two are the surfaces the device was made with and are never replaced; target_ and
  // depth_current_ follow the setters. Holding both pairs keeps the originals alive while another
  // target is set.
  gfx::Ref<gfx::Surface> back_buffer_, depth_, target_;
  gfx::Ref<gfx::Surface> depth_current_;
};

}  // namespace bench
