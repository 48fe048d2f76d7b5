/*
 * Turns shader assembly text into bytecode through MojoShader, adjusting the text before the call
 * and the result after it. The text first passes line by line through a rename, then MojoShader
 * assembles the renamed copy. On success the bytes are copied out and, for ps_3_0 code, the input
 * usages read from the caller's text are patched into them. MojoShader's result is freed last,
 * after the bytecode or the error text has been copied from it.
 */
#include "gfx/shader_assembler.h"

#include <map>
#include <utility>

#include "core/bytes.h"

namespace gfx {
namespace {

// The text with ps_1_1 to ps_1_3's "texcoord" instruction under the name
// MojoShader's assembler knows it by ("texcrd", the same opcode).
std::string WithTexcrd(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The line keeps its newline, so the copy has the same line count as the input and error
    // positions still fit the caller's text.
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(at, end - at);
    const std::size_t first = line.find_first_not_of(" \t");
    constexpr std::string_view kName = "texcoord";
    bool renamed = false;
    // The strict comparison guarantees a character after the word, which is read below to tell the
    // bare instruction from a longer name.
    if (first != std::string_view::npos && line.size() > first + kName.size()) {
      const std::string_view word = line.substr(first, kName.size());
      const char after = line[first + kName.size()];
      bool same = true;
      // Setting bit 0x20 lowers an ASCII capital: 'T' (0x54) becomes 't' (0x74).
      for (std::size_t i = 0; i < kName.size(); ++i)
        same = same && (word[i] | 0x20) == kName[i];
      if (same && (after == ' ' || after == '\t')) {
        out.append(line.substr(0, first)).append("texcrd").append(line.substr(first + kName.size()));
        renamed = true;
      }
    }
    if (!renamed) out.append(line);
    at = end;
  }
  return out;
}

// MojoShader's assembler leaves the usage of ps_3_0 input declarations out
// (it writes 0, the position); the usages named in the text are written
// into the dcl tokens as Direct3D's assembler writes them.
void WritePixelInputUsages(std::string_view text, std::vector<std::uint8_t>* code) {
  auto word = [&](std::size_t i) { return core::ReadLe32(code->data() + 4 * i); };
  const std::size_t words = code->size() / 4;
  // Only 0xFFFF0300, the ps_3_0 version token, goes further; other code stays as assembled.
  if (words < 1 || word(0) != 0xFFFF0300) return;
  // Names are matched as prefixes and the first hit wins, so "positiont" must stand before
  // "position".
  static const std::pair<std::string_view, std::uint32_t> kUsages[] = {
      {"positiont", 9}, {"position", 0}, {"blendweight", 1}, {"blendindices", 2}, {"normal", 3}, {"psize", 4},
      {"texcoord", 5},  {"tangent", 6},  {"binormal", 7},    {"tessfactor", 8},   {"color", 10}, {"fog", 11},
      {"depth", 12},    {"sample", 13}};
  // Input register -> usage token, from lines "dcl_<usage>[n][_...] v<r>[...]".
  std::map<std::uint32_t, std::uint32_t> usage_of;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line;
    for (char c : text.substr(at, end - at)) line += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    at = end + 1;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line.compare(first, 4, "dcl_") != 0) continue;
    std::size_t p = first + 4;
    std::uint32_t usage = 0;
    bool known = false;
    for (const auto& [name, value] : kUsages) {
      if (line.compare(p, name.size(), name) == 0) {
        usage = value;
        known = true;
        p += name.size();
        break;
      }
    }
    // Declarations without a usage name, such as "dcl_2d s0", end here.
    if (!known) continue;
    std::uint32_t index = 0;
    while (p < line.size() && line[p] >= '0' && line[p] <= '9' && index < 16) index = index * 10 + (line[p++] - '0');
    // Moving on to the next blank passes over modifiers such as "_centroid" between the usage and
    // the register.
    p = line.find_first_of(" \t", p);
    if (p == std::string::npos) continue;
    p = line.find_first_not_of(" \t", p);
    if (p == std::string::npos || line[p] != 'v') continue;
    std::uint32_t reg = 0;
    bool digits = false;
    // The first increment steps over the 'v'. Stopping once the number reaches 16 keeps it from
    // overflowing, however many digits follow.
    while (++p < line.size() && line[p] >= '0' && line[p] <= '9' && reg < 16) {
      reg = reg * 10 + (line[p] - '0');
      digits = true;
    }
    // "dcl_texcoord1_centroid v2.xy" stores 0x80010005 for register 2: bit 31 set, index 1 from
    // bit 16, usage 5 at the bottom. A later line for the same register replaces the earlier one.
    if (digits && index < 16) usage_of[reg] = 0x80000000u | usage | index << 16;
  }
  // Starts after the version token and advances by whole instructions, so operands are not taken
  // for opcodes.
  for (std::size_t i = 1; i < words;) {
    const std::uint32_t token = word(i);
    if (token == 0x0000FFFF) break;
    // Comment tokens hold their length in bits 16 to 30; their contents, which can be a constant
    // table, must be jumped over unread.
    if ((token & 0xFFFF) == 0xFFFE) {
      i += 1 + ((token >> 16) & 0x7FFF);
      continue;
    }
    if ((token & 0xFFFF) == 0x1F && i + 2 < words) {
      const std::uint32_t dst = word(i + 2);
      // The register type is split: bits 28 to 30 give its low three bits, bits 11 and 12 the
      // upper two. 0x900F0002 gives type 1, an input, with number 2; a sampler gives 10 and is
      // left alone.
      const std::uint32_t type = ((dst >> 28) & 7) | ((dst >> 8) & 0x18);
      auto it = usage_of.find(dst & 0x7FF);
      if (type == 1 && it != usage_of.end())
        for (int b = 0; b < 4; ++b) (*code)[4 * (i + 1) + b] = static_cast<std::uint8_t>(it->second >> (8 * b));
    }
    i += 1 + ((token >> 24) & 0xF);
  }
}

}  // namespace

