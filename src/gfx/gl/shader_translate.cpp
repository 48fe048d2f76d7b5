/*
 * Turns Direct3D shader bytecode into GLSL 3.30 source. TranslateShader parses the bytes and hands
 * the program to a Translator, which first gathers declarations and defined constants, then writes
 * the text of the statements one instruction at a time. Writing a statement also records what it
 * used (temporaries, inputs, samplers, flags), and the vertex or pixel wrapper reads those records
 * to declare matching GLSL names, so it has to run after the statements. Any rule broken on the
 * way throws a Failure, which TranslateShader turns into a false result. ShaderText later picks
 * flat colours or fog by editing the finished text.
 */
#include "gfx/gl/shader_translate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <map>
#include <set>

#include "gfx/gl/shader_bytecode.h"
#include "gfx/gl/translate.h"

namespace gfx::gl {
namespace {

using namespace bytecode;

std::string Index(std::uint32_t i) { return std::to_string(i); }

// Spells a float by its bits so that the GLSL compiler gets the exact value, with infinities, NaNs
// and negative zero included: 1.0 becomes uintBitsToFloat(0x3F800000u). That is 28 characters and
// a terminator, which fits the buffer.
std::string FloatBitsText(std::uint32_t bits) {
  char text[32];
  std::snprintf(text, sizeof text, "uintBitsToFloat(0x%08Xu)", bits);
  return text;
}

std::string FloatText(float f) { return FloatBitsText(std::bit_cast<std::uint32_t>(f)); }

const char kComponents[] = "xyzw";

// ShaderText finds these lines by exact text, newline included, so Preamble has to write the same
// constants that the search uses.
constexpr std::string_view kSmoothColours = "#define COLOR_INTERPOLATION smooth\n";
constexpr std::string_view kFlatColours = "#define COLOR_INTERPOLATION flat\n";
constexpr std::string_view kNoFog = "#define FOG 0\n";
constexpr std::string_view kWithFog = "#define FOG 1\n";

// Gives the written components in xyzw order whatever the register: mask 0xA gives "yw". A zero
// mask gives an empty string, which Assign must handle because "r0." alone is not GLSL.
std::string MaskText(std::uint32_t mask) {
  std::string s;
  for (int i = 0; i < 4; ++i)
    if (mask & (1u << i)) s += kComponents[i];
  return s;
}

// Serves for one run over one program: the maps, flags and counters grow as statements are written
// and are not reset.
class Translator {
 public:
  Translator(const Program& program, TranslatedShader* out)
      : out_(out),
        pixel_(program.pixel),
        major_(program.major),
        minor_(program.minor),
        instructions_(program.instructions) {}

  void Run() {
    out_->pixel = pixel_;
    out_->major = major_;
    out_->minor = minor_;
    Generate();
  }

 private:

  // --- generating

  void Generate() {
    // Declarations first: inputs, samplers and constants defined in code.
    for (const Instruction& in : instructions_) {
      if (in.op == kDef) {
        // Defined constants are collected before any statement is written, so a def holds for the
        // whole shader wherever it stands. When a register is defined twice, the later def
        // replaces the earlier one.
        if (in.dst.type != kConst || in.dst.index >= ConstLimit()) Fail("def of a register out of range");
        std::array<float, 4> v;
        for (int i = 0; i < 4; ++i) {
          v[i] = std::bit_cast<float>(in.raw[i]);
          // ps_1_x constants hold values from -1 to 1.
          if (pixel_ && major_ == 1) v[i] = v[i] < -1.0f ? -1.0f : v[i] > 1.0f ? 1.0f : v[i];
        }
        defs_[in.dst.index] = v;
      } else if (in.op == kDefI) {
        if (in.dst.type != kConstInt || in.dst.index >= kIntConstants) Fail("defi of a register out of range");
        // The raw tokens are reread as signed numbers, so 0xFFFFFFFF gives -1, a usable loop step.
        int_defs_[in.dst.index] = {static_cast<std::int32_t>(in.raw[0]), static_cast<std::int32_t>(in.raw[1]),
                                   static_cast<std::int32_t>(in.raw[2]), static_cast<std::int32_t>(in.raw[3])};
      } else if (in.op == kDefB) {
        if (in.dst.type != kConstBool || in.dst.index >= kBoolConstants) Fail("defb of a register out of range");
        bool_defs_[in.dst.index] = in.raw[0] != 0;
      } else if (in.op == kDcl) {
        Declare(in);
      }
    }
    // The main program, then a subroutine from each label on.
    std::string body;
    // Points at the text that statements are added to: the main program, or the subroutine of the
    // latest label. Adding entries to a std::map leaves its existing elements in place, so the
    // pointer survives later labels.
    std::string* into = &body;
    for (std::size_t i = 0; i < instructions_.size(); ++i) {
      const Instruction& in = instructions_[i];
      if (in.op == kDcl || in.op == kDef || in.op == kDefI || in.op == kDefB || in.op == kNop) continue;
      if (in.op == kLabelDef) {
        // A block open here would have its opening brace in one GLSL function and its closing
        // brace in another.
        if (!blocks_.empty()) Fail("label inside a branch or loop");
        const std::uint32_t label = LabelOf(in.src[0]);
        if (subroutines_.count(label)) Fail("label defined twice");
        // FlowStatement records this as the caller for the call instructions that follow, which
        // CheckCalls relies on.
        current_ = static_cast<int>(label);
        into = &subroutines_[label];
        continue;
      }
      *into += Statement(in);
      // Co-issued instructions read their sources before either writes.
      const bool next_coissued = i + 1 < instructions_.size() && instructions_[i + 1].coissue;
      // Example: "mov r0.xyz, r1" paired with "mov r1.w, r0.w" first writes q0 = r1 and q1 =
      // (r0).wwww, and then r0.xyz = q0.xyz and r1.w = q1.w. Flushing after the first of the pair
      // would let the second read the new r0.
      if (!next_coissued) {
        *into += pending_;
        pending_.clear();
      }
    }
    body += pending_;
    if (!blocks_.empty()) Fail("branch or loop without its end");
    // Waits for the end of the pass because a call may come before the label it names.
    CheckCalls();
    out_->glsl = pixel_ ? PixelShader(body) : VertexShader(body);
  }

  // --- static flow control (vs_2_0)

  static constexpr std::uint32_t kLabels = 16;
  // Open refuses a 25th open block of whatever kind, and a fifth loop or rep among them.
  static constexpr std::size_t kMaxNesting = 24;
  static constexpr int kMaxLoopNesting = 4;
  // A loop runs at most this many times, whatever its constant says.
  static constexpr int kMaxIterations = 255;

  // A branch, loop or rep whose end has not been met yet. The ids come from a counter that goes on
  // across the main program and its subroutines, so names such as i0 and k0 do not clash when
  // loops are nested or follow one another.
  struct Block {
    std::uint32_t op;  // kIf (kElse once its else is seen), kLoop or kRep
    std::uint32_t id;  // names its variables
  };

  // Checks a label operand and returns its number, 0 to 15, which also names the GLSL function:
  // label 3 becomes L3().
  std::uint32_t LabelOf(const Operand& o) const {
    if (o.type != kLabel || o.index >= kLabels) Fail("label out of range");
    return o.index;
  }

