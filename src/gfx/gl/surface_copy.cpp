/*
 * Copies one texture level into another by way of the processor. NeedsFilteredCopy decides from
 * format and size whether a pair of surfaces calls for it; FilteredSurfaceCopy reads the source
 * level back, applies the source's swizzle, resizes and uploads. It needs a current OpenGL context
 * and leaves the target bound to GL_TEXTURE_2D, with the pack and unpack settings changed.
 */
#include "gfx/gl/surface_copy.h"

#include <array>
#include <vector>

#include "gfx/image_decode.h"

namespace gfx::gl {
namespace {

// One component of a texel read as blue, green, red, alpha bytes, as the
// texture's swizzle shows it when sampled.
std::uint8_t Swizzled(const std::uint8_t* bgra, GLint source) {
  switch (source) {
    case GL_RED: return bgra[2];
    case GL_GREEN: return bgra[1];
    case GL_BLUE: return bgra[0];
    case GL_ALPHA: return bgra[3];
    case GL_ONE: return 255;
    default: return 0;
  }
}

}  // namespace

bool NeedsFilteredCopy(const GlSurface& target, const GlSurface& source) {
  if (!target.texture() || !source.texture()) return false;
  // Exceeding twice the target in one direction is enough: for a target 100 wide, a source 200
  // wide does not qualify by width, one 201 wide does.
  return source.texture()->format().compressed || source.desc().width > 2 * target.desc().width ||
         source.desc().height > 2 * target.desc().height;
}

bool FilteredSurfaceCopy(GlSurface& target, GlSurface& source, std::uint32_t filter) {
  GlTexture* from = source.texture();
  GlTexture* to = target.texture();
  if (!from || !to || to->format().compressed) return false;
  const std::uint32_t sw = source.desc().width, sh = source.desc().height;
  const std::uint32_t dw = target.desc().width, dh = target.desc().height;
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return false;

  std::vector<std::uint8_t> texels(std::size_t(sw) * sh * 4);
  glBindTexture(GL_TEXTURE_2D, from->name());
  // Rows must follow each other without padding: an alignment of 8 left from elsewhere would pad
  // rows of odd width and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(source.level()), GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
  const auto& swizzle = from->format().swizzle;
  // glGetTexImage returns components as stored, before any swizzle. With red, red, red, one, a
  // stored 90 arrives as bytes 0, 0, 90, 255 and becomes 90, 90, 90, 255.
  if (swizzle != std::array<GLint, 4>{GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}) {
    for (std::size_t i = 0; i < texels.size(); i += 4) {
      // Copied first, because the writes below replace bytes that later components may still read.
      const std::uint8_t in[4] = {texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
      texels[i] = Swizzled(in, swizzle[2]);
      texels[i + 1] = Swizzled(in, swizzle[1]);
      texels[i + 2] = Swizzled(in, swizzle[0]);
      texels[i + 3] = Swizzled(in, swizzle[3]);
    }
  }
  const std::uint32_t kind = filter == ImageFilter::Default ? ImageFilter::Triangle : filter;
  const std::vector<std::uint8_t> resized = ResizeTexels(texels.data(), sw, sh, dw, dh, kind);

  to->MarkFilled(target.level());
  glBindTexture(GL_TEXTURE_2D, to->name());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(target.level()), 0, 0, static_cast<GLsizei>(dw),
                  static_cast<GLsizei>(dh), GL_BGRA, GL_UNSIGNED_BYTE, resized.data());
  return true;
}

}  // namespace gfx::gl
