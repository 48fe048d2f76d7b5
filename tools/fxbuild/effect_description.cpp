/*
 * Reads the text of an effect description into an EffectDescription. ParseDescription runs a
 * Parser, whose Statement looks at a line's first word and hands over to the reader of that block;
 * the readers pull further lines through NextLine, which moves one shared position forward. State
 * lines in passes and samplers go through one table that gives the operation, the kind of value
 * and the index range. The first error is kept and stops the reading. References are checked after
 * the whole text is read, so a name may be used before its declaration.
 */
#include "effect_description.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "gfx/effect_states.h"

namespace fxbuild {
namespace {

// Applies to any token, so to names as well; the message in Tokenize repeats the number.
constexpr std::size_t kMaxName = 255;
// Bounds the values of one parameter: a 4x4 matrix array can hold at most 16 * 1024 = 16384.
constexpr std::uint32_t kMaxElements = 1024;

// --- value names
using Names = std::map<std::string, std::uint32_t>;

// Lookup is case-sensitive, so "True" is not found. The digits 0 and 1 are handled by the callers.
const Names kBool = {{"FALSE", 0}, {"TRUE", 1}, {"false", 0}, {"true", 1}};
// The numbers in this and the following tables are Direct3D 9's enumeration values and go into the
// state unchanged.
const Names kBlend = {{"Zero", 1},        {"One", 2},          {"SrcColor", 3},  {"InvSrcColor", 4},
                      {"SrcAlpha", 5},    {"InvSrcAlpha", 6},  {"DestAlpha", 7}, {"InvDestAlpha", 8},
                      {"DestColor", 9},   {"InvDestColor", 10}, {"SrcAlphaSat", 11}};
const Names kBlendOp = {{"Add", 1}, {"Subtract", 2}, {"RevSubtract", 3}, {"Min", 4}, {"Max", 5}};
const Names kCull = {{"None", 1}, {"CW", 2}, {"CCW", 3}};
const Names kCompare = {{"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
                        {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8}};
const Names kShade = {{"Flat", 1}, {"Gouraud", 2}};
const Names kFill = {{"Point", 1}, {"Wireframe", 2}, {"Solid", 3}};
// A value without a name, such as 15, can still be written as a number, because StateLine falls
// back to ParseUnsigned.
const Names kTextureOp = {
    {"Disable", 1},      {"SelectArg1", 2},        {"SelectArg2", 3},      {"Modulate", 4},
    {"Modulate2x", 5},   {"Modulate4x", 6},        {"Add", 7},             {"AddSigned", 8},
    {"AddSigned2x", 9},  {"Subtract", 10},         {"AddSmooth", 11},      {"BlendDiffuseAlpha", 12},
    {"BlendTextureAlpha", 13}, {"BlendFactorAlpha", 14}, {"BlendCurrentAlpha", 16}, {"BumpEnvMap", 22},
    {"BumpEnvMapLuminance", 23}, {"DotProduct3", 24}, {"MultiplyAdd", 25},   {"Lerp", 26}};
// These stay below 0x10, which leaves the higher bits free for the Complement and AlphaReplicate
// flags.
const Names kTextureArg = {{"Diffuse", 0}, {"Current", 1}, {"Texture", 2},
                           {"TFactor", 3}, {"Specular", 4}, {"Temp", 5}};
const Names kAddress = {{"Wrap", 1}, {"Mirror", 2}, {"Clamp", 3}, {"Border", 4}, {"MirrorOnce", 5}};
const Names kFilter = {{"None", 0}, {"Point", 1}, {"Linear", 2}, {"Anisotropic", 3}};

// A pass state may need an index in brackets. A sampler block's states take none and are limited
// to the operations that IsSamplerOp accepts.
enum class Scope { Pass, Sampler };
// Selects the branch of StateLine's switch, and with it how many words a state takes and how they
// are stored. A new enumerator needs a case there, or its states end in "unhandled state value".
enum class Value { Number, Float, Float3, Float4, Matrix, Bool, Blend, BlendOp, Cull, Compare, Shade, Fill,
                   TextureOp, TextureArg, Address, Filter, TextureRef, ShaderRef };

// max_index is the last index allowed, not a count: 7 permits eight stages. It is not read when
// indexed is false.
struct StateInfo {
  std::uint32_t op;
  Value value;
  bool indexed;  // takes [stage] / [sampler] in a pass
  std::uint32_t max_index;
};

using gfx::RenderState;
using gfx::SamplerState;
using gfx::TextureStageState;
using namespace gfx::effect_op;

// Render states that effects may set and the devices do not name.
enum : std::uint32_t {
  // These are Direct3D render state numbers, not effect operations; the table passes them through
  // RenderOp as it does the named ones.
  kScissorTestEnable = 174, kSeparateAlphaBlendEnable = 206, kSrcBlendAlpha = 207, kDestBlendAlpha = 208,
  kBlendOpAlpha = 209,
};

// The states a description names, by their operations in the effect
// format's state table.
const std::map<std::string, StateInfo>& PassStates() {
  // Built on the first call and then shared, so it does not depend on the order in which globals
  // are initialised. Sampler blocks use the same table, narrowed by IsSamplerOp.
  static const std::map<std::string, StateInfo> table = {
      {"ZEnable", {RenderOp(RenderState::ZEnable), Value::Bool, false, 0}},
      {"FillMode", {RenderOp(RenderState::FillMode), Value::Fill, false, 0}},
      {"ShadeMode", {RenderOp(RenderState::ShadeMode), Value::Shade, false, 0}},
      {"ZWriteEnable", {RenderOp(RenderState::ZWriteEnable), Value::Bool, false, 0}},
      {"AlphaTestEnable", {RenderOp(RenderState::AlphaTestEnable), Value::Bool, false, 0}},
      {"SrcBlend", {RenderOp(RenderState::SrcBlend), Value::Blend, false, 0}},
      {"DestBlend", {RenderOp(RenderState::DestBlend), Value::Blend, false, 0}},
      {"CullMode", {RenderOp(RenderState::CullMode), Value::Cull, false, 0}},
      {"ZFunc", {RenderOp(RenderState::ZFunc), Value::Compare, false, 0}},
      {"AlphaRef", {RenderOp(RenderState::AlphaRef), Value::Number, false, 0}},
      {"AlphaFunc", {RenderOp(RenderState::AlphaFunc), Value::Compare, false, 0}},
      {"DitherEnable", {RenderOp(RenderState::DitherEnable), Value::Bool, false, 0}},
      {"AlphaBlendEnable", {RenderOp(RenderState::AlphaBlendEnable), Value::Bool, false, 0}},
      {"FogEnable", {RenderOp(RenderState::FogEnable), Value::Bool, false, 0}},
      {"SpecularEnable", {RenderOp(RenderState::SpecularEnable), Value::Bool, false, 0}},
      {"StencilEnable", {RenderOp(RenderState::StencilEnable), Value::Bool, false, 0}},
      {"TextureFactor", {RenderOp(RenderState::TextureFactor), Value::Number, false, 0}},
      {"Lighting", {RenderOp(RenderState::Lighting), Value::Bool, false, 0}},
      {"Ambient", {RenderOp(RenderState::Ambient), Value::Number, false, 0}},
      {"ColorVertex", {RenderOp(RenderState::ColorVertex), Value::Bool, false, 0}},
      {"NormalizeNormals", {RenderOp(RenderState::NormalizeNormals), Value::Bool, false, 0}},
      {"ColorWriteEnable", {RenderOp(RenderState::ColorWriteEnable), Value::Number, false, 0}},
      {"BlendOp", {RenderOp(RenderState::BlendOp), Value::BlendOp, false, 0}},
      {"ScissorTestEnable", {RenderOp(kScissorTestEnable), Value::Bool, false, 0}},
      {"SeparateAlphaBlendEnable", {RenderOp(kSeparateAlphaBlendEnable), Value::Bool, false, 0}},
      {"SrcBlendAlpha", {RenderOp(kSrcBlendAlpha), Value::Blend, false, 0}},
      {"DestBlendAlpha", {RenderOp(kDestBlendAlpha), Value::Blend, false, 0}},
      {"BlendOpAlpha", {RenderOp(kBlendOpAlpha), Value::BlendOp, false, 0}},
      {"ColorOp", {StageOp(TextureStageState::ColorOp), Value::TextureOp, true, 7}},
      {"ColorArg0", {StageOp(TextureStageState::ColorArg0), Value::TextureArg, true, 7}},
      {"ColorArg1", {StageOp(TextureStageState::ColorArg1), Value::TextureArg, true, 7}},
      {"ColorArg2", {StageOp(TextureStageState::ColorArg2), Value::TextureArg, true, 7}},
      {"AlphaOp", {StageOp(TextureStageState::AlphaOp), Value::TextureOp, true, 7}},
      {"AlphaArg0", {StageOp(TextureStageState::AlphaArg0), Value::TextureArg, true, 7}},
      {"AlphaArg1", {StageOp(TextureStageState::AlphaArg1), Value::TextureArg, true, 7}},
      {"AlphaArg2", {StageOp(TextureStageState::AlphaArg2), Value::TextureArg, true, 7}},
      {"ResultArg", {StageOp(TextureStageState::ResultArg), Value::TextureArg, true, 7}},
      {"BumpEnvMat00", {StageOp(TextureStageState::BumpEnvMat00), Value::Float, true, 7}},
      {"BumpEnvMat01", {StageOp(TextureStageState::BumpEnvMat01), Value::Float, true, 7}},
      {"BumpEnvMat10", {StageOp(TextureStageState::BumpEnvMat10), Value::Float, true, 7}},
      {"BumpEnvMat11", {StageOp(TextureStageState::BumpEnvMat11), Value::Float, true, 7}},
      {"TexCoordIndex", {StageOp(TextureStageState::TexCoordIndex), Value::Number, true, 7}},
      {"BumpEnvLScale", {StageOp(TextureStageState::BumpEnvLScale), Value::Float, true, 7}},
      {"BumpEnvLOffset", {StageOp(TextureStageState::BumpEnvLOffset), Value::Float, true, 7}},
      {"TextureTransformFlags", {StageOp(TextureStageState::TextureTransformFlags), Value::Number, true, 7}},
      {"Projection", {kFirstTransform, Value::Matrix, false, 0}},
      {"View", {kFirstTransform + 1, Value::Matrix, false, 0}},
      {"World", {kFirstTransform + 2, Value::Matrix, false, 0}},
      {"TextureTransform", {kFirstTransform + 3, Value::Matrix, true, 7}},
      {"MaterialDiffuse", {kFirstMaterial, Value::Float4, false, 0}},
      {"MaterialAmbient", {kFirstMaterial + 1, Value::Float4, false, 0}},
      {"MaterialSpecular", {kFirstMaterial + 2, Value::Float4, false, 0}},
      {"MaterialEmissive", {kFirstMaterial + 3, Value::Float4, false, 0}},
      {"MaterialPower", {kFirstMaterial + 4, Value::Float, false, 0}},
      {"LightType", {kFirstLight, Value::Number, true, 7}},
      {"LightDiffuse", {kFirstLight + 1, Value::Float4, true, 7}},
      {"LightSpecular", {kFirstLight + 2, Value::Float4, true, 7}},
      {"LightAmbient", {kFirstLight + 3, Value::Float4, true, 7}},
      {"LightPosition", {kFirstLight + 4, Value::Float3, true, 7}},
      {"LightDirection", {kFirstLight + 5, Value::Float3, true, 7}},
      {"LightRange", {kFirstLight + 6, Value::Float, true, 7}},
      {"LightFalloff", {kFirstLight + 7, Value::Float, true, 7}},
      {"LightAttenuation0", {kFirstLight + 8, Value::Float, true, 7}},
      {"LightAttenuation1", {kFirstLight + 9, Value::Float, true, 7}},
      {"LightAttenuation2", {kFirstLight + 10, Value::Float, true, 7}},
      {"LightTheta", {kFirstLight + 11, Value::Float, true, 7}},
      {"LightPhi", {kFirstLight + 12, Value::Float, true, 7}},
      {"LightEnable", {kLightEnable, Value::Bool, true, 7}},
      {"VertexShader", {kVertexShader, Value::ShaderRef, false, 0}},
      {"PixelShader", {kPixelShader, Value::ShaderRef, false, 0}},
      {"Texture", {kTexture, Value::TextureRef, true, 15}},
      {"AddressU", {SamplerOp(SamplerState::AddressU), Value::Address, true, 15}},
      {"AddressV", {SamplerOp(SamplerState::AddressV), Value::Address, true, 15}},
      {"AddressW", {SamplerOp(SamplerState::AddressW), Value::Address, true, 15}},
      {"BorderColor", {SamplerOp(SamplerState::BorderColor), Value::Number, true, 15}},
      {"MagFilter", {SamplerOp(SamplerState::MagFilter), Value::Filter, true, 15}},
      {"MinFilter", {SamplerOp(SamplerState::MinFilter), Value::Filter, true, 15}},
      {"MipFilter", {SamplerOp(SamplerState::MipFilter), Value::Filter, true, 15}},
      {"MipMapLodBias", {SamplerOp(SamplerState::MipMapLodBias), Value::Float, true, 15}},
      {"MaxMipLevel", {SamplerOp(SamplerState::MaxMipLevel), Value::Number, true, 15}},
      {"MaxAnisotropy", {SamplerOp(SamplerState::MaxAnisotropy), Value::Number, true, 15}},
  };
  return table;
}

// Relies on the sampler operations following kTexture without foreign ones in between. The bounds
// are inclusive, so "Texture" itself may stand in a sampler block.
bool IsSamplerOp(std::uint32_t op) { return op >= kTexture && op <= kLastSampler; }

// --- lexing

struct Line {
  // Counted from 1, as error messages show it. The tokens stay empty until the line is lexed.
  int number = 0;
  std::vector<std::string> tokens;
};

// The cast matters: isalpha is undefined for a negative char, which a byte above 127 can be.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits a line into identifiers, numbers, "<<<" and the punctuation = { } [ ] |.
bool Tokenize(std::string_view s, std::vector<std::string>* out, std::string* bad) {
  // As an example, "AlphaRef[0]=0x80 # half" gives AlphaRef, [, 0, ], = and 0x80. Whether that
  // makes sense is for the parser to decide.
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    // A comment may start right after a token, since no token takes in a '#'.
    if (c == '#') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // A single '<' is not a token and ends in the error below. The closing ">>>" has no token
    // either, as ShaderBlock looks for it in the raw lines.
    if (s.substr(i, 3) == "<<<") {
      out->push_back("<<<");
      i += 3;
      continue;
    }
    if (std::strchr("={}[]|", c)) {
      out->push_back(std::string(1, c));
      ++i;
      continue;
    }
    std::size_t j = i;
    if (IsIdentStart(c)) {
      while (j < s.size() && IsIdentChar(s[j])) ++j;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
      ++j;
      // A sign continues a number only after e or E: "1e-5" is one token, while "1-2" splits into
      // "1" and "-2". The scan is loose and lets "1.2.3" through, which ParseFloat then refuses.
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.' ||
                              ((s[j] == '-' || s[j] == '+') && (s[j - 1] == 'e' || s[j - 1] == 'E'))))
        ++j;
    } else {
      *bad = std::string(1, c);
      return false;
    }
    if (j - i > kMaxName) {
      *bad = "a token longer than 255 characters";
      return false;
    }
    out->push_back(std::string(s.substr(i, j - i)));
    i = j;
  }
  return true;
}