  // A bool constant as a GLSL bool: defb values in the code, else vb[n].
  std::string BoolOf(const Operand& o) {
    if (o.type != kConstBool || o.index >= kBoolConstants) Fail("branch on something else than a bool constant");
    // Set for defb constants too, so the uniform array may be declared although the code holds
    // just the literals true and false.
    uses_bools_ = true;
    auto def = bool_defs_.find(o.index);
    const std::string uniform = pixel_ ? "pb[" : "vb[";
    std::string v = def != bool_defs_.end() ? (def->second ? "true" : "false") : "(" + uniform + Index(o.index) + "] != 0)";
    // Modifier 13 is the logical not. The uniform form comes in parentheses so that the sign
    // covers the whole comparison: "!(vb[2] != 0)".
    return o.modifier == 13 ? "!" + v : v;
  }

  // An int constant as an ivec4: defi values in the code, else vi[n].
  std::string IntOf(const Operand& o) {
    if (o.type != kConstInt || o.index >= kIntConstants) Fail("loop counted by something else than an int constant");
    uses_ints_ = true;
    auto def = int_defs_.find(o.index);
    // A constant without a defi is read from the uniform array when the shader runs; a defined one
    // is written out in place, such as ivec4(5, 0, 1, 0).
    if (def == int_defs_.end()) return (pixel_ ? "pi[" : "vi[") + Index(o.index) + "]";
    const auto& v = def->second;
    return "ivec4(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ", " +
           std::to_string(v[3]) + ")";
  }

  // Records a new block and returns its id as text for naming the loop variables. Callers read the
  // condition or count before they open the block.
  std::string Open(std::uint32_t op) {
    if (blocks_.size() >= kMaxNesting) Fail("branches and loops nested too deep");
    if (op != kIf) {
      // Starts at one to count the loop about to be opened; enclosing ifs are passed over.
      int loops = 1;
      for (const Block& b : blocks_) loops += b.op == kLoop || b.op == kRep;
      if (loops > kMaxLoopNesting) Fail("loops nested too deep");
    }
    blocks_.push_back({op, next_block_++});
    return Index(blocks_.back().id);
  }

  // Ends the innermost block, which has to be of the given kind, so blocks close in the reverse
  // order of their opening. An endif also accepts a block whose else has been seen. The block is
  // handed back because endloop needs its id.
  Block Close(std::uint32_t op) {
    if (blocks_.empty() || !(blocks_.back().op == op || (op == kIf && blocks_.back().op == kElse)))
      Fail("end of a branch or loop that is not open");
    const Block b = blocks_.back();
    blocks_.pop_back();
    return b;
  }

  // Writes flow control straight into the returned text. Nothing goes to pending_, since these
  // instructions write no register through Assign.
  std::string FlowStatement(const Instruction& in) {
    const Operand* s = in.src;
    switch (in.op) {
      case kIf: {
        const std::string condition = BoolOf(s[0]);
        Open(kIf);
        return "  if (" + condition + ") {\n";
      }
      case kElse:
        if (blocks_.empty() || blocks_.back().op != kIf) Fail("else without its if");
        // Remarking the block makes a second else fail the test above, while Close(kIf) still
        // accepts it.
        blocks_.back().op = kElse;
        return "  } else {\n";
      case kEndIf: Close(kIf); return "  }\n";
      case kRep: {
        // The count is copied into a variable of its own and its x clamped from 0 to 255, so a
        // negative count runs the body zero times and 1000 runs it 255 times.
        const std::string count = IntOf(s[0]);
        const std::string n = Open(kRep);
        return "  ivec4 i" + n + " = " + count + ";\n  for (int k" + n + " = 0; k" + n + " < clamp(i" + n +
               ".x, 0, " + std::to_string(kMaxIterations) + "); ++k" + n + ") {\n";
      }
      case kEndRep: Close(kRep); return "  }\n";
      case kLoop: {
        if (s[0].type != kLoopCounter || s[0].index != 0) Fail("loop without aL");
        // The constant holds the count in x, the start in y and the step in z: (3, 2, 4, 0) runs
        // the body with aL at 2, 6 and 10.
        const std::string count = IntOf(s[1]);
        const std::string n = Open(kLoop);
        // aL counts from i.y by i.z; an outer loop's aL comes back after.
        return "  int l" + n + " = aL;\n  ivec4 i" + n + " = " + count + ";\n  for (int k" + n + " = 0; k" + n +
               " < clamp(i" + n + ".x, 0, " + std::to_string(kMaxIterations) + "); ++k" + n + ") {\n    aL = i" + n +
               ".y + k" + n + " * i" + n + ".z;\n";
      }
      case kEndLoop: {
        // The saved aL was declared just before the for statement, so it is still in scope after
        // the closing brace, and the block's id gives its name.
        const Block b = Close(kLoop);
        return "  }\n  aL = l" + Index(b.id) + ";\n";
      }
      case kCall: {
        const std::uint32_t label = LabelOf(s[0]);
        // The pair of caller and label is an edge of the call graph that CheckCalls walks.
        calls_.insert({current_, label});
        return "  L" + Index(label) + "();\n";
      }
      case kCallNZ: {
        const std::uint32_t label = LabelOf(s[0]);
        calls_.insert({current_, label});
        return "  if (" + BoolOf(s[1]) + ") L" + Index(label) + "();\n";
      }
      case kRet:
        return "  return;\n";
      default:
        return {};
    }
  }

  // Every call names a subroutine that exists, and none calls itself,
  // directly or through others (GLSL has no recursion).
  void CheckCalls() const {
    for (const auto& [from, to] : calls_)
      if (!subroutines_.count(to)) Fail("call of a label that is not defined");
    // Starts from each subroutine in turn and follows its calls; coming back to the start means
    // recursion. With L1 calling L2 and L2 calling L1, the walk from 1 reaches 2, finds 1 there
    // and fails. The main program needs no such walk because it has no label to be called by.
    for (const auto& [label, code] : subroutines_) {
      std::set<std::uint32_t> seen;
      std::vector<std::uint32_t> todo{label};
      while (!todo.empty()) {
        const std::uint32_t at = todo.back();
        todo.pop_back();
        // The set is sorted by caller and then label, so the calls of one caller lie together and
        // start at the lower bound.
        for (auto it = calls_.lower_bound({static_cast<int>(at), 0u}); it != calls_.end() && it->first == static_cast<int>(at); ++it) {
          if (it->second == label) Fail("subroutine calls itself");
          // Queues a subroutine once. Without this, a walk from L3 into a cycle between L1 and L2
          // would not end, since it does not meet L3 again.
          if (seen.insert(it->second).second) todo.push_back(it->second);
        }
      }
    }
  }

  // The number of float constant registers, one past the highest index allowed. Range checks use
  // it, and it sizes the pc array, so an accepted index lies within that uniform.
  std::uint32_t ConstLimit() const {
    return pixel_ ? (major_ == 1 ? 8 : major_ == 2 ? kPixelConstants : kPixelConstants3) : kVertexConstants;
  }
  // Temporaries by version: 32 in shader model 3, 6 in ps_1_4, 2 in the earlier ps_1_x and 12
  // otherwise.
  std::uint32_t TempLimit() const {
    return major_ == 3 ? 32 : pixel_ ? (major_ == 1 ? (minor_ == 4 ? 6 : 2) : 12) : 12;
  }
  std::uint32_t TextureLimit() const { return major_ == 1 ? (minor_ == 4 ? 6 : 4) : 8; }

