/*
 * Walks compiled effect data with bounded reads, optionally building a description of it, and
 * separately reads the constant table out of shader bytecode. ReadEffectData checks the eight-byte
 * header and hands the rest to a Checker, whose Run goes through parameters, then techniques with
 * their passes and states, then object data and resources. The order matters: the earlier sections
 * record object types and state types that the later ones are checked against. A failed check
 * throws Failure, which ReadEffectData turns into false and a reason. CheckEffectData is the same
 * walk with no description. ReadConstantTable stands apart and reports through its return value.
 */
#include "gfx/effect_data.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <cstdint>
#include <vector>

#include "core/bytes.h"
#include "gfx/effect_states.h"

namespace gfx {
namespace {

constexpr std::uint32_t kTag = 0xFEFF0901;
// As a resource's technique it means the resource belongs to a sampler parameter, not to a pass;
// as its element it means element 0.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr int kMaxDepth = 8;                 // nesting of structures
// Offsets may point many entries at one typedef or value, so the work of a
// walk (words read, values an effect loader would expand) is bounded by the
// data's length: well-formed data reads each word a few times.
constexpr std::uint64_t kWorkPerByte = 16;
// Gives small data a fixed allowance on top of the per-byte one: 1000 bytes may cost 16 * 1000 +
// 65536 = 81536 units.
constexpr std::uint64_t kWorkFloor = 1 << 16;
// Leaf counts saturate here, so that multiplying one by an element count, itself below 2^31, still
// fits in 64 bits however deeply arrays of structures nest.
constexpr std::uint64_t kMaxLeaves = 0xFFFFFFFF;

// Parameter types and classes of the format.
enum : std::uint32_t { kString = 4, kTexture = 5, kTextureCube = 9, kSampler = 10, kSamplerCube = 14,
                       kPixelShader = 15, kVertexShader = 16 };
enum : std::uint32_t { kScalar = 0, kVector = 1, kMatrixRows = 2, kMatrixColumns = 3, kObject = 4, kStruct = 5 };

// Thrown by Checker::Fail from whatever depth the walk has reached and caught in ReadEffectData,
// so the methods between need no error returns.
struct Failure {
  std::string why;
};

// Serves one Run: the work budget is used up as it goes, and the object table is filled along the
// way. All offsets count from base, which is the byte after the eight-byte header. With a null out
// the same checks run but no names, values or code are kept.
class Checker {
 public:
  // out (optional) receives the description as the walk goes.
  Checker(const std::uint8_t* base, std::size_t size, EffectDescription* out)
      : base_(base), size_(size), work_left_(kWorkPerByte * size + kWorkFloor), out_(out) {}

