#pragma once
// Surface copies the framebuffer blit cannot do well: from compressed
// pictures (which no framebuffer takes), and copies that shrink a picture
// by more than half, where a linear blit reads only the few texels around
// each target texel's centre and drops the rest. Such a copy reads the
// source level back as 32-bit texels (OpenGL decodes compressed ones),
// resizes them on the processor with the filter asked for, and writes them
// into the target level.

#include <cstdint>

#include "gfx/gl/gl_resources.h"

namespace gfx::gl {

// Whether a copy from source to target takes the path above.
bool NeedsFilteredCopy(const GlSurface& target, const GlSurface& source);
// The copy; false when either surface is no texture level or the target
// is compressed.
bool FilteredSurfaceCopy(GlSurface& target, GlSurface& source, std::uint32_t filter);

}  // namespace gfx::gl