  void Declare(const Instruction& in) {
    const Operand& d = in.dst;
    // Shader model 3 vertex outputs and pixel inputs get their meaning from the dcl and go to the
    // link table. Its vertex inputs and pixel samplers carry on below with those of the older
    // models.
    if (major_ == 3 && (pixel_ ? d.type == kInput : d.type == kTexCrdOut)) {
      DeclareLink(in);
      return;
    }
    if (!pixel_) {
      // Sixteen inputs at most, each with a bit in used_inputs_.
      if (d.type != kInput || d.index >= 16) Fail("dcl of something else than a vertex input");
      int location = -1;
      // Turns the declared usage and its number into an attribute location. Usages 0 and 9 both
      // mean the position, so a shader that declares both is refused below. A usage index out of
      // range leaves the location at -1.
      switch (in.usage) {
        case 0: case 9: if (in.usage_index == 0) location = static_cast<int>(VertexInput::Position); break;
        case 3: if (in.usage_index == 0) location = static_cast<int>(VertexInput::Normal); break;
        case 4: if (in.usage_index == 0) location = static_cast<int>(VertexInput::PointSize); break;
        case 5: if (in.usage_index < 8) location = static_cast<int>(TexCoordInput(static_cast<int>(in.usage_index))); break;
        case 10:
          if (in.usage_index < 2)
            location = static_cast<int>(in.usage_index == 0 ? VertexInput::Diffuse : VertexInput::Specular);
          break;
        default: break;
      }
      // Inputs the device's vertex layouts have no place for read (0, 0, 0, 1).
      if (location < 0) return;
      // Two GLSL inputs must not share a location here, and the bits in attributes also tell the
      // caller which vertex data the shader takes.
      if (out_->attributes & (1u << location)) Fail("two inputs of one usage");
      out_->attributes |= 1u << location;
      input_location_[d.index] = location;
      return;
    }
    if (d.type == kSampler) {
      if (major_ < 2 || d.index >= kShaderSamplers) Fail("sampler out of range");
      // The kind settles the GLSL sampler type and how many coordinates a read passes. ps_1_x has
      // no such dcl and gets its kinds from the reading instructions in UseSampler.
      const SamplerKind kind = in.texture_kind == 2 ? SamplerKind::Tex2D
                               : in.texture_kind == 3 ? SamplerKind::Cube
                               : in.texture_kind == 4 ? SamplerKind::Volume
                                                      : SamplerKind::None;
      if (kind == SamplerKind::None) Fail("sampler of an unknown kind");
      out_->samplers[d.index] = kind;
      return;
    }
    if (major_ < 2 || major_ == 3 || (d.type != kInput && d.type != kAddrOrTexture)) Fail("dcl outside ps_2_0 inputs");
    // The ps_2_0 inputs are just checked here. A coordinate set is marked as used when the code
    // reads it, so one that is declared but unread adds no varying.
    if (d.type == kInput && d.index >= 2) Fail("colour input out of range");
    if (d.type == kAddrOrTexture && d.index >= TextureLimit()) Fail("texture coordinate out of range");
  }

  // Shader model 3 joins vertex outputs (o#) and pixel inputs (v#) by the
  // usage their dcl names: the position, colours, coordinate sets, fog and
  // point size, as the device's varyings carry them.
  void DeclareLink(const Instruction& in) {
    const Operand& d = in.dst;
    if (d.index >= 12) Fail("shader model 3 register out of range");
    // A register stands for one name in link_, so a second dcl would change what the statements
    // refer to.
    if (link_.count(d.index)) Fail("register declared twice");
    std::string name;
    const std::uint32_t n = in.usage_index;
    switch (in.usage) {
      case 0: if (!pixel_ && n == 0) name = "o_pos"; break;
      case 4: if (!pixel_ && n == 0) name = "o_pts"; break;
      case 11: if (!pixel_ && n == 0) name = "o_fog"; break;
      case 10:
        if (n < 2) name = pixel_ ? (n == 0 ? "v_diffuse" : "v_specular") : "o_d" + Index(n);
        break;
      case 5:
        if (n < 8) {
          name = pixel_ ? "v_tex" + Index(n) : "o_t" + Index(n);
          // Marked at the dcl, because shader model 3 reads take their name from Linked and do not
          // pass through CoordInput, which marks the set for older versions.
          if (pixel_) out_->tex_inputs |= 1u << n;
        }
        break;
      default: break;
    }
    // The name stays empty for an unlisted usage, for a number too high (usage 5 with index 8) and
    // for a pixel input declared as position, fog or point size.
    if (name.empty()) Fail("shader model 3 register of a usage the device does not carry");
    link_[d.index] = name;
  }

  const std::string& Linked(std::uint32_t index) const {
    auto it = link_.find(index);
    if (it == link_.end()) Fail("shader model 3 register without its dcl");
    return it->second;
  }

  // Checks a sampler before it is read. From shader model 2 on the dcl has fixed the kind and the
  // argument is not looked at, which lets texld pass Tex2D for a cube or volume too. In ps_1_x the
  // first read sets the kind and later reads have to agree, as a GLSL sampler has one type.
  void UseSampler(std::uint32_t s, SamplerKind kind) {
    if (s >= kShaderSamplers) Fail("sampler out of range");
    SamplerKind& k = out_->samplers[s];
    if (major_ >= 2) {
      if (k == SamplerKind::None) Fail("sampler read without its dcl");
      return;
    }
    if (k != SamplerKind::None && k != kind) Fail("one sampler read as two kinds");
    k = kind;
  }

  // Gives the varying's name and marks the set in tex_inputs. PixelShader declares the varyings
  // from those bits, so a name made without this call could stay undeclared.
  std::string CoordInput(std::uint32_t n) {
    if (n >= TextureLimit()) Fail("texture coordinate out of range");
    out_->tex_inputs |= 1u << n;
    return "v_tex" + Index(n);
  }

  // The register as a vec4 expression (before swizzle and modifier).
  std::string Read(const Operand& o) {
    switch (o.type) {
      case kTemp:
        if (o.index >= TempLimit()) Fail("temporary register out of range");
        // Kept one past the highest register met, reads included: r3 raises it to 4, and Temps
        // then declares r0 to r3.
        temps_ = std::max(temps_, o.index + 1);
        return "r" + Index(o.index);
      case kInput:
        if (!pixel_) {
          if (o.index >= 16) Fail("input register out of range");
          used_inputs_ |= 1u << o.index;
          return "v" + Index(o.index);
        }
        if (major_ == 3) return Linked(o.index);
        if (o.index >= 2) Fail("colour input out of range");
        return o.index == 0 ? "v_diffuse" : "v_specular";
      case kConst: return Constant(o);
      case kAddrOrTexture:
        if (!pixel_) Fail("a0 read as a value");
        if (major_ == 3) Fail("texture register in shader model 3");
        // In ps_1_1 to ps_1_3 a t register is a variable that texture instructions fill. In ps_1_4
        // and ps_2_0 it is the interpolated coordinate itself, read through CoordInput.
        if (major_ == 1 && minor_ < 4) {
          if (o.index >= TextureLimit()) Fail("texture register out of range");
          return "t" + Index(o.index);
        }
        return CoordInput(o.index);
      default: Fail("register type " + Index(o.type) + " cannot be read");
    }
  }

  std::string Constant(const Operand& o) {
    if (o.relative) {
      if (o.index >= ConstLimit()) Fail("constant register out of range");
      // The final index is known when the shader runs, so just the base is checked here. In a
      // vertex shader the flag makes VertexShader write the function C, which checks the sum:
      // c[a0.x + 5] becomes C(a0.x + 5).
      relative_ = true;
      if (o.relative_loop) return "C(aL + " + Index(o.index) + ")";
      return "C(a0." + std::string(1, kComponents[o.relative_component]) + " + " + Index(o.index) + ")";
    }
    if (o.index >= ConstLimit()) Fail("constant register out of range");
    // A constant defined in the code takes the place of the uniform of the same number and is
    // written as a literal.
    auto def = defs_.find(o.index);
    if (def != defs_.end()) {
      const auto& v = def->second;
      return "vec4(" + FloatText(v[0]) + ", " + FloatText(v[1]) + ", " + FloatText(v[2]) + ", " + FloatText(v[3]) +
             ")";
    }
    if (!pixel_) return "vc[" + Index(o.index) + "]";
    // Values from the application get the same range of -1 to 1 that Generate gives to defined
    // ps_1_x constants.
    if (major_ == 1) return "clamp(pc[" + Index(o.index) + "], -1.0, 1.0)";
    return "pc[" + Index(o.index) + "]";
  }