// Needed although the text is already lexed, because a token may also be a number or punctuation:
// "4x" or "{" in the place of a name fails here.
bool IsIdentifier(const std::string& s) {
  if (s.empty() || !IsIdentStart(s[0])) return false;
  for (char c : s)
    if (!IsIdentChar(c)) return false;
  return true;
}

bool ParseUnsigned(const std::string& s, std::uint32_t* out) {
  // strtoull would skip spaces and accept a minus sign, turning "-1" into a huge value, so the
  // first character has to be a digit.
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])))) return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 follows the C prefixes: "0x10" is 16, and "010" is octal, so 8.
  const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  // Anything left at end makes the word invalid, as in "12px". The output is written only on
  // success.
  if (errno || *end || v > 0xFFFFFFFFull) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

bool ParseFloat(const std::string& s, float* out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  // A number out of range, such as 1e50, sets errno and is refused. So is "0.5f", because the f is
  // left over.
  if (errno || *end) return false;
  *out = v;
  return true;
}

// Values are stored as 32-bit patterns whatever their type; 1.0f becomes 0x3F800000. memcpy reads
// the bits without breaking the aliasing rules.
std::uint32_t FloatBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Good for one Run. It keeps a view of the text and a pointer to the result, so both must outlive
// it.
class Parser {
 public:
  Parser(std::string_view text, EffectDescription* out) : text_(text), out_(out) {}

