#pragma once
// The OpenGL device's resources: vertex and index buffers, vertex
// declarations, textures and their surfaces. Each keeps its context alive
// so that its OpenGL objects are deleted on the context they belong to.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/device.h"
#include "gfx/gl/egl_context.h"
#include "gfx/gl/gl_api.h"
#include "gfx/gl/translate.h"

namespace gfx::gl {

using SharedContext = std::shared_ptr<EglContext>;

// Bytes kept in memory for locking and an OpenGL buffer that receives the
// locked range on Unlock.
template <typename Interface>
class GlBuffer : public RefCounted<Interface> {
 public:
  GlBuffer(SharedContext context, std::uint32_t length);
  ~GlBuffer() override;

  std::uint32_t Length() override { return static_cast<std::uint32_t>(bytes_.size()); }
  HResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override;
  HResult Unlock() override;
  GLuint name() const { return name_; }
  // Index buffers: whether the indices are 32-bit.
  bool wide = false;

 private:
  SharedContext context_;
  GLuint name_ = 0;
  std::vector<std::uint8_t> bytes_;
  bool locked_ = false;
  bool discard_ = false;
  std::uint32_t lock_begin_ = 0, lock_end_ = 0;
};
using GlVertexBuffer = GlBuffer<VertexBuffer>;
using GlIndexBuffer = GlBuffer<IndexBuffer>;

class GlDeclaration : public RefCounted<VertexDeclaration> {
 public:
  explicit GlDeclaration(VertexLayout layout) : layout_(layout) {}
  const VertexLayout& layout() const { return layout_; }

 private:
  VertexLayout layout_;
};

class GlTexture : public RefCounted<Texture> {
 public:
  GlTexture(SharedContext context, const SurfaceDesc& top, std::uint32_t levels, const TextureFormat& tf);
  ~GlTexture() override;

  std::uint32_t LevelCount() override { return levels_; }
  HResult GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) override;
  HResult GetSurfaceLevel(std::uint32_t level, Ref<Surface>* surface) override;
  HResult LockRect(std::uint32_t level, LockedRect* locked, std::uint32_t flags) override;
  HResult UnlockRect(std::uint32_t level) override;

  // Texels of a level in the format's memory layout, rows from the top.
  void Upload(std::uint32_t level, const std::uint8_t* texels);
  // Makes the levels from `uploaded` on out of the ones above them.
  void GenerateLevelsFrom(std::uint32_t uploaded);
  // The level is being given texels by drawing or copying into it.
  void MarkFilled(std::uint32_t level) {
    if (level < levels_) filled_[level] = true;
  }

  GLuint name() const { return name_; }
  const SurfaceDesc& top() const { return top_; }
  const TextureFormat& format() const { return tf_; }

 private:
  std::uint32_t Pitch(std::uint32_t w) const;
  void ReadLevel(std::uint32_t level, std::uint8_t* out);

  SharedContext context_;
  GLuint name_ = 0;
  SurfaceDesc top_;
  std::uint32_t levels_;
  TextureFormat tf_;
  std::vector<std::vector<std::uint8_t>> memory_;
  std::vector<bool> locked_;
  std::vector<bool> read_only_;
  // Levels that hold texels; a level never given any locks as zeros
  // without reading it back (a picture filled later through a lock).
  std::vector<bool> filled_;
};

// A level of a texture, or a depth-stencil buffer of its own.
class GlSurface : public RefCounted<Surface> {
 public:
  GlSurface(Ref<GlTexture> texture, std::uint32_t level);
  GlSurface(SharedContext context, std::uint32_t width, std::uint32_t height);
  ~GlSurface() override;

  HResult GetDesc(SurfaceDesc* desc) override;
  const SurfaceDesc& desc() const { return desc_; }
  GlTexture* texture() const { return texture_.Get(); }
  std::uint32_t level() const { return level_; }
  GLuint depth() const { return depth_; }
  // Attaches the surface as the colour (or depth-stencil) buffer of the
  // framebuffer bound to target.
  void Attach(GLenum target) const;

 private:
  SharedContext context_;
  Ref<GlTexture> texture_;
  std::uint32_t level_ = 0;
  GLuint depth_ = 0;
  SurfaceDesc desc_;
};

// The object of this device behind an interface; null for other devices'.
inline GlSurface* AsGl(Surface* s) { return dynamic_cast<GlSurface*>(s); }
inline GlTexture* AsGl(Texture* t) { return dynamic_cast<GlTexture*>(t); }

}  // namespace gfx::gl