  static std::string Swizzle(const std::string& value, std::uint32_t swizzle) {
    // 0xE4 selects x, y, z, w in order and needs no text. Otherwise the lowest two bits choose the
    // first component: 0x1B gives ".wzyx" and 0xFF gives ".wwww".
    if (swizzle == 0xE4) return value;
    std::string s = "(" + value + ").";
    for (int i = 0; i < 4; ++i) s += kComponents[(swizzle >> (2 * i)) & 3];
    return s;
  }

  // A source with its swizzle and modifier, as a vec4.
  std::string Src(const Operand& o) {
    // The swizzle comes first and the modifier works on its result: modifier 4 turns 0.75 into
    // 0.5. Forms with an operator get their own parentheses, so that Statement can join sources
    // with * and + without changing what binds first. Modifier 13 is refused here, as BoolOf
    // handles it for conditions.
    const std::string v = Swizzle(Read(o), o.swizzle);
    switch (o.modifier) {
      case 0: return v;
      case 1: return "(-" + v + ")";
      case 2: return "(" + v + " - vec4(0.5))";
      case 3: return "(vec4(0.5) - " + v + ")";
      case 4: return "(2.0 * " + v + " - vec4(1.0))";
      case 5: return "(vec4(1.0) - 2.0 * " + v + ")";
      case 6: return "(vec4(1.0) - " + v + ")";
      case 7: return "(2.0 * " + v + ")";
      case 8: return "(-2.0 * " + v + ")";
      case 9: return "DivZ(" + v + ")";
      case 10: return "DivW(" + v + ")";
      case 11: return "abs(" + v + ")";
      case 12: return "(-abs(" + v + "))";
      default: Fail("unsupported source modifier");
    }
  }
  // The scalar a source's replicated (or last) component gives.
  std::string Scalar(const Operand& o) { return "(" + Src(o) + ").w"; }

  // Names a destination and checks it is writable.
  std::string Target(const Operand& d) {
    // Besides naming the register, this records what the wrappers need to know: how many
    // temporaries to declare, whether fog was written and whether depth was.
    switch (d.type) {
      case kTemp:
        if (d.index >= TempLimit()) Fail("temporary register out of range");
        temps_ = std::max(temps_, d.index + 1);
        return "r" + Index(d.index);
      case kAddrOrTexture:
        if (!pixel_) {
          if (d.index != 0) Fail("address register out of range");
          return "a0";
        }
        if (major_ == 1 && minor_ < 4 && d.index < TextureLimit()) return "t" + Index(d.index);
        Fail("texture register written");
      case kRastOut:
        if (pixel_ || d.index > 2) Fail("output register out of range");
        // VertexShader passes the fog output on when this is set and a constant 0 otherwise.
        if (d.index == 1) fog_written_ = true;
        return d.index == 0 ? "o_pos" : d.index == 1 ? "o_fog" : "o_pts";
      case kAttrOut:
        if (pixel_ || d.index > 1) Fail("colour output out of range");
        return "o_d" + Index(d.index);
      case kTexCrdOut:
        // In shader model 3 this register type is the general output o#, whose dcl says what it
        // carries. The fog output can thus turn up here and has to be noted as well.
        if (!pixel_ && major_ == 3) {
          const std::string& name = Linked(d.index);
          if (name == "o_fog") fog_written_ = true;
          return name;
        }
        if (pixel_ || d.index > 7) Fail("texture coordinate output out of range");
        return "o_t" + Index(d.index);
      case kColorOut:
        if (!pixel_ || major_ < 2 || d.index != 0) Fail("colour output out of range");
        return "oC0";
      case kDepthOut:
        if (!pixel_ || major_ < 2 || d.index != 0) Fail("depth output out of range");
        depth_ = true;
        return "oDepth";
      default: Fail("register type " + Index(d.type) + " cannot be written");
    }
  }

  // Computes value into a fresh variable now and queues its write (so that
  // a co-issued partner still reads the old registers).
  std::string Assign(const Operand& d, const std::string& value) {
    // Example: a multiply of r1 and r2 into r0.xyz with shift 1 and saturate returns "vec4 q5 = r1
    // * r2;" and queues q5 *= 2.0, the clamp from 0 to 1 and r0.xyz = q5.xyz. The shift comes
    // before the clamp, so 0.75 ends as 1.0 and not as 1.5.
    const std::string target = Target(d);
    const std::string q = "q" + Index(next_temp_++);
    std::string s = "  vec4 " + q + " = " + value + ";\n";
    std::string w;
    // The shift is a signed four-bit power of two: 1 to 3 multiply by 2, 4 and 8, and 13 to 15
    // stand for -3 to -1, which divide by 8, 4 and 2.
    switch (d.shift) {
      case 0: break;
      case 1: w += "  " + q + " *= 2.0;\n"; break;
      case 2: w += "  " + q + " *= 4.0;\n"; break;
      case 3: w += "  " + q + " *= 8.0;\n"; break;
      case 13: w += "  " + q + " *= 0.125;\n"; break;
      case 14: w += "  " + q + " *= 0.25;\n"; break;
      case 15: w += "  " + q + " *= 0.5;\n"; break;
      default: Fail("unsupported result shift");
    }
    if (d.saturate) w += "  " + q + " = clamp(" + q + ", 0.0, 1.0);\n";
    const std::string m = MaskText(d.mask);
    // With no component to write, the value is still computed but nothing is queued.
    if (m.empty()) return s;
    if (target == "a0") {
      // a0 holds integers, so the value needs an integer constructor as wide as the mask: int for
      // one component, ivec2 to ivec4 for more.
      const std::string n = Index(static_cast<std::uint32_t>(m.size()));
      const std::string type = m.size() == 1 ? "int" : "ivec" + n;
      w += "  a0." + m + " = " + type + "(floor(" + q + "." + m + " + 0.5));\n";
    } else {
      w += "  " + target + "." + m + " = " + q + "." + m + ";\n";
    }
    pending_ += w;
    return s;
  }

  std::string Sample(std::uint32_t sampler, const std::string& coords, SamplerKind kind) {
    UseSampler(sampler, kind);
    return "texture(s" + Index(sampler) + ", " + coords + ")";
  }
  // Cube and volume samplers take three coordinates, others two. The index is used unchecked, so
  // UseSampler has to accept the sampler first.
  std::string Coords(std::uint32_t sampler, const std::string& v) {
    const SamplerKind k = out_->samplers[sampler];
    return "(" + v + ")." + (k == SamplerKind::Tex2D || k == SamplerKind::None ? "xy" : "xyz");
  }

  // The coordinates of a ps_1_4 texld or texcrd source.
  std::string Phase14Coords(const Operand& o) {
    // ps_1_4 takes coordinates from an interpolated set or from a temporary computed earlier.
    if (o.type == kAddrOrTexture) {
      if (o.index >= TextureLimit()) Fail("texture coordinate out of range");
    } else if (o.type != kTemp) {
      Fail("texture coordinates from a register that holds none");
    }
    // The modifier is taken off before the register is read and then handled below, where just the
    // divisions by z and w are allowed. With modifier 9, (4, 2, 2) gives x and y of 2 and 1.
    Operand plain = o;
    plain.modifier = 0;
    const std::string v = Swizzle(Read(plain), o.swizzle);
    if (o.modifier == 9) return "DivZ(" + v + ")";
    if (o.modifier == 10) return "DivW(" + v + ")";
    if (o.modifier != 0) Fail("unsupported modifier on texture coordinates");
    return v;
  }