  bool Run(std::string* error) {
    // Comes before the split, so an oversized text costs no line tables.
    if (text_.size() > kMaxDescriptionBytes) return Fail(0, "the description is larger than 4 MiB", error);
    SplitLines();
    while (pos_ < lines_.size()) {
      // False means either the end of the text or an error; error_ tells the two apart.
      if (!Statement()) break;
    }
    // After an error the reading has stopped early, and names declared further on would look
    // missing.
    if (error_.empty()) Check();
    if (!error_.empty()) {
      *error = error_;
      return false;
    }
    return true;
  }

 private:
  // The first message wins, so later calls change nothing. It returns false so that readers can
  // write "return Fail(...)"; Check ignores the result and goes on. The error argument is for use
  // before parsing has begun.
  bool Fail(int line, const std::string& what, std::string* error = nullptr) {
    if (error_.empty()) error_ = "line " + std::to_string(line) + ": " + what;
    if (error) *error = error_;
    return false;
  }

  void SplitLines() {
    std::size_t start = 0;
    int number = 0;
    // With <=, an empty text gives one empty line, and "a\n" gives "a" and an empty line. The last
    // line sets start to size + 1, which ends the loop.
    while (start <= text_.size()) {
      std::size_t end = text_.find('\n', start);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view raw = text_.substr(start, end - start);
      // Accepts Windows line ends; otherwise the '\r' would also be kept in shader code.
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      raw_lines_.push_back(raw);
      ++number;
      start = end + 1;
    }
    // Lexes lazily: code blocks are kept raw.
    for (std::size_t i = 0; i < raw_lines_.size(); ++i) lines_.push_back({static_cast<int>(i + 1), {}});
    lexed_.assign(raw_lines_.size(), false);
  }

