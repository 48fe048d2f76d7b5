/*
 * Assembles the shaders of an effect description and serialises the whole description into one
 * byte vector. BuildEffect collects the assembled code by shader name, checks the shader kinds
 * used in passes, then hands both to a Writer. Names, typedefs and values go into data_, and the
 * tables in main_ refer to them by byte offset from the start of data_. Laying out parameters and
 * techniques also hands out object ids and queues shader code and texture names in large_, so the
 * object count and that queue can be written only afterwards.
 */
#include "effect_writer.h"

#include <mojoshader/mojoshader.h>

#include <cstring>
#include <map>
#include <utility>

#include "gfx/effect_states.h"
#include "gfx/shader_assembler.h"

namespace fxbuild {
namespace {

constexpr std::uint32_t kTag = 0xFEFF0901;
// Fills a field that does not apply: the technique of a sampler's state, and the element of each
// large record.
constexpr std::uint32_t kNone = 0xFFFFFFFF;

// Maps by enumerator, so the numbers of ParamClass need not match MojoShader's.
MOJOSHADER_symbolClass SymbolClass(ParamClass c) {
  switch (c) {
    case ParamClass::Scalar: return MOJOSHADER_SYMCLASS_SCALAR;
    case ParamClass::Vector: return MOJOSHADER_SYMCLASS_VECTOR;
    case ParamClass::MatrixRows: return MOJOSHADER_SYMCLASS_MATRIX_ROWS;
    case ParamClass::MatrixColumns: return MOJOSHADER_SYMCLASS_MATRIX_COLUMNS;
    case ParamClass::Object: return MOJOSHADER_SYMCLASS_OBJECT;
  }
  // A class not listed above counts as a scalar.
  return MOJOSHADER_SYMCLASS_SCALAR;
}

// A growing little-endian byte area whose offsets the effect refers to.
class Area {
 public:
  std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes_.size()); }
  void U32(std::uint32_t v) {
    // Shifting fixes the byte order whatever the host's: kTag comes out as 01 09 FF FE.
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Length-prefixed bytes, padded to four.
  void Block(const void* data, std::uint32_t size) {
    // The stored length leaves out the padding, so a reader has to round it up to four to find
    // what follows.
    U32(size);
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

class Writer {
 public:
  Writer(const EffectDescription& effect, const std::map<std::string, AssembledShader>& shaders)
      : effect_(effect), shaders_(shaders) {}

  // Call once per Writer: the areas, the id counter and large_ are filled as it runs and never
  // reset.
  std::vector<std::uint8_t> Write() {
    // A lone zero length serves as the shared empty name. It is stored before any typedef because
    // Typedef refers to it.
    empty_name_ = data_.Size();
    data_.U32(0);

    // Parameters, then techniques, into the main table.
    main_.U32(static_cast<std::uint32_t>(effect_.params.size()));
    main_.U32(static_cast<std::uint32_t>(effect_.techniques.size()));
    main_.U32(0);
    // Parameters and techniques are staged in areas of their own, because the object count that
    // precedes them in main_ is known only once both are done.
    Area params;
    for (std::uint32_t i = 0; i < effect_.params.size(); ++i) Param(i, &params);
    Area techniques;
    for (std::uint32_t t = 0; t < effect_.techniques.size(); ++t) {
      const Technique& tech = effect_.techniques[t];
      techniques.U32(Name(tech.name));
      techniques.U32(0);  // annotations
      techniques.U32(static_cast<std::uint32_t>(tech.passes.size()));
      for (std::uint32_t p = 0; p < tech.passes.size(); ++p) {
        const Pass& pass = tech.passes[p];
        techniques.U32(Name(pass.name));
        techniques.U32(0);  // annotations
        techniques.U32(static_cast<std::uint32_t>(pass.states.size()));
        for (std::uint32_t s = 0; s < pass.states.size(); ++s) StateEntry(pass.states[s], t, p, s, &techniques);
      }
    }
    // The count is one more than the highest id handed out: with one texture parameter and one
    // shader state the ids are 1 and 2, and 3 is written.
    main_.U32(next_object_);  // object count: ids run from 1
    Append(&main_, params);
    Append(&main_, techniques);
    main_.U32(0);  // objects with data of their own (strings): none
    main_.U32(static_cast<std::uint32_t>(large_.size()));
    // Records come out in the order their states were visited, those of samplers before those of
    // passes.
    for (const auto& l : large_) {
      main_.U32(l.technique);
      main_.U32(l.index);
      main_.U32(kNone);  // element
      main_.U32(l.state);
      main_.U32(l.usage);
      main_.Block(l.data.data(), static_cast<std::uint32_t>(l.data.size()));
    }

    Area file;
    file.U32(kTag);
    // Tells a reader where the main table begins: 8 bytes of header plus this size.
    file.U32(data_.Size());
    Append(&file, data_);
    Append(&file, main_);
    return file.Bytes();
  }

 private:
  // An object whose data belongs to one state of a pass (technique, pass)
  // or of a sampler (none, parameter). Usage 0: shader code; 1: the name
  // of the parameter the state takes its value from.
  struct Large {
    std::uint32_t technique, index, state, usage;
    std::vector<std::uint8_t> data;
  };

  static void Append(Area* to, const Area& from) {
    // Stepping by four never overruns, since U32 adds four bytes and Block pads, which keeps the
    // size of an area a multiple of four.
    for (std::size_t i = 0; i < from.Bytes().size(); i += 4) {
      std::uint32_t v;
      std::memcpy(&v, &from.Bytes()[i], 4);
      to->U32(v);
    }
  }

  std::uint32_t Name(const std::string& s) {
    const std::uint32_t at = data_.Size();
    // The length counts the terminating zero: "abcd" stores 5, its five bytes and three of
    // padding, 12 bytes in all.
    data_.Block(s.c_str(), static_cast<std::uint32_t>(s.size() + 1));
    return at;
  }

  std::uint32_t Typedef(ParamType type, ParamClass cls, std::uint32_t name, std::uint32_t elements,
                        std::uint32_t rows, std::uint32_t columns) {
    const std::uint32_t at = data_.Size();
    // The enumerators' numeric values go straight into the output, so renumbering ParamType or
    // ParamClass changes the format.
    data_.U32(static_cast<std::uint32_t>(type));
    data_.U32(static_cast<std::uint32_t>(cls));
    data_.U32(name);
    data_.U32(empty_name_);  // semantic
    data_.U32(elements);
    // Vectors store columns before rows, unlike scalars and matrices: a vector of three floats
    // ends in 3, 1. Objects carry no dimensions at all.
    if (cls == ParamClass::Vector) {
      data_.U32(columns);
      data_.U32(rows);
    } else if (cls != ParamClass::Object) {
      data_.U32(rows);
      data_.U32(columns);
    }
    return at;
  }

  std::uint32_t Values(const std::vector<std::uint32_t>& values) {
    const std::uint32_t at = data_.Size();
    for (auto v : values) data_.U32(v);
    return at;
  }

  // One state: operation, index, typedef and value offsets.
  void StateEntry(const State& s, std::uint32_t technique, std::uint32_t pass, std::uint32_t index, Area* to) {
    std::uint32_t type_at = 0, value_at = 0;
    switch (s.kind) {
      case State::Kind::Dword:
        type_at = Typedef(ParamType::Int, ParamClass::Scalar, empty_name_, 0, 1, 1);
        value_at = Values({s.value});
        break;
      case State::Kind::Float:
        type_at = Typedef(ParamType::Float, ParamClass::Scalar, empty_name_, 0, 1, 1);
        // The word is stored unconverted, so it must already hold the float's bit pattern; 1.0 is
        // 0x3F800000.
        value_at = Values({s.value});
        break;
      case State::Kind::Floats:
        // A vector of three or four floats, or a 4 x 4 matrix by rows.
        type_at = s.floats.size() == 16
                      ? Typedef(ParamType::Float, ParamClass::MatrixRows, empty_name_, 0, 4, 4)
                      : Typedef(ParamType::Float, ParamClass::Vector, empty_name_, 0, 1,
                                static_cast<std::uint32_t>(s.floats.size()));
        value_at = Values(s.floats);
        break;
      case State::Kind::TextureRef: {
        // The value is an object that names the texture parameter.
        type_at = Typedef(ParamType::Texture, ParamClass::Object, empty_name_, 0, 0, 0);
        value_at = Values({next_object_++});
        const std::string& name = s.ref;
        // The record finds its state by position, not by object id: technique, pass and state
        // index, or kNone, parameter index and state index for a sampler.
        large_.push_back({technique, pass, index, 1,
                          std::vector<std::uint8_t>(name.c_str(), name.c_str() + name.size() + 1)});
        break;
      }
      case State::Kind::ShaderRef: {
        // The value is an object holding the shader's code; each use
        // carries its own copy.
        const bool pixel = s.op == gfx::effect_op::kPixelShader;
        type_at = Typedef(pixel ? ParamType::PixelShader : ParamType::VertexShader, ParamClass::Object, empty_name_,
                          0, 0, 0);
        // Each use takes a fresh id, even when several passes name the same shader.
        value_at = Values({next_object_++});
        large_.push_back({technique, pass, index, 0, shaders_.at(s.ref).bytecode});
        break;
      }
      case State::Kind::NullShader:
        // No shader: an integer 0 in place of the object.
        type_at = Typedef(ParamType::Int, ParamClass::Scalar, empty_name_, 0, 1, 1);
        // This 0 is a plain value: no id is used up and nothing is queued in large_.
        value_at = Values({0});
        break;
    }
    to->U32(s.op);
    to->U32(s.index);
    to->U32(type_at);
    to->U32(value_at);
  }

  void Param(std::uint32_t index, Area* to) {
    const Parameter& p = effect_.params[index];
    // Stored before the typedef that points to it; a name appended halfway through would split the
    // typedef's words.
    const std::uint32_t name = Name(p.name);
    std::uint32_t type_at = 0, value_at = 0;
    if (p.type == ParamType::Texture) {
      type_at = Typedef(p.type, p.cls, name, 0, 0, 0);
      value_at = Values({next_object_++});
    } else if (p.type == ParamType::Sampler) {
      type_at = Typedef(p.type, p.cls, name, 0, 0, 0);
      // The sampler's value is its list of states.
      Area states;
      states.U32(static_cast<std::uint32_t>(p.sampler_states.size()));
      for (std::uint32_t s = 0; s < p.sampler_states.size(); ++s)
        StateEntry(p.sampler_states[s], kNone, index, s, &states);
      value_at = data_.Size();
      Append(&data_, states);
    } else {
      type_at = Typedef(p.type, p.cls, name, p.elements, p.rows, p.columns);
      value_at = Values(p.values);
    }
    to->U32(type_at);
    to->U32(value_at);
    to->U32(0);  // flags
    to->U32(0);  // annotations
  }

  const EffectDescription& effect_;
  const std::map<std::string, AssembledShader>& shaders_;
  Area data_, main_;
  std::uint32_t empty_name_ = 0;
  std::uint32_t next_object_ = 1;
  std::vector<Large> large_;
};

}  // namespace

// Describes each binding to MojoShader as a symbol and then assembles the code. On failure only
// *error is set; *out stays as it was.
bool AssembleShader(const EffectDescription& effect, const Shader& shader, AssembledShader* out, std::string* error) {
  std::vector<MOJOSHADER_symbol> symbols;
  for (const Binding& b : shader.bindings) {
    const Parameter* p = effect.FindParam(b.param);
    if (!p) {
      *error = "shader '" + shader.name + "': '" + b.param + "' is not a parameter";
      return false;
    }
    MOJOSHADER_symbol s{};
    // Borrows the parameter's string, so the description must stay unchanged until the assembler
    // returns.
    s.name = p->name.c_str();
    s.register_index = b.index;
    if (b.set == 's') {
      s.register_set = MOJOSHADER_SYMREGSET_SAMPLER;
      s.register_count = 1;
      s.info.parameter_class = MOJOSHADER_SYMCLASS_OBJECT;
      s.info.parameter_type = MOJOSHADER_SYMTYPE_SAMPLER2D;
      s.info.rows = s.info.columns = 1;
    } else {
      // Register sets other than 's', 'c' and 'i' are taken as bool, and so are parameter types
      // other than Float and Int below.
      s.register_set = b.set == 'c' ? MOJOSHADER_SYMREGSET_FLOAT4
                       : b.set == 'i' ? MOJOSHADER_SYMREGSET_INT4
                                      : MOJOSHADER_SYMREGSET_BOOL;
      s.register_count = p->RegisterCount();
      s.info.parameter_class = SymbolClass(p->cls);
      s.info.parameter_type = p->type == ParamType::Float ? MOJOSHADER_SYMTYPE_FLOAT
                              : p->type == ParamType::Int ? MOJOSHADER_SYMTYPE_INT
                                                          : MOJOSHADER_SYMTYPE_BOOL;
      s.info.rows = p->rows;
      s.info.columns = p->columns;
      s.info.elements = p->elements;
    }
    symbols.push_back(s);
  }
  gfx::AssembledCode code;
  gfx::AssemblyError failure;
  if (!gfx::AssembleShader(shader.code, &code, &failure, symbols)) {
    *error = "shader '" + shader.name + "': " + failure.text;
    // The line number is added only when the assembler reports one above zero.
    if (failure.line > 0) *error += " (code line " + std::to_string(failure.line) + ")";
    return false;
  }
  out->pixel = code.pixel;
  out->bytecode = std::move(code.bytecode);
  return true;
}

bool BuildEffect(const EffectDescription& effect, std::vector<std::uint8_t>* out, std::string* error) {
  std::map<std::string, AssembledShader> shaders;
  for (const Shader& s : effect.shaders) {
    if (!AssembleShader(effect, s, &shaders[s.name], error)) return false;
  }
  // The kind is known only from the assembled code, so this check follows the loop above. A vertex
  // shader named in a kPixelShader state is refused here, before StateEntry picks the typedef from
  // the operation alone.
  for (const Technique& t : effect.techniques)
    for (const Pass& p : t.passes)
      for (const State& s : p.states)
        if (s.kind == State::Kind::ShaderRef && shaders.at(s.ref).pixel != (s.op == gfx::effect_op::kPixelShader)) {
          *error = "line " + std::to_string(s.line) + ": '" + s.ref + "' is a " +
                   (shaders.at(s.ref).pixel ? "pixel" : "vertex") + " shader";
          return false;
        }
  *out = Writer(effect, shaders).Write();
  return true;
}

}  // namespace fxbuild
