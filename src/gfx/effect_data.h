#pragma once
// Compiled effect data: checked and described. D3DX9's loader trusts every
// offset, count and object number in the data; effect data comes from scene
// documents, so the device walks the whole structure here first, with
// every read bounded by the data's length, and refuses data that points
// outside itself. The same walk gives the effect's description (parameters,
// techniques, passes and their states) for devices that apply effects
// themselves.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace gfx {

// One state assignment of a pass or a sampler.
struct EffectState {
  std::uint32_t operation = 0;  // index in the effect format's state table
  std::uint32_t index = 0;      // stage, sampler or light the state is for
  std::uint32_t type = 0;       // parameter type of the value (see EffectParameter)
  std::vector<std::uint32_t> values;  // the value's words (an object id for objects)
  std::string parameter;              // the parameter the state takes its value from, if any
  std::vector<std::uint8_t> code;     // shader states: the shader's bytecode, when it comes with the state
  bool expression = false;            // the value is computed by an expression (not kept)
};

struct EffectParameter {
  // Parameter types and classes of the format.
  enum Type : std::uint32_t { kBool = 1, kInt = 2, kFloat = 3, kString = 4, kTexture = 5, kTexture1D = 6,
                              kTexture2D = 7, kTexture3D = 8, kTextureCube = 9, kSampler = 10, kSampler1D = 11,
                              kSampler2D = 12, kSampler3D = 13, kSamplerCube = 14, kPixelShader = 15,
                              kVertexShader = 16 };
  enum Class : std::uint32_t { kScalar = 0, kVector = 1, kMatrixRows = 2, kMatrixColumns = 3, kObject = 4,
                               kStruct = 5 };
  std::string name, semantic;
  std::uint32_t type = 0, cls = 0;
  std::uint32_t rows = 0, columns = 0, elements = 0;
  // Numeric parameters: the initial value's words, row after row, element
  // after element.
  std::vector<std::uint32_t> values;
  // Samplers: the states of the first element.
  std::vector<EffectState> sampler_states;

  bool IsTexture() const { return type >= kTexture && type <= kTextureCube; }
  bool IsSampler() const { return type >= kSampler && type <= kSamplerCube; }
  bool IsNumeric() const { return cls <= kMatrixColumns && type >= kBool && type <= kFloat; }
};

struct EffectPass {
  std::string name;
  std::vector<EffectState> states;
};

struct EffectTechnique {
  std::string name;
  std::vector<EffectPass> passes;
};

struct EffectDescription {
  std::vector<EffectParameter> parameters;
  std::vector<EffectTechnique> techniques;
  // Shaders kept as objects of their own, by object id: a shader state
  // without code names one by the id in its value. Kept once however many
  // states name it.
  std::map<std::uint32_t, std::vector<std::uint8_t>> shader_objects;

  // The code of a shader state: its own, or that of the object it names;
  // empty for none.
  std::span<const std::uint8_t> ShaderCode(const EffectState& state) const;
};

// True when the data is well-formed compiled effect data. On false, `why`
// (optional) says what is wrong.
bool CheckEffectData(const void* data, std::size_t size, std::string* why = nullptr);
// The same check, and on success the effect's description.
bool ReadEffectData(const void* data, std::size_t size, EffectDescription* out, std::string* why = nullptr);

// A shader's constant table (the "CTAB" comment of its bytecode): which
// registers each named constant fills.
struct ShaderConstant {
  enum Set : std::uint16_t { kBool = 0, kInt4 = 1, kFloat4 = 2, kSampler = 3 };
  std::string name;
  std::uint16_t set = 0, index = 0, count = 0;
  std::uint16_t cls = 0, rows = 0, columns = 0, elements = 0;
};
// The constants of a shader's table; empty when it has none. Reads stay
// within the bytecode; a table that points outside it gives false.
bool ReadConstantTable(std::span<const std::uint8_t> bytecode, std::vector<ShaderConstant>* out);

}  // namespace gfx