  // The tokens of line i (lexed on first use); false on a lexing error.
  bool Tokens(std::size_t i, const std::vector<std::string>** tokens) {
    // The pointer handed out goes into lines_, which does not change size after SplitLines. Block
    // readers depend on this, as they hold their header's tokens while later lines are lexed.
    if (!lexed_[i]) {
      std::string bad;
      if (!Tokenize(raw_lines_[i], &lines_[i].tokens, &bad))
        return Fail(lines_[i].number, "unexpected character or token: " + bad);
      lexed_[i] = true;
    }
    *tokens = &lines_[i].tokens;
    return true;
  }

  // The next line with tokens; false at the end or on error.
  bool NextLine(const std::vector<std::string>** tokens, int* number) {
    while (pos_ < lines_.size()) {
      // An error leaves pos_ on the faulty line. Callers that get false must look at error_ to
      // tell this from the end of the text.
      if (!Tokens(pos_, tokens)) return false;
      *number = lines_[pos_].number;
      // Moves on before the test, so that empty and comment lines are passed over. After success
      // pos_ is the line after the one returned, which is where ShaderBlock starts reading code.
      ++pos_;
      if (!(*tokens)->empty()) return true;
    }
    return false;
  }

  // Parameters, samplers and shaders share one set of names. Techniques are checked on their own,
  // so a technique may be called the same as a shader.
  bool NewName(const std::string& name, int line) {
    if (!IsIdentifier(name)) return Fail(line, "'" + name + "' is not a name");
    if (!names_.insert(name).second) return Fail(line, "'" + name + "' is declared twice");
    return true;
  }

  bool Statement() {
    const std::vector<std::string>* t;
    int line;
    if (!NextLine(&t, &line)) return false;
    // NextLine returns lines with at least one token, so the first word exists.
    const std::string& word = (*t)[0];
    if (word == "param") return Param(*t, line);
    if (word == "sampler") return SamplerBlock(*t, line);
    if (word == "shader") return ShaderBlock(*t, line);
    if (word == "technique") return TechniqueBlock(*t, line);
    return Fail(line, "expected param, sampler, shader or technique, found '" + word + "'");
  }