  // Returns the text to place now; results meant for registers wait in pending_ until Generate
  // adds them. Operands go in as whole expressions, so a source that an instruction needs twice
  // appears twice in the text.
  std::string Statement(const Instruction& in) {
    switch (in.op) {
      case kIf: case kElse: case kEndIf: case kRep: case kEndRep: case kLoop: case kEndLoop: case kCall:
      case kCallNZ: case kRet:
        return FlowStatement(in);
      default: break;
    }
    const Operand* s = in.src;
    auto src = [&](int i) { return Src(s[i]); };
    // Builds a matrix product as one dot product per row, with the rows in consecutive registers
    // from the second source on. "m4x3 r0, v0, c4" uses c4, c5 and c6 at full width and puts 0.0
    // in w. Each row goes through Src, so a row past the last register is refused.
    auto matrix = [&](int rows, int width) {
      std::string v = "vec4(";
      for (int r = 0; r < 4; ++r) {
        if (r) v += ", ";
        if (r >= rows) {
          v += "0.0";
          continue;
        }
        Operand row = s[1];
        row.index += r;
        const char* sw = width == 4 ? "" : ".xyz";
        v += "dot((" + src(0) + ")" + sw + ", (" + Src(row) + ")" + sw + ")";
      }
      return v + ")";
    };
    switch (in.op) {
      case kMov:
        return Assign(in.dst, src(0));
      case kMova:
        return Assign(in.dst, src(0));
      case kAdd: return Assign(in.dst, src(0) + " + " + src(1));
      case kSub: return Assign(in.dst, src(0) + " - " + src(1));
      case kMul: return Assign(in.dst, src(0) + " * " + src(1));
      case kMad: return Assign(in.dst, src(0) + " * " + src(1) + " + " + src(2));
      case kRcp: return Assign(in.dst, "vec4(1.0 / " + Scalar(s[0]) + ")");
      // The absolute value keeps negative inputs defined: -4 gives 0.5.
      case kRsq: return Assign(in.dst, "vec4(inversesqrt(abs(" + Scalar(s[0]) + ")))");
      case kDp3: return Assign(in.dst, "vec4(dot((" + src(0) + ").xyz, (" + src(1) + ").xyz))");
      case kDp4: return Assign(in.dst, "vec4(dot(" + src(0) + ", " + src(1) + "))");
      case kMin: return Assign(in.dst, "min(" + src(0) + ", " + src(1) + ")");
      case kMax: return Assign(in.dst, "max(" + src(0) + ", " + src(1) + ")");
      // Converting the comparison to a vec4 gives 1.0 where it holds and 0.0 elsewhere, component
      // by component.
      case kSlt: return Assign(in.dst, "vec4(lessThan(" + src(0) + ", " + src(1) + "))");
      case kSge: return Assign(in.dst, "vec4(greaterThanEqual(" + src(0) + ", " + src(1) + "))");
      case kExp: return Assign(in.dst, "vec4(exp2(" + Scalar(s[0]) + "))");
      case kLog: return Assign(in.dst, "vec4(log2(abs(" + Scalar(s[0]) + ")))");
      case kExpP:
        // Before version 2 this opcode gives a vector of parts instead of one replicated number:
        // for 2.5, ExpP returns 4, 0.5, about 5.657 and 1.
        if (major_ >= 2) return Assign(in.dst, "vec4(exp2(" + Scalar(s[0]) + "))");
        return Assign(in.dst, "ExpP(" + Scalar(s[0]) + ")");
      case kLogP: return Assign(in.dst, "vec4(log2(abs(" + Scalar(s[0]) + ")))");
      case kLit: return Assign(in.dst, "Lit(" + src(0) + ")");
      case kDst: return Assign(in.dst, "vec4(1.0, (" + src(0) + ").y * (" + src(1) + ").y, (" + src(0) + ").z, (" +
                                           src(1) + ").w)");
      // GLSL's mix takes the weight last and the value for weight 0 first, hence the reversed
      // sources: weights of 0.25 between 8 and 4 give 5.
      case kLrp: return Assign(in.dst, "mix(" + src(2) + ", " + src(1) + ", " + src(0) + ")");
      case kFrc: return Assign(in.dst, "fract(" + src(0) + ")");
      case kM4x4: return Assign(in.dst, matrix(4, 4));
      case kM4x3: return Assign(in.dst, matrix(3, 4));
      case kM3x4: return Assign(in.dst, matrix(4, 3));
      case kM3x3: return Assign(in.dst, matrix(3, 3));
      case kM3x2: return Assign(in.dst, matrix(2, 3));
      // GLSL leaves pow undefined for a negative base, so the base loses its sign first.
      case kPow: return Assign(in.dst, "vec4(pow(abs(" + Scalar(s[0]) + "), " + Scalar(s[1]) + "))");
      case kCrs: return Assign(in.dst, "vec4(cross((" + src(0) + ").xyz, (" + src(1) + ").xyz), 0.0)");
      case kSgn: return Assign(in.dst, "sign(" + src(0) + ")");
      case kAbs: return Assign(in.dst, "abs(" + src(0) + ")");
      case kNrm: return Assign(in.dst, "Nrm(" + src(0) + ")");
      case kSinCos: return Assign(in.dst, "vec4(cos(" + Scalar(s[0]) + "), sin(" + Scalar(s[0]) + "), 0.0, 0.0)");
      // The comparison is strict, so exactly 0.5 takes the third source. cmp below tests against 0
      // and lets 0 itself take the second.
      case kCnd: return Assign(in.dst, "mix(" + src(2) + ", " + src(1) + ", vec4(greaterThan(" + src(0) + ", vec4(0.5))))");
      case kCmp:
        return Assign(in.dst, "mix(" + src(2) + ", " + src(1) + ", vec4(greaterThanEqual(" + src(0) + ", vec4(0.0))))");
      case kDp2Add:
        return Assign(in.dst, "vec4(dot((" + src(0) + ").xy, (" + src(1) + ").xy) + (" + src(2) + ").x)");
      case kBem: {
        // The destination's number also chooses the bump matrix, and there are eight of them in
        // the uniform.
        if (in.dst.type != kTemp || in.dst.index >= 8) Fail("bem into something else than a temporary");
        bump_ = true;
        const std::string m = "u_bump_matrix[" + Index(in.dst.index) + "]";
        // The matrix lies in x, y, z, w with x and z feeding the first result. With (0.5, 0, 0,
        // 0.5), a first source of (0.1, 0.1) and a second of (0.2, 0.4) give (0.2, 0.3).
        const std::string a = src(0), b = src(1);
        return Assign(in.dst, "vec4((" + a + ").x + " + m + ".x * (" + b + ").x + " + m + ".z * (" + b + ").y, (" + a +
                                  ").y + " + m + ".y * (" + b + ").x + " + m + ".w * (" + b + ").y, 0.0, 0.0)");
      }
      case kTexKill: {
        std::string v;
        // texkill has its operand in the destination slot although it is read. In ps_1_1 to ps_1_3
        // the test is on the interpolated coordinates and not on the t variable of that number.
        if (in.dst.type == kAddrOrTexture && major_ == 1 && minor_ < 4) {
          v = CoordInput(in.dst.index);
        } else {
          Operand r = in.dst;
          r.swizzle = 0xE4;
          v = Read(r);
        }
        // ps_1_x tests three components and later versions four; one negative component is enough
        // to drop the pixel.
        const std::string comps = major_ == 1 ? ".xyz" : "";
        return "  if (any(lessThan((" + v + ")" + comps + ", " + (major_ == 1 ? "vec3" : "vec4") +
               "(0.0)))) discard;\n";
      }
      case kTexCoord: {
        if (minor_ == 4) {
          // texcrd: the coordinates themselves.
          return Assign(in.dst, "vec4((" + Phase14Coords(s[0]) + ").xyz, 1.0)");
        }
        const std::uint32_t n = in.dst.index;
        return Assign(in.dst, "vec4(clamp(" + CoordInput(n) + ".xyz, 0.0, 1.0), 1.0)");
      }
      case kTex: {
        if (major_ >= 2) {
          if (s[1].type != kSampler) Fail("texld without a sampler");
          const std::uint32_t sampler = s[1].index;
          const std::string c = src(0);
          // Has to come before the sampler's kind is looked up, because it checks the index and
          // the dcl.
          UseSampler(sampler, SamplerKind::Tex2D);
          const std::string name = "s" + Index(sampler);
          // Control bit 0 divides the coordinates by w before the read: (2, 4, 0, 2) reads at (1,
          // 2). Bit 1 passes w as the level-of-detail bias instead.
          if (in.controls & 1) {  // projected
            const SamplerKind k = out_->samplers[sampler];
            const std::string divided = k == SamplerKind::Tex2D ? "(" + c + ").xy / (" + c + ").w"
                                                                : "(" + c + ").xyz / (" + c + ").w";
            return Assign(in.dst, "texture(" + name + ", " + divided + ")");
          }
          if (in.controls & 2) return Assign(in.dst, "texture(" + name + ", " + Coords(sampler, c) + ", (" + c + ").w)");
          return Assign(in.dst, "texture(" + name + ", " + Coords(sampler, c) + ")");
        }
        if (minor_ == 4) {
          if (in.dst.type != kTemp) Fail("texld into something else than a temporary");
          const std::string c = Phase14Coords(s[0]);
          // ps_1_4 names no sampler: the destination's number is the sampler's, while the
          // coordinates may come from another register.
          return Assign(in.dst, Sample(in.dst.index, "(" + c + ").xy", SamplerKind::Tex2D));
        }
        const std::uint32_t n = in.dst.index;
        if (in.dst.type != kAddrOrTexture) Fail("tex into something else than a texture register");
        // In these versions one number stands for the coordinate set, the sampler and the result
        // register.
        return Assign(in.dst, Sample(n, CoordInput(n) + ".xy", SamplerKind::Tex2D));
      }
      default:
        return TextureAddress(in);
    }
  }

