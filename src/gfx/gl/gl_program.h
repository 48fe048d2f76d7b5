#pragma once
// Programs of the OpenGL device: translated shaders in their compiled
// forms, programs linked from a generated side and a translated one (or two
// generated sides) and cached by key, and the uniforms those programs read.
// The uniforms are named in one table, which serves both to look up their
// locations when a program is linked and to fill them before a draw.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gfx/device.h"
#include "gfx/gl/fixed_function.h"
#include "gfx/gl/gl_api.h"
#include "gfx/gl/gl_resources.h"
#include "gfx/gl/shader_translate.h"
#include "gfx/state_block.h"

namespace gfx::gl {

// A compiled shader; 0 (after a message on stderr) when it does not compile.
GLuint Compile(GLenum kind, const std::string& source);

// A translated shader, compiled with smooth colours and no fog when made,
// and in the other forms (flat colours, fog) when first drawn so. Programs
// are cached by the shader's serial number, never reused for another
// shader.
template <typename Interface>
class GlShader : public RefCounted<Interface> {
 public:
  GlShader(SharedContext context, TranslatedShader translated, GLuint id, std::uint64_t serial);
  ~GlShader() override;
  const TranslatedShader& translated() const { return translated_; }
  // The compiled shader in a form; 0 when that form does not compile.
  GLuint id(bool flat_colours, bool fog);
  std::uint64_t serial() const { return serial_; }

 private:
  SharedContext context_;
  TranslatedShader translated_;
  GLuint forms_[4] = {};  // smooth, flat, smooth with fog, flat with fog
  std::uint64_t serial_;
};
using GlVertexShader = GlShader<VertexShader>;
using GlPixelShader = GlShader<PixelShader>;

constexpr std::uint32_t kVertexConstantRegisters = 256;
constexpr std::uint32_t kPixelConstantRegisters = 224;

// The constants set for the shaders.
struct ShaderConstants {
  std::array<float, 4 * kVertexConstantRegisters> vertex_floats{};
  std::array<float, 4 * kPixelConstantRegisters> pixel_floats{};
  std::array<int, 4 * kIntConstants> vertex_ints{}, pixel_ints{};
  std::array<int, kBoolConstants> vertex_bools{}, pixel_bools{};
};

// Copies `count` registers from `start` into an array of `registers`
// registers (N / registers values each); false when they do not fit.
template <typename T, std::size_t N>
bool SetConstants(std::array<T, N>& to, std::uint32_t registers, std::uint32_t start, const T* values,
                  std::uint32_t count) {
  if (!values || start > registers || count > registers - start) return false;
  const std::size_t width = N / registers;
  std::copy_n(values, width * count, to.begin() + width * start);
  return true;
}

// What the uniforms of a draw are made of.
struct UniformInputs {
  const StateBlock* states = nullptr;
  const FixedFunctionKey* key = nullptr;
  const ShaderConstants* constants = nullptr;
  float target_width = 0, target_height = 0;
  bool vertex_shader = false;  // a translated vertex shader draws
  bool pixel_model3 = false;   // a ps_3_0 pixel shader draws
};

constexpr std::size_t kUniformCount = 34;

struct Program {
  Program() { locations.fill(-1); }
  GLuint id = 0;  // 0: the program's sources do not compile or link
  std::array<GLint, kUniformCount> locations;  // by row of the uniform table; -1: not used
};

// Fills the uniforms the program uses; the program is the current one.
void SetUniforms(const Program& program, const UniformInputs& inputs);

// Programs by the key of their generated sides and the serial numbers of
// their translated ones.
class ProgramCache {
 public:
  ProgramCache() = default;
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;
  ~ProgramCache();

  // The program for a key and the shaders set (either may be null); its id
  // is 0 when a side does not compile or the two do not link.
  const Program& Find(const FixedFunctionKey& key, GlVertexShader* vertex, GlPixelShader* pixel);

 private:
  std::unordered_map<std::string, Program> programs_;
  std::string_view last_key_;
  const Program* last_program_ = nullptr;
};

}  // namespace gfx::gl