  bool Param(const std::vector<std::string>& t, int line) {
    // param TYPE NAME [ '[' N ']' ] [ '=' values... ]
    if (t.size() < 3) return Fail(line, "a parameter needs a type and a name");
    Parameter p;
    p.line = line;
    const std::string& type = t[1];
    if (type == "texture") {
      p.type = ParamType::Texture;
      p.cls = ParamClass::Object;
    } else {
      std::string base = type;
      // rfind from position 0 tests for a prefix. What remains is the shape: "float4x3" leaves
      // "4x3", and plain "float" leaves nothing, a scalar.
      if (base.rfind("float", 0) == 0) {
        p.type = ParamType::Float;
        base = base.substr(5);
      } else if (base.rfind("int", 0) == 0) {
        p.type = ParamType::Int;
        base = base.substr(3);
      } else if (base.rfind("bool", 0) == 0) {
        p.type = ParamType::Bool;
        base = base.substr(4);
      } else {
        return Fail(line, "unknown parameter type '" + type + "'");
      }
      if (base.empty()) {
        p.cls = ParamClass::Scalar;
      } else if (base.size() == 1 && base[0] >= '1' && base[0] <= '4') {
        // Rows keep their default here; the digit gives the columns.
        p.cls = ParamClass::Vector;
        p.columns = base[0] - '0';
      } else if (base.size() == 3 && base[1] == 'x' && base[0] >= '1' && base[0] <= '4' && base[2] >= '1' &&
                 base[2] <= '4') {
        // Matrices are always declared column-major, which is why their values are reordered
        // below. The first digit is the number of rows: float4x3 has 4 rows and 3 columns.
        p.cls = ParamClass::MatrixColumns;
        p.rows = base[0] - '0';
        p.columns = base[2] - '0';
      } else {
        return Fail(line, "unknown parameter type '" + type + "'");
      }
    }
    p.name = t[2];
    if (!NewName(p.name, line)) return false;
    std::size_t i = 3;
    if (i < t.size() && t[i] == "[") {
      if (p.type == ParamType::Texture) return Fail(line, "texture arrays are not supported");
      // The length test comes first because the others read t[i + 1] and t[i + 2]. Zero is refused
      // since elements == 0 stands for "not an array".
      if (i + 2 >= t.size() || t[i + 2] != "]" || !ParseUnsigned(t[i + 1], &p.elements) || p.elements == 0 ||
          p.elements > kMaxElements)
        return Fail(line, "an array size is written [N] with N from 1 to 1024");
      i += 3;
    }
    if (i < t.size()) {
      if (t[i] != "=") return Fail(line, "expected '=' after the parameter name");
      if (p.type == ParamType::Texture) return Fail(line, "a texture has no initial value");
      ++i;
      const std::size_t count = t.size() - i;
      // Must follow the type and the array size, from which the count comes. The reordering of
      // matrices below indexes without further checks and relies on it.
      if (count != p.ValueCount())
        return Fail(line, "'" + p.name + "' needs " + std::to_string(p.ValueCount()) + " values, found " +
                              std::to_string(count));
      // Values are written row by row; column-major matrices store columns.
      std::vector<std::uint32_t> row_major;
      for (; i < t.size(); ++i) {
        std::uint32_t bits = 0;
        if (p.type == ParamType::Float) {
          float f;
          if (!ParseFloat(t[i], &f)) return Fail(line, "'" + t[i] + "' is not a number");
          bits = FloatBits(f);
        } else if (p.type == ParamType::Bool) {
          auto it = kBool.find(t[i]);
          std::uint32_t u;
          if (it != kBool.end()) bits = it->second;
          else if (ParseUnsigned(t[i], &u) && u <= 1) bits = u;
          else return Fail(line, "'" + t[i] + "' is not TRUE or FALSE");
        } else {
          char* end = nullptr;
          errno = 0;
          // Integers may be negative or hexadecimal. long long is wide enough to see a value
          // outside the 32-bit range before it is narrowed.
          const long long v = std::strtoll(t[i].c_str(), &end, 0);
          if (errno || *end || v < INT32_MIN || v > INT32_MAX) return Fail(line, "'" + t[i] + "' is not an integer");
          // Keeps the bit pattern: -1 is stored as 0xFFFFFFFF.
          bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
        }
        row_major.push_back(bits);
      }
      p.values = row_major;
      if (p.cls == ParamClass::MatrixColumns) {
        // A float2x3 written as 1 2 3 4 5 6 has rows 1 2 3 and 4 5 6, and is stored by columns as
        // 1 4 2 5 3 6. Array elements follow one another, each reordered within its own rows *
        // columns values.
        const std::uint32_t per = p.rows * p.columns;
        for (std::uint32_t e = 0; e < (p.elements ? p.elements : 1); ++e)
          for (std::uint32_t r = 0; r < p.rows; ++r)
            for (std::uint32_t c = 0; c < p.columns; ++c)
              p.values[e * per + c * p.rows + r] = row_major[e * per + r * p.columns + c];
      }
    } else if (p.type != ParamType::Texture) {
      // Without an initial value the parameter holds zeros, so a numeric one always has its full
      // count of values. A texture has none.
      p.values.assign(p.ValueCount(), 0);
    }
    out_->params.push_back(std::move(p));
    return true;
  }