  // The ps_1_1 to ps_1_3 instructions that compute coordinates from an
  // earlier texture register and read with them.
  std::string TextureAddress(const Instruction& in) {
    const std::uint32_t n = in.dst.index;
    if (in.dst.type != kAddrOrTexture || n >= TextureLimit()) Fail("texture instruction into a wrong register");
    // The source has to be a lower register, which also rules out t0 as a destination.
    if (in.src[0].type != kAddrOrTexture || in.src[0].index >= n) Fail("texture instruction reads a later register");
    // Marks the coordinate set as used even for the instructions below that read with the earlier
    // register's colours alone.
    const std::string coord = CoordInput(n);
    const std::string t = "t" + Index(in.src[0].index);
    const std::string row = "dot(" + coord + ".xyz, " + t + ".xyz)";
    switch (in.op) {
      case kTexBem:
      case kTexBemL: {
        bump_ = true;
        const std::string m = "u_bump_matrix[" + Index(n) + "]";
        // Shifts the coordinates by the earlier register's red and green, through a matrix laid
        // out as for bem.
        const std::string uv = "(" + coord + ".xy + vec2(" + m + ".x * " + t + ".r + " + m + ".z * " + t + ".g, " + m +
                               ".y * " + t + ".r + " + m + ".w * " + t + ".g))";
        std::string v = Sample(n, uv, SamplerKind::Tex2D);
        if (in.op == kTexBemL) {
          const std::string l = "u_bump_luminance[" + Index(n) + "]";
          // The luminance scales the colour and leaves alpha alone: a blue of 0.5 with a scale of
          // 1 and an offset of 0.25 multiplies the colour by 0.75.
          v = "(" + v + " * vec4(vec3(clamp(" + t + ".b * " + l + ".x + " + l + ".y, 0.0, 1.0)), 1.0))";
        }
        return Assign(in.dst, v);
      }
      case kTexReg2AR: return Assign(in.dst, Sample(n, t + ".ar", SamplerKind::Tex2D));
      case kTexReg2GB: return Assign(in.dst, Sample(n, t + ".gb", SamplerKind::Tex2D));
      case kTexReg2RGB: return Assign(in.dst, Sample(n, t + ".rg", SamplerKind::Tex2D));
      case kTexDp3Tex: return Assign(in.dst, Sample(n, "vec2(" + row + ", 0.0)", SamplerKind::Tex2D));
      case kTexDp3: return Assign(in.dst, "vec4(" + row + ")");
      case kTexM3x2Pad:
      case kTexM3x3Pad: {
        // matrix_rows_ counts the pad rows waiting for their last row: one for a 3x2 matrix, two
        // for a 3x3. It picks the component of m3 to fill, x first and then y, and the finishing
        // instruction sets it back to 0.
        if (matrix_rows_ >= (in.op == kTexM3x2Pad ? 1 : 2)) Fail("too many matrix rows");
        const std::string r = "  m3." + std::string(1, kComponents[matrix_rows_]) + " = " + row + ";\n";
        ++matrix_rows_;
        return r;
      }
      case kTexM3x2Tex: {
        if (matrix_rows_ != 1) Fail("texm3x2tex without its pad row");
        matrix_rows_ = 0;
        // The row is written to m3 before Assign's text, because the read takes both of its
        // coordinates from there.
        return "  m3.y = " + row + ";\n" + Assign(in.dst, Sample(n, "m3.xy", SamplerKind::Tex2D));
      }
      case kTexM3x3Tex:
      case kTexM3x3:
      case kTexM3x3Spec:
      case kTexM3x3VSpec: {
        // Two pads have filled x and y, so this instruction supplies z and then uses the whole
        // vector.
        if (matrix_rows_ != 2) Fail("3x3 texture matrix without its pad rows");
        matrix_rows_ = 0;
        std::string s = "  m3.z = " + row + ";\n";
        if (in.op == kTexM3x3) return s + Assign(in.dst, "vec4(m3, 1.0)");
        if (in.op == kTexM3x3Tex) return s + Assign(in.dst, Sample(n, "m3", SamplerKind::Cube));
        std::string eye;
        if (in.op == kTexM3x3Spec) {
          if (in.src[1].type != kConst) Fail("texm3x3spec without a constant eye vector");
          eye = "(" + Src(in.src[1]) + ").xyz";
        } else {
          // The eye vector lies in the w of this coordinate set and the two before it. If n is 1,
          // n - 2 wraps to a huge number, which CoordInput refuses.
          eye = "vec3(" + CoordInput(n - 2) + ".w, " + CoordInput(n - 1) + ".w, " + coord + ".w)";
        }
        s += "  vec3 e" + Index(next_temp_) + " = " + eye + ";\n";
        // Takes its number from the same counter as the q variables, advancing it after both uses
        // so the next name is new.
        const std::string e = "e" + Index(next_temp_++);
        // Reflects the eye vector about m3, which need not have unit length because of the
        // division by its squared length. With m3 (0, 0, 2) and eye (1, 0, 1) the result is (-1,
        // 0, 1). The lower bound avoids a division by zero for a zero m3.
        const std::string reflected = "(2.0 * m3 * dot(m3, " + e + ") / max(dot(m3, m3), 1e-20) - " + e + ")";
        return s + Assign(in.dst, Sample(n, reflected, SamplerKind::Cube));
      }
      default:
        Fail("unknown opcode " + Index(in.op));
    }
  }

