/*
 * Backs lockable resources with OpenGL objects. A lock hands out a pointer into ordinary memory,
 * and the matching unlock sends those bytes to the buffer or texture level. Buffers keep their
 * bytes for life and are not read back, while textures carry a filled_ flag per level that decides
 * whether a lock has to fetch texels from OpenGL. Uploads, level generation and attaching a level
 * for writing set that flag, so new code that writes texels must set it too. Surfaces either refer
 * to one texture level or own a depth-stencil renderbuffer. Objects bound here stay bound
 * afterwards.
 */
#include "gfx/gl/gl_resources.h"

#include <algorithm>

#include "gfx/dds_header.h"
#include "gfx/results.h"

namespace gfx::gl {
namespace {

// Halves the side once per level but stops at 1, so a 256 x 64 texture has a level 7 of 2 x 1
// rather than 2 x 0.
std::uint32_t LevelSide(std::uint32_t side, std::uint32_t level) { return std::max(1u, side >> level); }

}  // namespace

// --- buffers ----------------------------------------------------------------

template <typename Interface>
GlBuffer<Interface>::GlBuffer(SharedContext context, std::uint32_t length)
    : context_(std::move(context)), bytes_(length) {
  glGenBuffers(1, &name_);
  // The copy target is used because binding an index buffer to its own target would change the
  // vertex array bound at the time.
  glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
  glBufferData(GL_COPY_WRITE_BUFFER, length, nullptr, GL_DYNAMIC_DRAW);
}

template <typename Interface>
GlBuffer<Interface>::~GlBuffer() {
  // context_ is a member and is released only after this body, so the context still exists when
  // the name is deleted.
  glDeleteBuffers(1, &name_);
}

template <typename Interface>
HResult GlBuffer<Interface>::Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) {
  // A size of 0 means up to the end of the buffer. The sum is made in 64 bits: offset 16 with size
  // 0xFFFFFFF8 would wrap to 8 in 32 bits and pass the range check.
  const std::uint64_t end = size == 0 ? bytes_.size() : std::uint64_t(offset) + size;
  if (!data || locked_ || offset > bytes_.size() || end > bytes_.size()) {
    if (data) *data = nullptr;
    return kInvalidCall;
  }
  // One lock at a time: the range and the discard flag are single fields that Unlock reads back.
  locked_ = true;
  discard_ = (flags & LockFlags::Discard) != 0;
  lock_begin_ = offset;
  lock_end_ = static_cast<std::uint32_t>(end);
  *data = bytes_.data() + offset;
  return core::kOk;
}

template <typename Interface>
HResult GlBuffer<Interface>::Unlock() {
  if (!locked_) return kInvalidCall;
  locked_ = false;
  // Empty only when the lock began at the very end with size 0, such as offset 64 in a buffer of
  // 64 bytes; there is nothing to send.
  if (lock_end_ <= lock_begin_) return core::kOk;
  glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
  // A discarding lock sends all of bytes_ even when its range was smaller, since the new storage
  // starts without the old contents outside that range.
  if (discard_ || (lock_begin_ == 0 && lock_end_ == bytes_.size())) {
    // New storage for the whole buffer: draws still queued keep the old
    // one, and nothing waits for them.
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data(), GL_DYNAMIC_DRAW);
  } else {
    glBufferSubData(GL_COPY_WRITE_BUFFER, lock_begin_, lock_end_ - lock_begin_, bytes_.data() + lock_begin_);
  }
  return core::kOk;
}

// The member bodies are in this source file, so a buffer for another interface needs its own
// instantiation here to link.
template class GlBuffer<VertexBuffer>;
template class GlBuffer<IndexBuffer>;

// --- textures -----------------------------------------------------------------

