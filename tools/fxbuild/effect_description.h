#pragma once
// An effect as fxbuild reads it: parameters, samplers, shaders written in
// shader assembly, and techniques with passes and their states.
//
// The description is line-oriented text; '#' starts a comment:
//
//   param float Time = 0              scalar, vector, matrix or array
//   param float Scale[2] = 1 1        parameter, with an optional initial
//   param float4x4 Transform          value (column-major, as HLSL's default)
//   param texture Background
//   sampler BackgroundSampler {       a sampler parameter and its states
//     Texture = Background
//     AddressU = Clamp
//   }
//   shader Ps {                       one shader; its registers are bound to
//     c0 = Scale                      parameters, which become the shader's
//     s0 = BackgroundSampler          constant table
//     code <<<
//   ps_2_0
//   ...
//   >>>
//   }
//   technique Main {
//     pass P0 {
//       PixelShader = Ps              shader by name, or null
//       AlphaBlendEnable = TRUE       render states
//       ColorOp[0] = Modulate         texture-stage states by stage
//       MinFilter[0] = Linear         sampler states by sampler
//       Texture[0] = Background       a texture parameter on a stage
//     }
//   }

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fxbuild {

// Type and class numbers of the compiled effect format.
enum class ParamType : std::uint32_t {
  Bool = 1,
  Int = 2,
  Float = 3,
  Texture = 5,
  Sampler = 12,  // a 2D sampler
  PixelShader = 15,
  VertexShader = 16,
};
enum class ParamClass : std::uint32_t {
  Scalar = 0,
  Vector = 1,
  MatrixRows = 2,
  MatrixColumns = 3,
  Object = 4,
};

// One state assignment: the state's number in the effect format's state
// table, its index (stage, sampler or 0) and its value.
struct State {
  enum class Kind { Dword, Float, Floats, TextureRef, ShaderRef, NullShader };
  std::uint32_t op = 0;
  std::uint32_t index = 0;
  Kind kind = Kind::Dword;
  std::uint32_t value = 0;  // the DWORD, or the float's bits
  // Floats: a vector (3 or 4 floats) or a 4 x 4 matrix, row after row.
  std::vector<std::uint32_t> floats;
  std::string ref;          // texture parameter or shader name
  int line = 0;
};

struct Parameter {
  std::string name;
  ParamType type = ParamType::Float;
  ParamClass cls = ParamClass::Scalar;
  std::uint32_t rows = 1, columns = 1, elements = 0;
  std::vector<std::uint32_t> values;  // initial value, rows*columns*max(1,elements) DWORDs
  std::vector<State> sampler_states;  // samplers only
  int line = 0;

  std::uint32_t ValueCount() const { return rows * columns * (elements ? elements : 1); }
  // Shader constant registers the parameter fills.
  std::uint32_t RegisterCount() const;
};

struct Binding {
  char set = 'c';  // 'c' float, 'i' int, 'b' bool, 's' sampler
  std::uint32_t index = 0;
  std::string param;
  int line = 0;
};

struct Shader {
  std::string name;
  std::vector<Binding> bindings;
  std::string code;  // shader assembly
  int line = 0;
};

struct Pass {
  std::string name;
  std::vector<State> states;
};

struct Technique {
  std::string name;
  std::vector<Pass> passes;
  int line = 0;
};

struct EffectDescription {
  std::vector<Parameter> params;
  std::vector<Shader> shaders;
  std::vector<Technique> techniques;

  const Parameter* FindParam(std::string_view name) const;
  const Shader* FindShader(std::string_view name) const;
};

// Longest description fxbuild reads.
constexpr std::size_t kMaxDescriptionBytes = 4u << 20;

// Parses a description. On failure returns false and sets error to
// "line N: what".
bool ParseDescription(std::string_view text, EffectDescription* out, std::string* error);

}  // namespace fxbuild