  static std::string Helpers() {
    // Written into every shader whether called or not. Nrm returns zeros for a vector of no length
    // instead of dividing by zero, and Lit gives no specular part when x is not positive.
    return "vec4 DivZ(vec4 v) { return vec4(v.xy / v.z, 1.0, 1.0); }\n"
           "vec4 DivW(vec4 v) { return vec4(v.xy / v.w, 1.0, 1.0); }\n"
           "vec4 Nrm(vec4 v) { float l = dot(v.xyz, v.xyz); return l > 0.0 ? v * inversesqrt(l) : vec4(0.0); }\n"
           "vec4 Lit(vec4 v) {\n"
           "  float d = max(v.x, 0.0);\n"
           "  float s = v.x > 0.0 ? pow(max(v.y, 0.0), clamp(v.w, -128.0, 128.0)) : 0.0;\n"
           "  return vec4(1.0, d, s, 1.0);\n}\n"
           "vec4 ExpP(float x) { float f = floor(x); return vec4(exp2(f), x - f, exp2(x), 1.0); }\n";
  }

  std::string Temps() const {
    std::string s;
    // GLSL leaves uninitialised variables undefined, so a register read before its first write
    // starts from zeros. Called once the statements are done, when temps_ has its final value.
    for (std::uint32_t i = 0; i < temps_; ++i) s += "  vec4 r" + Index(i) + " = vec4(0.0);\n";
    return s;
  }

  // The version, the colours' interpolation and whether fog is applied, as
  // names that ShaderText can change.
  static std::string Preamble() {
    // GLSL wants #version ahead of everything else, so the two definitions follow it.
    return std::string("#version 330 core\n").append(kSmoothColours).append(kNoFog);
  }

  std::string VertexShader(const std::string& body) {
    std::string s = Preamble();
    for (std::uint32_t i = 0; i < 16; ++i) {
      if (!(used_inputs_ & (1u << i))) continue;
      // An input that is read but has no location is skipped here and becomes a plain variable
      // further down, so the statements can use its name either way.
      auto it = input_location_.find(i);
      if (it != input_location_.end())
        s += "layout(location = " + Index(static_cast<std::uint32_t>(it->second)) + ") in vec4 v" + Index(i) + ";\n";
    }
    s += "uniform vec4 vc[" + Index(kVertexConstants) + "];\n"
         "uniform vec4 u_screen;\n"  // 2/W, 2/H, 1/W, 1/H
         "uniform float u_point_size;\n"
         "COLOR_INTERPOLATION out vec4 v_diffuse;\nCOLOR_INTERPOLATION out vec4 v_specular;\n"
         "out float v_fog;\n";
    // All eight sets are declared and written, since the pixel shader that will be linked, and the
    // sets it reads, are not known here.
    for (int i = 0; i < 8; ++i) s += "out vec4 v_tex" + std::to_string(i) + ";\n";
    s += Helpers();
    if (relative_) {
      // Relative reads outside the registers give zeros.
      s += "vec4 C(int i) {\n";
      // Defined constants are not in the uniform array, so they are tested before it: with a def
      // of c5, c[a0.x + 2] and a0.x of 3 has to find that def.
      for (const auto& [index, v] : defs_)
        s += "  if (i == " + Index(index) + ") return vec4(" + FloatText(v[0]) + ", " + FloatText(v[1]) + ", " +
             FloatText(v[2]) + ", " + FloatText(v[3]) + ");\n";
      s += "  return i >= 0 && i < " + Index(kVertexConstants) + " ? vc[i] : vec4(0.0);\n}\n";
    }
    if (uses_ints_) s += "uniform ivec4 vi[" + Index(kIntConstants) + "];\n";
    if (uses_bools_) s += "uniform int vb[" + Index(kBoolConstants) + "];\n";
    // The registers, shared by the main program and its subroutines.
    for (std::uint32_t i = 0; i < 16; ++i)
      if ((used_inputs_ & (1u << i)) && !input_location_.count(i)) s += "vec4 v" + Index(i) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    s += Temps();
    // Outputs the shader leaves alone keep these values: white diffuse, black specular, and a
    // point size of 0, which makes main() use the uniform.
    s += "ivec4 a0 = ivec4(0);\nint aL = 0;\n"
         "vec4 o_pos = vec4(0.0, 0.0, 0.0, 1.0);\nvec4 o_fog = vec4(0.0);\nvec4 o_pts = vec4(0.0);\n"
         "vec4 o_d0 = vec4(1.0);\nvec4 o_d1 = vec4(0.0);\n";
    for (int i = 0; i < 8; ++i) s += "vec4 o_t" + std::to_string(i) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    // Prototypes for all come first, because subroutines may call others with a higher label.
    for (const auto& [label, code] : subroutines_) s += "void L" + Index(label) + "();\n";
    // The main program gets a function of its own so that its ret leaves Body and main() still
    // converts the outputs.
    s += "void Body() {\n" + body + "}\n";
    for (const auto& [label, code] : subroutines_) s += "void L" + Index(label) + "() {\n" + code + "}\n";
    // The position is converted after Body has finished. With w of 1, a depth of 0 becomes -1, 0.5
    // becomes 0 and 1 stays 1.
    s += "void main() {\n  Body();\n";
    // Direct3D's pixel centres lie on whole pixel coordinates, OpenGL's half
    // a pixel further; the device draws upside down and OpenGL's depth runs
    // from -w to w.
    s += "  gl_Position = o_pos;\n"
         "  gl_Position.x += u_screen.z * gl_Position.w;\n"
         "  gl_Position.y -= u_screen.w * gl_Position.w;\n"
         "  gl_Position.y = -gl_Position.y;\n"
         "  gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n"
         "  gl_PointSize = max(o_pts.x > 0.0 ? o_pts.x : u_point_size, 1.0);\n"
         "  v_diffuse = clamp(o_d0, 0.0, 1.0);\n  v_specular = clamp(o_d1, 0.0, 1.0);\n";
    // Shader model 3 passes its colours on unclamped.
    if (major_ == 3) s += "  v_diffuse = o_d0;\n  v_specular = o_d1;\n";
    // The fog factor; a shader that writes none leaves the pixels all fog.
    s += fog_written_ ? "  v_fog = o_fog.x;\n" : "  v_fog = 0.0;\n";
    for (int i = 0; i < 8; ++i) s += "  v_tex" + std::to_string(i) + " = o_t" + std::to_string(i) + ";\n";
    return s + "}\n";
  }