  // Moves `at` through the sections that lie one after another, while typedefs, values and names
  // are reached through offsets and leave `at` alone. The description is handed to out_ at the
  // very end, after the last check has passed.
  void Run(std::uint32_t start) {
    std::size_t at = start;
    const std::uint32_t params = U32(at);
    const std::uint32_t techniques = U32(at + 4);
    objects_ = U32(at + 12);
    at += 16;
    // Every object is referred to by a four-byte id somewhere in the data.
    if (objects_ > size_ / 4) Fail("object count larger than the data");
    // Type 0 stands for an id that no value has mentioned yet. Value fills in the types, and the
    // object data further down is checked according to them.
    object_types_.assign(objects_, 0);
    // Each parameter takes 16 bytes, each technique 12: counts beyond the
    // data are refused before anything is walked.
    if (params > size_ / 16 || techniques > size_ / 12) Fail("counts larger than the data");
    // Kept even without a description, since the resources at the end name a sampler's states by
    // parameter index, element and state number and must be checked against them.
    std::vector<Sampler> samplers(params);
    std::vector<EffectParameter> parameters(out_ ? params : 0);
    for (std::uint32_t i = 0; i < params; ++i) {
      const std::uint32_t type_at = U32(at), value_at = U32(at + 4), annotations = U32(at + 12);
      at += 16;
      const Type t = Typedef(type_at, 0);
      EffectParameter* p = out_ ? &parameters[i] : nullptr;
      Value(t, value_at, 0, &samplers[i], p ? &p->values : nullptr, p ? &p->sampler_states : nullptr);
      if (p) {
        p->name = t.name;
        p->semantic = t.semantic;
        p->type = t.type;
        p->cls = t.cls;
        p->rows = t.rows;
        p->columns = t.columns;
        p->elements = t.elements;
      }
      at = Annotations(at, annotations);
    }
    // The type of every pass state's value, per technique and pass.
    std::vector<std::vector<std::vector<std::uint32_t>>> pass_states(techniques);
    std::vector<EffectTechnique> described(out_ ? techniques : 0);
    for (std::uint32_t t = 0; t < techniques; ++t) {
      std::string technique_name = Name(U32(at));
      const std::uint32_t annotations = U32(at + 4), passes = U32(at + 8);
      at = Annotations(at + 12, annotations);
      if (passes > size_ / 12) Fail("pass count larger than the data");
      if (out_) described[t].name = std::move(technique_name);
      for (std::uint32_t p = 0; p < passes; ++p) {
        std::string pass_name = Name(U32(at));
        const std::uint32_t pass_annotations = U32(at + 4), states = U32(at + 8);
        at = Annotations(at + 12, pass_annotations);
        if (states > size_ / 16) Fail("state count larger than the data");
        // Gets one type per state, in step with pass.states, so an index checked against the one
        // is also valid for the other.
        std::vector<std::uint32_t> types;
        EffectPass pass;
        pass.name = std::move(pass_name);
        for (std::uint32_t s = 0; s < states; ++s) {
          EffectState state;
          at = State(at, 0, &types, out_ ? &state : nullptr);
          if (out_) pass.states.push_back(std::move(state));
        }
        pass_states[t].push_back(std::move(types));
        if (out_) described[t].passes.push_back(std::move(pass));
      }
    }
    const std::uint32_t strings = U32(at), resources = U32(at + 4);
    at += 8;
    // Objects with data of their own (strings, shaders of parameters).
    std::map<std::uint32_t, std::vector<std::uint8_t>> shader_objects;
    // Neither count needs a check up front: each round consumes at least eight bytes here and
    // twenty-four below, so a false count soon runs into the end of the data.
    for (std::uint32_t i = 0; i < strings; ++i) {
      const std::uint32_t id = U32(at);
      if (id >= objects_) Fail("object id out of range");
      std::span<const std::uint8_t> blob;
      // The recorded type picks the check: a string must end in zero, shader code must have its
      // version and end tokens, and other types have just their length checked.
      at = Blob(at + 4, object_types_[id], &blob);
      if (out_ && (object_types_[id] == kPixelShader || object_types_[id] == kVertexShader))
        shader_objects[id].assign(blob.begin(), blob.end());
    }
    for (std::uint32_t i = 0; i < resources; ++i) {
      const std::uint32_t technique = U32(at), index = U32(at + 4), element = U32(at + 8), state = U32(at + 12),
                          usage = U32(at + 16);
      std::uint32_t type = 0;
      EffectState* target = nullptr;
      if (technique == kNone) {
        // For a sampler, index is the parameter's number. The is_sampler test comes first because
        // state_types stays empty for other parameters.
        if (index >= params || !samplers[index].is_sampler) Fail("resource of something that is no sampler");
        const Sampler& sampler = samplers[index];
        const std::uint32_t e = element == kNone ? 0 : element;
        if (e >= sampler.state_types.size() || state >= sampler.state_types[e].size())
          Fail("resource state out of range");
        type = sampler.state_types[e][state];
        // The description keeps the first element's states.
        if (out_ && e == 0) target = &parameters[index].sampler_states[state];
      } else {
        if (technique >= techniques || index >= pass_states[technique].size() ||
            state >= pass_states[technique][index].size())
          Fail("resource state out of range");
        type = pass_states[technique][index][state];
        if (out_) target = &described[technique].passes[index].states[state];
      }
      if (usage > 2) Fail("unknown resource usage");
      // Usage 0: shader code for shader states, an expression for others;
      // 1: the name of a parameter; 2: a name and an expression.
      const bool shader = type == kPixelShader || type == kVertexShader;
      std::span<const std::uint8_t> blob;
      at = Blob(at + 20, usage == 0 ? (shader ? kShaderCode : kRaw) : usage == 1 ? kNamed : kRaw, &blob);
      if (!target) continue;
      // Usage 1 drops the terminating zero, so five bytes "Tex0" plus zero become the four-letter
      // name. An empty name falls through to the last branch and is marked as an expression, as
      // are usage 2 and usage 0 on a state that is no shader.
      if (usage == 0 && shader) target->code.assign(blob.begin(), blob.end());
      else if (usage == 1 && !blob.empty()) target->parameter.assign(blob.begin(), blob.end() - 1);
      else target->expression = true;
    }
    if (!out_) return;
    out_->parameters = std::move(parameters);
    out_->techniques = std::move(described);
    out_->shader_objects = std::move(shader_objects);
  }

