#pragma once
// Turns an effect description into compiled effect data: shaders assembled
// with MojoShader (with a constant table naming the parameters bound to
// their registers), then everything laid out in the binary effect format
// that D3DX9's effect loader reads.

#include <cstdint>
#include <string>
#include <vector>

#include "effect_description.h"

namespace fxbuild {

struct AssembledShader {
  bool pixel = false;
  std::vector<std::uint8_t> bytecode;
};

// Assembles one shader of the description; false with a message on error.
bool AssembleShader(const EffectDescription& effect, const Shader& shader, AssembledShader* out, std::string* error);

// The whole effect; false with a message when a shader does not assemble
// or a shader is used in a state of the other kind.
bool BuildEffect(const EffectDescription& effect, std::vector<std::uint8_t>* out, std::string* error);

}  // namespace fxbuild
