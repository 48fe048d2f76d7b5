// libFuzzer target over what the OpenGL device reads of outside shader and
// effect data: the effect-data walk with its description, the constant
// tables and the bytecode translator, each on the input itself and on the
// shaders an accepted effect holds. Bad data may only be refused.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "gfx/effect_data.h"
#include "gfx/gl/shader_translate.h"

namespace {

void Shader(std::span<const std::uint8_t> code) {
  gfx::gl::TranslatedShader translated;
  std::string why;
  if (gfx::gl::TranslateShader(code, &translated, &why)) {
    if (translated.glsl.empty()) std::abort();
  } else if (why.empty()) {
    std::abort();  // a refusal always says why
  }
  std::vector<gfx::ShaderConstant> table;
  gfx::ReadConstantTable(code, &table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  Shader(bytes);
  gfx::EffectDescription description;
  const bool read = gfx::ReadEffectData(data, size, &description);
  if (read != gfx::CheckEffectData(data, size)) std::abort();  // one walk, one answer
  if (!read) return 0;
  for (const auto& technique : description.techniques)
    for (const auto& pass : technique.passes)
      for (const auto& state : pass.states)
        if (const auto code = description.ShaderCode(state); !code.empty()) Shader(code);
  return 0;
}