 private:
  // A decoded typedef. Zero elements means a plain value rather than an array, so users of the
  // count turn 0 into 1. rows and columns stay 0 for objects and structures.
  struct Type {
    std::string name, semantic;
    std::uint32_t rows = 0, columns = 0;
    std::uint32_t type = 0, cls = 0, elements = 0;
    std::uint64_t bytes = 0;   // of one element
    std::uint64_t leaves = 1;  // values in one element (members of structures)
  };
  // What a sampler value leaves behind for the resource check. The outer vector has one entry per
  // array element, and a sampler that is no array has one.
  struct Sampler {
    bool is_sampler = false;
    std::vector<std::vector<std::uint32_t>> state_types;  // per element, per state
  };
  // Extra kinds for Blob, for data whose check follows from a resource's usage. They lie far above
  // the parameter types, so both can share the one kind argument.
  static constexpr std::uint32_t kShaderCode = 0xFFFF0001;
  static constexpr std::uint32_t kNamed = 0xFFFF0002;
  static constexpr std::uint32_t kRaw = 0xFFFF0003;

  [[noreturn]] void Fail(const char* why) { throw Failure{why}; }

  // Compares before subtracting, so the unsigned budget cannot wrap around to a huge value.
  void Charge(std::uint64_t work) {
    if (work > work_left_) Fail("more work than the data's size allows");
    work_left_ -= work;
  }

  // Costs one unit of work per call, which also bounds loops that keep returning to the same
  // bytes. The test of at against size_ must come first, or size_ - at would wrap.
  std::uint32_t U32(std::size_t at) {
    Charge(1);
    if (at > size_ || size_ - at < 4) Fail("read past the end");
    return Word(at);
  }
  // A word already known to lie within the data.
  std::uint32_t Word(std::size_t at) const {
    return core::ReadLe32(base_ + at);
  }
  // Takes a 64-bit length so that products such as element count times element size arrive uncut.
  // It charges nothing; callers that go on to copy or loop charge for themselves.
  void Need(std::size_t at, std::uint64_t bytes) {
    if (at > size_ || size_ - at < bytes) Fail("data past the end");
  }

  // A length-prefixed string that ends within its length.
  std::string Name(std::uint32_t at) {
    const std::uint32_t len = U32(at);
    if (len == 0) return {};
    Need(at + 4ull, len);
    if (base_[at + 4ull + len - 1] != 0) Fail("name without its terminating zero");
    if (!out_) return {};
    const char* text = reinterpret_cast<const char*>(base_ + at + 4);
    // The stored length includes the terminating zero, and an earlier zero ends the name sooner:
    // six bytes holding "ab", zero, "cd", zero give "ab".
    return std::string(text, strnlen(text, len));
  }

  // Checks count pairs of typedef and value offsets, eight bytes each, and returns the position
  // after them. The values are not described, but object ids among them still get their types
  // recorded for the object data.
  std::size_t Annotations(std::size_t at, std::uint32_t count) {
    if (count > size_ / 8) Fail("annotation count larger than the data");
    for (std::uint32_t i = 0; i < count; ++i) {
      const Type t = Typedef(U32(at), 0);
      Sampler unused;
      Value(t, U32(at + 4), 0, &unused, nullptr, nullptr);
      at += 8;
    }
    return at;
  }