  // Reads "NAME ['[' N ']'] = VALUE..." into a state.
  bool StateLine(const std::vector<std::string>& t, int line, Scope scope, State* s) {
    // The word may be any token, even punctuation; what is not in the table is reported as an
    // unknown state.
    auto it = PassStates().find(t[0]);
    if (it == PassStates().end() || (scope == Scope::Sampler && !IsSamplerOp(it->second.op)))
      return Fail(line, "unknown " + std::string(scope == Scope::Sampler ? "sampler" : "pass") + " state '" + t[0] +
                            "'");
    const StateInfo& info = it->second;
    s->op = info.op;
    s->line = line;
    std::size_t i = 1;
    // In a sampler block a bracket is not read, so "AddressU[0] = Wrap" stops at the missing '='.
    if (scope == Scope::Pass && info.indexed) {
      // The size test guards the reads of t[1] to t[3]. A missing index is an error rather than
      // stage 0.
      if (t.size() < 4 || t[1] != "[" || t[3] != "]" || !ParseUnsigned(t[2], &s->index) || s->index > info.max_index)
        return Fail(line, "'" + t[0] + "' needs an index [0.." + std::to_string(info.max_index) + "]");
      i = 4;
    }
    // Also makes sure that at least one word follows, so v below is not empty.
    if (i >= t.size() || t[i] != "=" || i + 1 >= t.size()) return Fail(line, "expected '= value'");
    ++i;
    const std::vector<std::string> v(t.begin() + i, t.end());
    auto single = [&]() -> bool {
      if (v.size() != 1) return Fail(line, "'" + t[0] + "' takes one value");
      return true;
    };
    // Names are tried first, then any unsigned number, which is taken as it is and not compared
    // with the table.
    auto named = [&](const Names& names) -> bool {
      if (!single()) return false;
      auto n = names.find(v[0]);
      std::uint32_t u;
      if (n != names.end()) s->value = n->second;
      else if (ParseUnsigned(v[0], &u)) s->value = u;
      else return Fail(line, "'" + v[0] + "' is not a value of " + t[0]);
      return true;
    };
    switch (info.value) {
      case Value::Number:
        if (!single()) return false;
        // Nothing sets the kind here or in named(), so these states keep the default kind of
        // State.
        if (!ParseUnsigned(v[0], &s->value)) return Fail(line, "'" + v[0] + "' is not a number");
        return true;
      case Value::Float: {
        if (!single()) return false;
        float f;
        if (!ParseFloat(v[0], &f)) return Fail(line, "'" + v[0] + "' is not a number");
        s->kind = State::Kind::Float;
        s->value = FloatBits(f);
        return true;
      }
      case Value::Float3:
      case Value::Float4:
      case Value::Matrix: {
        // LightPosition takes 3 numbers, LightDiffuse 4 and World 16. Unlike a matrix parameter,
        // the 16 stay in the order they are written.
        const std::size_t n = info.value == Value::Float3 ? 3 : info.value == Value::Float4 ? 4 : 16;
        if (v.size() != n) return Fail(line, "'" + t[0] + "' takes " + std::to_string(n) + " numbers");
        s->kind = State::Kind::Floats;
        s->floats.clear();
        for (const std::string& word : v) {
          float f;
          if (!ParseFloat(word, &f)) return Fail(line, "'" + word + "' is not a number");
          s->floats.push_back(FloatBits(f));
        }
        return true;
      }
      case Value::Bool: return named(kBool);
      case Value::Blend: return named(kBlend);
      case Value::BlendOp: return named(kBlendOp);
      case Value::Cull: return named(kCull);
      case Value::Compare: return named(kCompare);
      case Value::Shade: return named(kShade);
      case Value::Fill: return named(kFill);
      case Value::TextureOp: return named(kTextureOp);
      case Value::Address: return named(kAddress);
      case Value::Filter: return named(kFilter);
      case Value::TextureArg: {
        // ARG [| Complement] [| AlphaReplicate]
        s->value = 0;
        // Words stand at even places and '|' at odd ones. "Texture | Complement" gives 2 | 0x10 =
        // 0x12. The source may only come first; "Complement" alone gives 0x10, which is Diffuse
        // with the flag. Plain numbers are not accepted here.
        for (std::size_t k = 0; k < v.size(); ++k) {
          if (k % 2 == 1) {
            if (v[k] != "|") return Fail(line, "texture arguments are joined with '|'");
            continue;
          }
          if (v[k] == "Complement") s->value |= 0x10;
          else if (v[k] == "AlphaReplicate") s->value |= 0x20;
          else if (auto n = kTextureArg.find(v[k]); n != kTextureArg.end() && k == 0) s->value |= n->second;
          else return Fail(line, "'" + v[k] + "' is not a texture argument");
        }
        // "Texture |" has two words and passes the loop, so the even count is what gives it away.
        if (v.size() % 2 == 0) return Fail(line, "a texture argument ends with '|'");
        return true;
      }
      case Value::TextureRef:
        if (!single()) return false;
        s->kind = State::Kind::TextureRef;
        // Just the name is kept; Check finds out whether it is a texture parameter.
        s->ref = v[0];
        return true;
      case Value::ShaderRef:
        if (!single()) return false;
        // Explicitly sets no shader and needs no declaration. A shader declared with one of these
        // names could not be referred to.
        if (v[0] == "null" || v[0] == "NULL") {
          s->kind = State::Kind::NullShader;
        } else {
          s->kind = State::Kind::ShaderRef;
          s->ref = v[0];
        }
        return true;
    }
    return Fail(line, "unhandled state value");
  }

  // Expects "KEYWORD NAME {" and returns NAME.
  bool BlockHeader(const std::vector<std::string>& t, int line, std::string* name) {
    // The brace has to be on the same line as the name. The name itself is not checked here, so
    // callers do it.
    if (t.size() != 3 || t[2] != "{") return Fail(line, "expected '" + t[0] + " NAME {'");
    *name = t[1];
    return true;
  }