// `out` is written only on success and `error` only on failure, so neither needs clearing for the
// other case.
bool AssembleShader(std::string_view text, AssembledCode* out, AssemblyError* error,
                    std::span<const MOJOSHADER_symbol> symbols) {
  // The assembler takes a length; text longer than it can say is refused.
  if (text.size() > 0x7FFFFFFF) {
    if (error) *error = {"shader text too long", 0};
    return false;
  }
  const std::string source = WithTexcrd(text);
  const MOJOSHADER_parseData* parsed = MOJOSHADER_assemble(
      "shader", source.data(), static_cast<unsigned>(source.size()), nullptr, 0,
      symbols.empty() ? nullptr : symbols.data(), static_cast<unsigned>(symbols.size()), nullptr, 0, nullptr,
      nullptr, nullptr, nullptr, nullptr);
  const bool ok = parsed && parsed->error_count == 0 && parsed->output && parsed->output_len > 0;
  if (ok) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(parsed->output);
    out->bytecode.assign(b, b + parsed->output_len);
    out->pixel = parsed->shader_type == MOJOSHADER_TYPE_PIXEL;
    // The caller's text serves here as well as the renamed copy, since the rename leaves lines
    // starting with "dcl_" unchanged.
    WritePixelInputUsages(text, &out->bytecode);
  } else if (error) {
    // A failure can come without a message, even without a result, and then gets a general text.
    // Positions that are not positive are reported as 0.
    if (parsed && parsed->error_count > 0 && parsed->errors[0].error)
      *error = {parsed->errors[0].error, parsed->errors[0].error_position > 0 ? parsed->errors[0].error_position : 0};
    else
      *error = {"does not assemble", 0};
  }
  if (parsed) MOJOSHADER_freeParseData(parsed);
  return ok;
}

// Leaves `bytecode` as it was on failure, and drops the error's line number.
bool AssembleShader(std::string_view text, std::vector<std::uint8_t>* bytecode, std::string* why) {
  AssembledCode code;
  AssemblyError error;
  if (!AssembleShader(text, &code, &error)) {
    if (why) *why = error.text;
    return false;
  }
  *bytecode = std::move(code.bytecode);
  return true;
}

}  // namespace gfx