  // Reads the typedef at an offset, including the members of a structure. The first read proves
  // that at lies within the data, which is below 2 GiB, so the 32-bit sums at + 4 to at + 24
  // cannot wrap.
  Type Typedef(std::uint32_t at, int depth) {
    if (depth > kMaxDepth) Fail("structures nested too deeply");
    Type t;
    t.type = U32(at);
    t.cls = U32(at + 4);
    t.name = Name(U32(at + 8));
    t.semantic = Name(U32(at + 12));
    t.elements = U32(at + 16);
    if (t.elements > size_) Fail("element count larger than the data");
    switch (t.cls) {
      case kScalar:
      case kVector:
      case kMatrixRows:
      case kMatrixColumns: {
        const std::uint32_t a = U32(at + 20), b = U32(at + 24);
        if (a > 4 || b > 4) Fail("rows or columns beyond 4");
        // A three-component vector stores a = 3, b = 1 and so becomes 1 row, 3 columns and 12
        // bytes; a 4x3 matrix takes 48.
        t.bytes = 4ull * a * b;
        // Vectors give their columns first, the others their rows.
        t.rows = t.cls == kVector ? b : a;
        t.columns = t.cls == kVector ? a : b;
        break;
      }
      case kObject:
        if (t.type < kString || t.type > kVertexShader) Fail("unknown object type");
        // A sampler's value is a list of states whose length is known only by walking it, so it
        // has no fixed size; other objects are a four-byte id.
        t.bytes = (t.type >= kSampler && t.type <= kSamplerCube) ? 0 : 4;
        break;
      case kStruct: {
        const std::uint32_t members = U32(at + 20);
        // The smallest typedef takes 20 bytes, so more members than this cannot fit.
        if (members > size_ / 20) Fail("member count larger than the data");
        // Members follow one another; their sizes add up.
        std::size_t m_at = at + 24;
        t.leaves = 0;
        for (std::uint32_t i = 0; i < members; ++i) {
          const Type m = Typedef(static_cast<std::uint32_t>(m_at), depth + 1);
          if (m.cls == kObject) Fail("objects inside structures are not supported");
          // A structure of a float and a two-element array of 3-vectors has 4 + 2 * 12 = 28 bytes
          // and 1 + 2 = 3 leaves. Its typedef takes 24 + 28 + 28 = 80 bytes, whatever the array
          // length.
          t.bytes += m.bytes * (m.elements ? m.elements : 1);
          t.leaves = std::min(kMaxLeaves, t.leaves + m.leaves * (m.elements ? m.elements : 1));
          m_at += TypedefSize(static_cast<std::uint32_t>(m_at), depth + 1);
        }
        break;
      }
      default:
        Fail("unknown parameter class");
    }
    return t;
  }

  // Bytes a typedef takes (to find the next structure member).
  std::size_t TypedefSize(std::uint32_t at, int depth) {
    if (depth > kMaxDepth) Fail("structures nested too deeply");
    const std::uint32_t cls = U32(at + 4);
    if (cls == kStruct) {
      std::size_t size = 24;
      const std::uint32_t members = U32(at + 20);
      for (std::uint32_t i = 0; i < members; ++i) size += TypedefSize(static_cast<std::uint32_t>(at + size), depth + 1);
      return size;
    }
    return cls == kObject ? 20 : 28;
  }

