#pragma once
// The key of the program a draw needs, from the device's states and what is
// bound: the states that shape the generated shaders go into it, the values
// that only feed uniforms (matrices, colours, the alpha reference, fog
// distances) do not. Plain data in and out, no OpenGL calls.

#include <cstdint>

#include "gfx/gl/fixed_function.h"
#include "gfx/gl/translate.h"
#include "gfx/state_block.h"

namespace gfx::gl {

// What a draw binds besides the states.
struct DrawBindings {
  const VertexLayout* layout = nullptr;  // the vertex layout drawn; must be set
  std::uint32_t textured_stages = 0;     // bit s: a texture is bound on stage s
  // The coordinate sets the pixel shader reads (its tex_inputs); 0 without
  // a pixel shader.
  std::uint8_t shader_coords = 0;
};

FixedFunctionKey ProgramKey(const StateBlock& states, const DrawBindings& bindings);

}  // namespace gfx::gl