  std::string PixelShader(const std::string& body) {
    std::string s = Preamble();
    s += "COLOR_INTERPOLATION in vec4 v_diffuse;\nCOLOR_INTERPOLATION in vec4 v_specular;\n";
    for (int i = 0; i < 8; ++i)
      if (out_->tex_inputs & (1u << i)) s += "in vec4 v_tex" + std::to_string(i) + ";\n";
    s += "uniform vec4 pc[" + Index(ConstLimit()) + "];\n";
    // Samplers without a kind were neither declared nor read and get no uniform. ps_1_x kinds are
    // known just because the statements have been written by now.
    for (int i = 0; i < kShaderSamplers; ++i) {
      const char* type = nullptr;
      switch (out_->samplers[i]) {
        case SamplerKind::Tex2D: type = "sampler2D"; break;
        case SamplerKind::Cube: type = "samplerCube"; break;
        case SamplerKind::Volume: type = "sampler3D"; break;
        default: break;
      }
      if (type) s += "uniform " + std::string(type) + " s" + std::to_string(i) + ";\n";
    }
    if (bump_) s += "uniform vec4 u_bump_matrix[8];\nuniform vec2 u_bump_luminance[8];\n";
    s += "uniform int u_alpha_func;\nuniform float u_alpha_ref;\nout vec4 o_color;\n";
    if (uses_ints_) s += "uniform ivec4 pi[" + Index(kIntConstants) + "];\n";
    if (uses_bools_) s += "uniform int pb[" + Index(kBoolConstants) + "];\n";
    // The fog input and uniforms exist just when FOG is 1, so a shader without fog asks for none
    // of them.
    s += "#if FOG\n";
    s += kFogFragmentGlsl;
    s += "#endif\n";
    s += Helpers();
    s += "void main() {\n";
    // ps_1_x's result is r0, written or not.
    if (major_ == 1) temps_ = std::max(temps_, 1u);
    s += Temps();
    if (major_ == 1 && minor_ < 4)
      for (std::uint32_t i = 0; i < TextureLimit(); ++i) s += "  vec4 t" + Index(i) + " = vec4(0.0);\n";
    // oDepth starts from the pixel's own depth, so a shader whose depth write is skipped by a
    // branch leaves the depth as it was.
    s += "  vec3 m3 = vec3(0.0);\n  vec4 oC0 = vec4(0.0);\n  vec4 oDepth = vec4(gl_FragCoord.z);\n  int aL = 0;\n";
    s += body;
    // The final colour is clamped, then fogged in rgb alone, so the alpha test sees the shader's
    // alpha. The test scales to 255 and rounds: 0.5 becomes 128, and u_alpha_ref has to be on that
    // same scale. Functions outside 1 to 7 keep the pixel.
    s += std::string("  vec4 result = clamp(") + (major_ == 1 ? "r0" : "oC0") + ", 0.0, 1.0);\n";
    // Shader model 3 pixel shaders do their own fog.
    if (major_ < 3) s += "#if FOG\n  result.rgb = Fog(result.rgb);\n#endif\n";
    // The alpha test on the eight-bit alpha, as the fixed-function stages do.
    s += "  float alpha = floor(result.a * 255.0 + 0.5);\n"
         "  bool keep = true;\n"
         "  switch (u_alpha_func) {\n"
         "    case 1: keep = false; break;\n"
         "    case 2: keep = alpha < u_alpha_ref; break;\n"
         "    case 3: keep = alpha == u_alpha_ref; break;\n"
         "    case 4: keep = alpha <= u_alpha_ref; break;\n"
         "    case 5: keep = alpha > u_alpha_ref; break;\n"
         "    case 6: keep = alpha != u_alpha_ref; break;\n"
         "    case 7: keep = alpha >= u_alpha_ref; break;\n"
         "    default: break;\n"
         "  }\n"
         "  if (!keep) discard;\n"
         "  o_color = result;\n";
    // Written just for shaders that set depth, because assigning gl_FragDepth generally costs the
    // early depth test.
    if (depth_) s += "  gl_FragDepth = clamp(oDepth.x, 0.0, 1.0);\n";
    return s + "}\n";
  }

  // Not owned. Samplers, attributes and coordinate sets are filled in along the way and glsl last,
  // so after a failure the contents are partial.
  TranslatedShader* out_;
  bool pixel_;
  int major_, minor_;
  // A reference into the caller's Program, which has to outlive the translator.
  const std::vector<Instruction>& instructions_;
  std::map<std::uint32_t, std::array<float, 4>> defs_;
  std::map<std::uint32_t, std::array<std::int32_t, 4>> int_defs_;
  std::map<std::uint32_t, bool> bool_defs_;
  std::map<std::uint32_t, std::string> link_;  // shader model 3: o# / v# by their dcl
  bool uses_ints_ = false, uses_bools_ = false;
  std::vector<Block> blocks_;
  std::uint32_t next_block_ = 0;
  int current_ = -1;  // the subroutine being written; -1 for the main program
  std::map<std::uint32_t, std::string> subroutines_;  // by label
  std::set<std::pair<int, std::uint32_t>> calls_;     // caller (-1: main), label
  // Holds just the inputs that have an attribute location; VertexShader treats a missing entry as
  // the constant (0, 0, 0, 1).
  std::map<std::uint32_t, int> input_location_;
  std::uint32_t used_inputs_ = 0;
  std::uint32_t temps_ = 0;
  // Runs on through all subroutines, so the q and e names do not repeat within a shader.
  std::uint32_t next_temp_ = 0;
  std::uint32_t matrix_rows_ = 0;
  bool relative_ = false;
  bool bump_ = false;
  bool depth_ = false;
  bool fog_written_ = false;
  // Register writes waiting for the end of a co-issued group.
  std::string pending_;
};

}  // namespace

// Translates into a local result and moves it out at the end, so on a refusal *out keeps its old
// contents. The reason is stored if why is not null. Just Failure is caught; other exceptions,
// such as running out of memory, pass through.
bool TranslateShader(std::span<const std::uint8_t> bytecode, TranslatedShader* out, std::string* why) {
  TranslatedShader result;
  try {
    const Program program = bytecode::Read(bytecode);
    Translator(program, &result).Run();
  } catch (const Failure& f) {
    if (why) *why = f.why;
    return false;
  }
  *out = std::move(result);
  return true;
}

// GLSL for fog, placed under #if FOG in pixel shaders. Mode 0 returns the colour unchanged, 1 uses
// the vertex factor, 2 and 3 are exponential and squared exponential, and others are linear. u_fog
// holds start, end and density in x, y, z; a nonzero w measures distance by the clip-space w
// instead of depth. Linear fog from 10 to 20 at 12.5 keeps 0.75 of the colour, and equal start and
// end become a step, avoiding a division by zero.
const char kFogFragmentGlsl[] =
    "in float v_fog;\n"
    "uniform int u_fog_mode;\n"
    "uniform vec4 u_fog;\n"
    "uniform vec3 u_fog_color;\n"
    "vec3 Fog(vec3 c) {\n"
    "  if (u_fog_mode == 0) return c;\n"
    "  float f = v_fog;\n"
    "  if (u_fog_mode > 1) {\n"
    "    float d = u_fog.w != 0.0 ? 1.0 / gl_FragCoord.w : gl_FragCoord.z;\n"
    "    if (u_fog_mode == 2) f = exp(-d * u_fog.z);\n"
    "    else if (u_fog_mode == 3) f = exp(-(d * u_fog.z) * (d * u_fog.z));\n"
    "    else f = u_fog.y != u_fog.x ? (u_fog.y - d) / (u_fog.y - u_fog.x) : (d < u_fog.x ? 1.0 : 0.0);\n"
    "  }\n"
    "  return mix(u_fog_color, c, clamp(f, 0.0, 1.0));\n"
    "}\n";

// Works on a copy, so one translated shader can give all four variants of its text.
std::string ShaderText(const TranslatedShader& shader, bool flat_colours, bool fog) {
  std::string text = shader.glsl;
  auto change = [&text](std::string_view from, std::string_view to) {
    // Replaces the first match, which is the line in the preamble at the top. If the line is
    // absent, the text stays as it is.
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
  };
  if (flat_colours) change(kSmoothColours, kFlatColours);
  if (fog) change(kNoFog, kWithFog);
  return text;
}

}  // namespace gfx::gl