  // Checks a value; words (optional) receives a numeric value's words or an
  // object's ids, states (optional) a sampler's first states.
  void Value(const Type& t, std::uint32_t at, int depth, Sampler* sampler, std::vector<std::uint32_t>* words,
             std::vector<EffectState>* states) {
    const std::uint64_t count = t.elements ? t.elements : 1;
    if (t.cls != kObject) {
      // A value costs its words (which a description copies) or its leaves,
      // whichever is more.
      Charge(count * std::max<std::uint64_t>(t.leaves, t.bytes / 4));
      Need(at, t.bytes * count);
      if (words && out_ && t.cls != kStruct)
        for (std::uint64_t i = 0; i < t.bytes * count / 4; ++i) words->push_back(Word(at + 4 * i));
      return;
    }
    if (t.type >= kSampler && t.type <= kSamplerCube) {
      // State passes depth + 1, so a state whose value is a sampler is refused here. That keeps
      // Value and State from calling each other without end.
      if (depth > 0) Fail("a sampler inside a state");
      sampler->is_sampler = true;
      // The elements lie back to back, each a count followed by 16-byte states, so v carries over
      // from one element to the next.
      std::size_t v = at;
      for (std::uint64_t e = 0; e < count; ++e) {
        const std::uint32_t state_count = U32(v);
        if (state_count > size_ / 16) Fail("sampler state count larger than the data");
        v += 4;
        std::vector<std::uint32_t> types;
        for (std::uint32_t s = 0; s < state_count; ++s) {
          EffectState state;
          v = State(v, depth + 1, &types, out_ && states && e == 0 ? &state : nullptr);
          if (out_ && states && e == 0) states->push_back(std::move(state));
        }
        sampler->state_types.push_back(std::move(types));
      }
      return;
    }
    Need(at, 4 * count);
    for (std::uint64_t e = 0; e < count; ++e) {
      const std::uint32_t id = U32(at + 4 * e);
      if (id >= objects_) Fail("object id out of range");
      // Remembered for the object data, which carries an id but no type. If several values name
      // one id, the last one walked decides.
      object_types_[id] = t.type;
      if (words && out_) words->push_back(id);
    }
  }

  // One state entry; out (optional) receives it.
  std::size_t State(std::size_t at, int depth, std::vector<std::uint32_t>* types, EffectState* out) {
    const std::uint32_t operation = U32(at);
    if (operation >= effect_op::kEffectStateCount) Fail("unknown state");
    const Type t = Typedef(U32(at + 8), 0);
    Sampler unused;
    std::vector<std::uint32_t> values;
    Value(t, U32(at + 12), depth + 1, &unused, out ? &values : nullptr, nullptr);
    types->push_back(t.type);
    if (out) {
      out->operation = operation;
      out->index = U32(at + 4);
      out->type = t.type;
      out->values = std::move(values);
    }
    return at + 16;
  }

  // Length-prefixed data of an object, padded to four bytes; data
  // (optional) receives the bytes.
  std::size_t Blob(std::size_t at, std::uint32_t kind, std::span<const std::uint8_t>* data = nullptr) {
    const std::uint32_t len = U32(at);
    Need(at + 4, len);
    const std::uint8_t* p = base_ + at + 4;
    if (data) *data = {p, len};
    if (len > 0) {
      if (kind == kString || kind == kNamed) {
        if (p[len - 1] != 0) Fail("string without its terminating zero");
      } else if (kind == kShaderCode || kind == kPixelShader || kind == kVertexShader) {
        // Shader code is read up to its end token: it must have one, last.
        if (len % 4 || len < 8) Fail("shader code of a wrong length");
        // The data starts at at + 4, so its last word is at at + len: with the minimum of 8 bytes,
        // the version is at at + 4 and the end token at at + 8.
        const std::uint32_t version = U32(at + 4) >> 16, end = U32(at + len);
        if ((version != 0xFFFE && version != 0xFFFF) || end != 0x0000FFFF) Fail("shader code without version or end");
      }
    }
    // Five bytes are padded to eight. The second Need is not redundant: the data may fit while its
    // padding runs past the end.
    const std::size_t padded = (std::size_t(len) + 3) & ~std::size_t(3);
    Need(at + 4, padded);
    return at + 4 + padded;
  }