  bool SamplerBlock(const std::vector<std::string>& t, int line) {
    Parameter p;
    p.line = line;
    p.type = ParamType::Sampler;
    p.cls = ParamClass::Object;
    if (!BlockHeader(t, line, &p.name) || !NewName(p.name, line)) return false;
    const std::vector<std::string>* s;
    int l;
    // A sampler is a parameter too. It joins the same list when its block closes, which fixes its
    // position among the other parameters.
    while (NextLine(&s, &l)) {
      if ((*s)[0] == "}") {
        if (s->size() != 1) return Fail(l, "nothing may follow '}'");
        out_->params.push_back(std::move(p));
        return true;
      }
      State st;
      if (!StateLine(*s, l, Scope::Sampler, &st)) return false;
      p.sampler_states.push_back(std::move(st));
    }
    // The loop ends without '}' either on an error, already recorded, or at the end of the text,
    // which is reported at the line that opened the block.
    return error_.empty() ? Fail(line, "sampler '" + p.name + "' is not closed with '}'") : false;
  }

  bool ShaderBlock(const std::vector<std::string>& t, int line) {
    Shader sh;
    sh.line = line;
    if (!BlockHeader(t, line, &sh.name) || !NewName(sh.name, line)) return false;
    bool have_code = false;
    const std::vector<std::string>* s;
    int l;
    // Code and register bindings may come in any order. The code is required, bindings are not.
    while (NextLine(&s, &l)) {
      const auto& w = *s;
      if (w[0] == "}") {
        if (w.size() != 1) return Fail(l, "nothing may follow '}'");
        if (!have_code) return Fail(line, "shader '" + sh.name + "' has no code");
        out_->shaders.push_back(std::move(sh));
        return true;
      }
      if (w[0] == "code") {
        if (have_code) return Fail(l, "shader '" + sh.name + "' has two code blocks");
        if (w.size() != 2 || w[1] != "<<<") return Fail(l, "a code block starts with 'code <<<'");
        // The assembly runs up to a line holding only ">>>".
        std::size_t i = pos_;
        // pos_ already stands after the "code <<<" line. The search reads raw lines, because
        // assembly has characters that Tokenize refuses, such as commas.
        for (; i < raw_lines_.size(); ++i) {
          std::string_view r = raw_lines_[i];
          while (!r.empty() && std::isspace(static_cast<unsigned char>(r.front()))) r.remove_prefix(1);
          while (!r.empty() && std::isspace(static_cast<unsigned char>(r.back()))) r.remove_suffix(1);
          if (r == ">>>") break;
          // The spaces were trimmed for the comparison only; the code keeps its indentation, and
          // each line gets back its '\n'.
          sh.code.append(raw_lines_[i]);
          sh.code.push_back('\n');
        }
        if (i == raw_lines_.size()) return Fail(l, "the code block is not closed with '>>>'");
        // Covers the ">>>" line as well. Marked as lexed with no tokens, these lines would count
        // as empty if they were ever read again.
        for (std::size_t k = pos_; k <= i; ++k) lexed_[k] = true;  // raw text, not tokens
        pos_ = i + 1;
        have_code = true;
        continue;
      }
      // REGISTER = PARAM, the register a letter and a number (c0, s1).
      Binding b;
      b.line = l;
      // The size test makes sure of a letter and something after it. The rest must be a full
      // number, so "c0x" or "c" alone is refused.
      if (w.size() != 3 || w[1] != "=" || w[0].size() < 2 || !std::strchr("cibs", w[0][0]) ||
          !ParseUnsigned(w[0].substr(1), &b.index))
        return Fail(l, "expected 'code <<<' or a register binding such as 'c0 = Param'");
      b.set = w[0][0];
      b.param = w[2];
      // The limit is exclusive: c255 is the last float register accepted, and 15 the last for the
      // i, b and s sets.
      const std::uint32_t limit = b.set == 's' ? 16 : b.set == 'c' ? 256 : 16;
      if (b.index >= limit) return Fail(l, "register " + w[0] + " is out of range");
      sh.bindings.push_back(std::move(b));
    }
    return error_.empty() ? Fail(line, "shader '" + sh.name + "' is not closed with '}'") : false;
  }

  bool TechniqueBlock(const std::vector<std::string>& t, int line) {
    Technique tech;
    tech.line = line;
    if (!BlockHeader(t, line, &tech.name)) return false;
    if (!IsIdentifier(tech.name)) return Fail(line, "'" + tech.name + "' is not a name");
    // Techniques have no entry in names_, so the finished ones are searched.
    for (const auto& other : out_->techniques)
      if (other.name == tech.name) return Fail(line, "technique '" + tech.name + "' is declared twice");
    const std::vector<std::string>* s;
    int l;
    while (NextLine(&s, &l)) {
      if ((*s)[0] == "}") {
        if (s->size() != 1) return Fail(l, "nothing may follow '}'");
        // At least one pass is required, while a pass may be empty of states.
        if (tech.passes.empty()) return Fail(line, "technique '" + tech.name + "' has no pass");
        out_->techniques.push_back(std::move(tech));
        return true;
      }
      if ((*s)[0] != "pass") return Fail(l, "expected 'pass NAME {' or '}'");
      Pass pass;
      if (!BlockHeader(*s, l, &pass.name)) return false;
      if (!IsIdentifier(pass.name)) return Fail(l, "'" + pass.name + "' is not a name");
      bool closed = false;
      const std::vector<std::string>* ps;
      int pl;
      // This loop takes the pass's own '}', so the outer loop sees only the one that closes the
      // technique.
      while (NextLine(&ps, &pl)) {
        if ((*ps)[0] == "}") {
          if (ps->size() != 1) return Fail(pl, "nothing may follow '}'");
          closed = true;
          break;
        }
        State st;
        if (!StateLine(*ps, pl, Scope::Pass, &st)) return false;
        pass.states.push_back(std::move(st));
      }
      // The flag is needed because a closed pass and the end of the text both leave the loop.
      if (!closed) return error_.empty() ? Fail(l, "pass '" + pass.name + "' is not closed with '}'") : false;
      tech.passes.push_back(std::move(pass));
    }
    return error_.empty() ? Fail(line, "technique '" + tech.name + "' is not closed with '}'") : false;
  }