GlTexture::GlTexture(SharedContext context, const SurfaceDesc& top, std::uint32_t levels, const TextureFormat& tf)
    : context_(std::move(context)), top_(top), levels_(levels), tf_(tf), memory_(levels), locked_(levels, false),
      read_only_(levels, false), filled_(levels, false) {
  glGenTextures(1, &name_);
  glBindTexture(GL_TEXTURE_2D, name_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Storage is made for all the levels now, without texels; Upload later replaces texels inside it
  // and cannot create a level.
  for (std::uint32_t l = 0; l < levels; ++l) {
    const GLsizei w = LevelSide(top.width, l), h = LevelSide(top.height, l);
    if (tf.compressed) {
      glCompressedTexImage2D(GL_TEXTURE_2D, l, tf.internal_format, w, h, 0,
                             static_cast<GLsizei>(LevelBytes(top.format, w, h)), nullptr);
    } else {
      glTexImage2D(GL_TEXTURE_2D, l, tf.internal_format, w, h, 0, tf.format, tf.type, nullptr);
    }
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // OpenGL's default maximum level is far higher than the levels made here, and a mipmapped
  // texture that lacks levels up to it counts as incomplete and does not sample properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, tf.swizzle.data());
}

GlTexture::~GlTexture() { glDeleteTextures(1, &name_); }

HResult GlTexture::GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) {
  if (level >= levels_ || !desc) return kInvalidCall;
  *desc = top_;
  // Everything but the size is the same on all levels, so only the sides are replaced in the copy
  // of top_.
  desc->width = LevelSide(top_.width, level);
  desc->height = LevelSide(top_.height, level);
  return core::kOk;
}

// The surface holds a reference to this texture, which keeps the OpenGL name valid for as long as
// the surface lives.
HResult GlTexture::GetSurfaceLevel(std::uint32_t level, Ref<Surface>* surface) {
  if (!surface) return kInvalidCall;
  *surface = nullptr;
  if (level >= levels_) return kInvalidCall;
  *surface = MakeRef<GlSurface>(Ref<GlTexture>(this), level);
  return core::kOk;
}

HResult GlTexture::LockRect(std::uint32_t level, LockedRect* locked, std::uint32_t flags) {
  if (!locked || level >= levels_ || locked_[level]) return kInvalidCall;
  // As Direct3D: textures in video memory lock only when dynamic.
  if (top_.pool == Pool::Default && !(top_.usage & Usage::Dynamic)) return kInvalidCall;
  const std::uint32_t w = LevelSide(top_.width, level), h = LevelSide(top_.height, level);
  const std::uint32_t pitch = Pitch(w);
  auto& mem = memory_[level];
  // Must be read before the resize, which makes the vector non-empty.
  const bool fresh = mem.empty();  // and zeroed by resize
  mem.resize(static_cast<std::size_t>(LevelBytes(top_.format, w, h)));
  // The texels drawn, copied or loaded so far, unless the caller throws
  // them away; a level that was never given any holds zeros, and reading
  // it back would only stall for them.
  if (!(flags & LockFlags::Discard)) {
    // Memory left over on an unfilled level comes from earlier read-only locks of a dynamic
    // texture, because other unlocks go through Upload and set filled_. It is cleared in case the
    // caller wrote to it.
    if (filled_[level]) ReadLevel(level, mem.data());
    else if (!fresh) std::fill(mem.begin(), mem.end(), std::uint8_t{0});
  }
  locked_[level] = true;
  read_only_[level] = (flags & LockFlags::ReadOnly) != 0;
  locked->pitch = static_cast<std::int32_t>(pitch);
  locked->bits = mem.data();
  return core::kOk;
}

HResult GlTexture::UnlockRect(std::uint32_t level) {
  if (level >= levels_ || !locked_[level]) return kInvalidCall;
  locked_[level] = false;
  // A read-only lock skips the upload, so changes made through its pointer never reach the texture
  // and the level is not marked filled.
  if (!read_only_[level]) Upload(level, memory_[level].data());
  // Dynamic textures keep their memory for the next frame's lock.
  if (!(top_.usage & Usage::Dynamic)) std::vector<std::uint8_t>().swap(memory_[level]);
  return core::kOk;
}

void GlTexture::Upload(std::uint32_t level, const std::uint8_t* texels) {
  filled_[level] = true;
  const GLsizei w = LevelSide(top_.width, level), h = LevelSide(top_.height, level);
  glBindTexture(GL_TEXTURE_2D, name_);
  // Rows are packed without padding, as Pitch counts them. With the default alignment of 4, a row
  // of 5 texels of 2 bytes would be read as 12 bytes instead of 10.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (tf_.compressed) {
    glCompressedTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, tf_.internal_format,
                              static_cast<GLsizei>(LevelBytes(top_.format, w, h)), texels);
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, tf_.format, tf_.type, texels);
  }
}

void GlTexture::GenerateLevelsFrom(std::uint32_t uploaded) {
  // Nothing is done when all levels were supplied or the format is compressed.
  if (uploaded >= levels_ || tf_.compressed) return;
  glBindTexture(GL_TEXTURE_2D, name_);
  // Generation starts from the base level, so the last supplied level becomes the base for the
  // moment: with 2 of 5 levels uploaded, level 1 is the source and levels 2 to 4 are made. The
  // base then returns to 0, or sampling would skip the larger levels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(uploaded - 1));
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  for (std::uint32_t l = uploaded; l < levels_; ++l) filled_[l] = true;
}

std::uint32_t GlTexture::Pitch(std::uint32_t w) const {
  // Compressed rows are rows of 4 x 4 blocks, with a partial block counted whole: a DXT1 level 10
  // texels wide has 3 blocks, a pitch of 24 bytes.
  if (IsBlockCompressed(top_.format)) return ((w + 3) / 4) * (top_.format == Format::DXT1 ? 8 : 16);
  return w * BytesPerPixel(top_.format);
}

// Waits for queued drawing into the texture to finish. The output must have room for the whole
// level, which LockRect ensures by resizing first.
void GlTexture::ReadLevel(std::uint32_t level, std::uint8_t* out) {
  glBindTexture(GL_TEXTURE_2D, name_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (tf_.compressed) glGetCompressedTexImage(GL_TEXTURE_2D, level, out);
  else glGetTexImage(GL_TEXTURE_2D, level, tf_.format, tf_.type, out);
}

// --- surfaces -----------------------------------------------------------------

GlSurface::GlSurface(Ref<GlTexture> texture, std::uint32_t level) : texture_(std::move(texture)), level_(level) {
  texture_->GetLevelDesc(level, &desc_);
}

GlSurface::GlSurface(SharedContext context, std::uint32_t width, std::uint32_t height)
    : context_(std::move(context)) {
  desc_ = {Format::D24S8, Usage::DepthStencil, Pool::Default, width, height};
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
}

GlSurface::~GlSurface() {
  // Zero for a texture's level, whose storage belongs to the texture.
  if (depth_) glDeleteRenderbuffers(1, &depth_);
}

HResult GlSurface::GetDesc(SurfaceDesc* desc) {
  if (!desc) return kInvalidCall;
  *desc = desc_;
  return core::kOk;
}

void GlSurface::Attach(GLenum target) const {
  // Attached for drawing or as a copy's target, the level gets texels.
  if (texture_ && target != GL_READ_FRAMEBUFFER) texture_->MarkFilled(level_);
  // A texture level goes to the first colour attachment and a renderbuffer to the combined
  // depth-stencil one, so one surface of each kind can be attached to the same framebuffer.
  if (texture_) glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->name(), level_);
  else glFramebufferRenderbuffer(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

}  // namespace gfx::gl