  const std::uint8_t* base_;
  std::size_t size_;
  std::uint64_t work_left_;
  EffectDescription* out_;
  std::uint32_t objects_ = 0;
  // Indexed by object id, with objects_ entries; ids are compared with objects_ before they are
  // used here.
  std::vector<std::uint32_t> object_types_;
};

}  // namespace

// Code that came with the state wins over a shared object. The span points into the state or this
// description, so it is valid only while its owner lives unchanged.
std::span<const std::uint8_t> EffectDescription::ShaderCode(const EffectState& state) const {
  if (!state.code.empty()) return state.code;
  if (state.type != kPixelShader && state.type != kVertexShader) return {};
  if (state.values.empty()) return {};
  const auto it = shader_objects.find(state.values[0]);
  return it == shader_objects.end() ? std::span<const std::uint8_t>() : std::span<const std::uint8_t>(it->second);
}

bool CheckEffectData(const void* data, std::size_t size, std::string* why) {
  return ReadEffectData(data, size, nullptr, why);
}

bool ReadEffectData(const void* data, std::size_t size, EffectDescription* out, std::string* why) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  auto fail = [&](const std::string& what) {
    if (why) *why = what;
    return false;
  };
  // Must come before the header is read, since both words are taken straight from p without a
  // Checker.
  if (!p || size < 8) return fail("shorter than its header");
  const std::uint32_t tag = core::ReadLe32(p);
  const std::uint32_t start = core::ReadLe32(p + 4);
  if (tag != kTag) return fail("not compiled effect data");
  // Keeps offsets below 2^31, which the 32-bit additions in Typedef rely on.
  if (size > 0x7FFFFFFF) return fail("larger than 2 GiB");
  try {
    // Built in a local and moved out on success, so a refused file leaves the caller's description
    // as it was. start is relative to the byte after the header: 0 means byte 8 of the data.
    EffectDescription description;
    Checker(p + 8, size - 8, out ? &description : nullptr).Run(start);
    if (out) *out = std::move(description);
  } catch (const Failure& f) {
    return fail(f.why);
  }
  return true;
}

}  // namespace gfx

namespace gfx {

// Steps from comment to comment until it finds the table or the first instruction. Bytecode
// without a table gives true and an empty list. After false, out may still hold constants read
// before the bad one, so callers should not use it.
bool ReadConstantTable(std::span<const std::uint8_t> code, std::vector<ShaderConstant>* out) {
  out->clear();
  auto word = [&](std::size_t at) { return core::ReadLe32(code.data() + at); };
  // Comments follow the version token and lie between instructions; the
  // table is the one whose first word is "CTAB".
  std::size_t at = 4;
  while (at + 4 <= code.size()) {
    const std::uint32_t token = word(at);
    if ((token & 0xFFFF) != 0xFFFE) return true;  // the instructions begin: no table
    // The comment's length in four-byte words, not counting its own token. The loop condition
    // guarantees that the subtraction in the next check cannot wrap.
    const std::size_t words = (token >> 16) & 0x7FFF;
    if (words * 4 > code.size() - at - 4) return false;
    if (words >= 1 && word(at + 4) == 0x42415443) {  // "CTAB"
      // Offsets inside the table count from just after the tag word, so the tag is cut off here
      // and the offsets can be used as they stand.
      const std::span<const std::uint8_t> table = code.subspan(at + 8, words * 4 - 4);
      auto u16 = [&](std::size_t o) { return core::ReadLe16(table.data() + o); };
      auto u32 = [&](std::size_t o) { return core::ReadLe32(table.data() + o); };
      if (table.size() < 28) return false;
      const std::uint32_t count = u32(12), info = u32(16);
      // Entries take 20 bytes: a 100-byte table with info at 28 has room for (100 - 28) / 20 = 3.
      // Testing info first keeps the subtraction from wrapping.
      if (info > table.size() || count > (table.size() - info) / 20) return false;
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t c = info + 20 * std::size_t(i);
        ShaderConstant k;
        const std::uint32_t name = u32(c), type_info = u32(c + 12);
        if (name >= table.size()) return false;
        const char* text = reinterpret_cast<const char*>(table.data() + name);
        const std::size_t len = strnlen(text, table.size() - name);
        if (len == table.size() - name) return false;  // no terminating zero
        k.name.assign(text, len);
        k.set = u16(c + 4);
        k.index = u16(c + 6);
        k.count = u16(c + 8);
        // An offset of 0 means no type information, and the class, rows, columns and elements then
        // stay 0.
        if (type_info != 0) {
          if (type_info > table.size() || table.size() - type_info < 12) return false;
          k.cls = u16(type_info);
          k.rows = u16(type_info + 4);
          k.columns = u16(type_info + 6);
          k.elements = u16(type_info + 8);
        }
        out->push_back(std::move(k));
      }
      return true;
    }
    at += 4 + words * 4;
  }
  return true;
}

}  // namespace gfx