  // Cross-references: every name used refers to a declaration of the right kind.
  void Check() {
    // Reports and carries on; Fail keeps the first message, so the order of the loops below
    // decides which one the user sees.
    auto texture_ref = [&](const State& s) {
      const Parameter* p = out_->FindParam(s.ref);
      if (!p || p->type != ParamType::Texture) Fail(s.line, "'" + s.ref + "' is not a texture parameter");
    };
    for (const auto& p : out_->params)
      for (const auto& s : p.sampler_states)
        if (s.kind == State::Kind::TextureRef) texture_ref(s);
    for (const auto& sh : out_->shaders) {
      // A new set for each shader: two shaders may both use c0, but one may not use it twice. The
      // letter is part of the key, so c0 and i0 do not clash.
      std::set<std::pair<char, std::uint32_t>> used;
      for (const auto& b : sh.bindings) {
        const Parameter* p = out_->FindParam(b.param);
        if (!p) {
          Fail(b.line, "'" + b.param + "' is not a parameter");
          // p is null here and is read by the tests that follow.
          continue;
        }
        const bool sampler = p->type == ParamType::Sampler;
        // Catches both directions: a sampler on c0 and a float parameter on s0.
        if ((b.set == 's') != sampler)
          Fail(b.line, sampler ? "a sampler is bound to an s register" : "only samplers are bound to s registers");
        if (p->type == ParamType::Texture) Fail(b.line, "textures are read through samplers");
        if (b.set == 'c' && p->type != ParamType::Float) Fail(b.line, "c registers take float parameters");
        if (b.set == 'i' && p->type != ParamType::Int) Fail(b.line, "i registers take int parameters");
        if (b.set == 'b' && p->type != ParamType::Bool) Fail(b.line, "b registers take bool parameters");
        // A parameter takes consecutive registers. A float4x4 at c0 covers c0 to c3, so another
        // binding at c2 is an error. A sampler takes one.
        for (std::uint32_t r = 0; r < (sampler ? 1 : p->RegisterCount()); ++r)
          if (!used.insert({b.set, b.index + r}).second)
            Fail(b.line, "register " + std::string(1, b.set) + std::to_string(b.index + r) + " is bound twice");
      }
    }
    for (const auto& tech : out_->techniques)
      for (const auto& pass : tech.passes)
        for (const auto& s : pass.states) {
          if (s.kind == State::Kind::TextureRef) texture_ref(s);
          // Null shaders have their own kind and so need no declaration.
          if (s.kind == State::Kind::ShaderRef && !out_->FindShader(s.ref))
            Fail(s.line, "'" + s.ref + "' is not a shader");
        }
    if (out_->techniques.empty()) Fail(static_cast<int>(raw_lines_.size()), "the effect has no technique");
  }

  std::string_view text_;
  EffectDescription* out_;
  // Views into text_, with the same index as lines_ and lexed_.
  std::vector<std::string_view> raw_lines_;
  std::vector<Line> lines_;
  std::vector<bool> lexed_;
  // Index of the next line to read, counted from 0, while line numbers count from 1.
  std::size_t pos_ = 0;
  std::set<std::string> names_;
  // Empty means no error so far; the loops and Run test it for that.
  std::string error_;
};

}  // namespace

std::uint32_t Parameter::RegisterCount() const {
  // A column-major matrix takes one register per column, a row-major one a register per row, and
  // scalars and vectors one. So float4x3 takes 3, float4x3[2] takes 6, and float[4] takes 4, one
  // for each element.
  const std::uint32_t per = cls == ParamClass::MatrixColumns ? columns : cls == ParamClass::MatrixRows ? rows : 1;
  return per * (elements ? elements : 1);
}

// The pointer goes into the params vector and is valid until that changes. Null means no such
// parameter; a shader of that name is not found here.
const Parameter* EffectDescription::FindParam(std::string_view name) const {
  for (const auto& p : params)
    if (p.name == name) return &p;
  return nullptr;
}

const Shader* EffectDescription::FindShader(std::string_view name) const {
  for (const auto& s : shaders)
    if (s.name == name) return &s;
  return nullptr;
}

bool ParseDescription(std::string_view text, EffectDescription* out, std::string* error) {
  *out = EffectDescription{};
  Parser parser(text, out);
  // On failure out holds whatever was read before the error, so it is fit for use only when this
  // returns true.
  return parser.Run(error);
}

}  // namespace fxbuild
