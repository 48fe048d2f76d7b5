/*
 * Decodes Direct3D shader bytecode, a stream of little-endian 32-bit tokens, into a list of
 * instructions with their operands unpacked. Read runs a Reader once over the bytes: the version
 * token comes first and settles which opcodes and operand forms are accepted, then instructions
 * are read up to the end token. Shape gives the operand counts, on which finding the next
 * instruction depends. Problems go through Fail, which throws, so a caller gets a complete program
 * or none.
 */
#include "gfx/gl/shader_bytecode.h"

#include <utility>

#include "core/bytes.h"

namespace gfx::gl::bytecode {
namespace {

// Destination and source counts of an opcode for a shader version; false
// for opcodes this translator does not know.
bool Shape(std::uint32_t op, bool pixel, int major, int minor, int* dst, int* src) {
  *dst = 1;
  // Static flow control: branches on bool constants, loops counted by int
  // constants (vs_2_0 and up, ps_3_0), subroutines (vertex shaders).
  const bool flow = major >= 2 && (!pixel || major == 3);
  const bool subroutines = !pixel && major >= 2;
  // The counts mean something only when the result is true; an unknown opcode leaves the source
  // count unset.
  switch (op) {
    case kEndLoop: case kEndRep: case kElse: case kEndIf: *dst = 0; *src = 0; return flow;
    case kRep: case kIf: *dst = 0; *src = 1; return flow;
    case kLoop: *dst = 0; *src = 2; return flow;
    case kRet: *dst = 0; *src = 0; return subroutines;
    case kCall: case kLabelDef: *dst = 0; *src = 1; return subroutines;
    // The sources are the label and the bool constant that decides the call.
    case kCallNZ: *dst = 0; *src = 2; return subroutines;
    case kNop: *dst = 0; *src = 0; return true;
    case kMov: case kRcp: case kRsq: case kExp: case kLog: case kLit: case kFrc: case kExpP: case kLogP:
      *src = 1;
      // ps_1_x has no scalar or lighting instructions; ps_2_0 has no lit.
      return !pixel || op == kMov || (major >= 2 && op != kLit && op != kExpP && op != kLogP);
    case kAdd: case kSub: case kMul: case kDp3: case kDp4: case kMin: case kMax: case kSlt: case kSge: case kDst:
    case kM4x4: case kM4x3: case kM3x4: case kM3x3: case kM3x2:
      *src = 2; return true;
    case kMad: case kLrp: *src = 3; return true;
    case kPow: case kCrs: *src = 2; return major >= 2;
    case kSgn: *src = 3; return major >= 2 && !pixel;
    case kAbs: case kNrm: *src = 1; return major >= 2;
    case kSinCos: *src = 3; return major >= 2;
    case kMova: *src = 1; return major >= 2 && !pixel;
    // Only ps_1_4 names the coordinates in a source; the earlier versions take them from the
    // number of the destination register.
    case kTexCoord:
      *src = pixel && major == 1 && minor == 4 ? 1 : 0;
      return pixel && major == 1;
    // The register tested sits in the destination token, so the destination count stays 1 although
    // nothing is written.
    case kTexKill: *src = 0; return pixel;
    // Versions before ps_1_4 have just a destination, whose number also picks the texture. ps_1_4
    // adds the coordinates as a source, and ps_2_0 and up add the sampler as a second one.
    case kTex:
      *src = !pixel ? 0 : major >= 2 ? 2 : minor == 4 ? 1 : 0;
      return pixel;
    case kTexBem: case kTexBemL: case kTexReg2AR: case kTexReg2GB: case kTexM3x2Pad: case kTexM3x2Tex:
    case kTexM3x3Pad: case kTexM3x3Tex: case kTexM3x3VSpec: case kTexReg2RGB: case kTexDp3Tex: case kTexDp3:
    case kTexM3x3:
      *src = 1; return pixel && major == 1 && minor < 4;
    case kTexM3x3Spec: *src = 2; return pixel && major == 1 && minor < 4;
    case kCnd: *src = 3; return pixel && major == 1;
    case kCmp: *src = 3; return pixel && (major >= 2 || minor >= 2);
    case kBem: *src = 2; return pixel && major == 1 && minor == 4;
    case kDp2Add: *src = 3; return pixel && major >= 2;
    default: return false;
  }
}
// Good for one Run, which moves the program out. It refers to the caller's bytes without copying
// them, so they must outlive the call.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> code) : code_(code) {}

  Program Run() {
    // The shortest shader is a version token and an end token, 8 bytes.
    if (code_.size() % 4 != 0 || code_.size() < 8) Fail("shader code of a wrong length");
    const std::uint32_t version = Next();
    // The high half tells the kind and the low half the version: 0xFFFE0101 is vs_1_1 and
    // 0xFFFF0200 is ps_2_0.
    const std::uint32_t kind = version >> 16;
    if (kind != 0xFFFE && kind != 0xFFFF) Fail("no shader version token");
    pixel_ = kind == 0xFFFF;
    major_ = (version >> 8) & 0xFF;
    minor_ = version & 0xFF;
    // Accepts vs_1_0, vs_1_1 and ps_1_0 to ps_1_4, and 2_0 and 3_0 of both kinds. Other minor
    // versions of 2 and 3 are turned away.
    const bool supported = (pixel_ ? (major_ == 1 && minor_ <= 4) : (major_ == 1 && minor_ <= 1)) ||
                           ((major_ == 2 || major_ == 3) && minor_ == 0);
    if (!supported) Fail("shader version " + std::to_string(major_) + "." + std::to_string(minor_) + " is not supported");
    program_.pixel = pixel_;
    program_.major = major_;
    program_.minor = minor_;
    ReadInstructions();
    return std::move(program_);
  }

 private:
  std::uint32_t Next() {
    // Tokens are fetched only through here, so this one check keeps truncated code from being read
    // past its end.
    if (at_ + 4 > code_.size()) Fail("shader code without its end token");
    const std::uint32_t token = core::ReadLe32(code_.data() + at_);
    at_ += 4;
    return token;
  }

  // The type is split in the token: bits 28 to 30 are its low three bits, and bits 11 and 12 its
  // upper two. With 2 in the first field and bit 11 set, the type is 2 + 8 = 10.
  static std::uint32_t RegType(std::uint32_t token) { return ((token >> 28) & 7) | ((token >> 8) & 0x18); }

  // The register of a destination or source token.
  static Operand RegisterOf(std::uint32_t t, const char* what) {
    // Operand tokens have the top bit set. One without it usually means that the operand count and
    // the stream have come apart.
    if (!(t & 0x80000000u)) Fail(std::string("malformed ") + what + " token");
    Operand o;
    o.type = RegType(t);
    o.index = t & 0x7FF;
    return o;
  }

  Operand ReadDst() {
    const std::uint32_t t = Next();
    Operand o = RegisterOf(t, "destination");
    o.mask = (t >> 16) & 0xF;
    const std::uint32_t mod = (t >> 20) & 0xF;
    // Bit 0 is saturation. Bit 1, partial precision, is accepted but not recorded, since it only
    // permits less accurate results.
    if (mod & ~3u) Fail("unsupported result modifier");  // centroid and beyond
    o.saturate = (mod & 1) != 0;
    // Kept as the raw four bits, without interpreting a sign.
    o.shift = (t >> 24) & 0xF;
    if (t & 0x2000) Fail("relative addressing of a destination");
    return o;
  }

  Operand ReadSrc() {
    const std::uint32_t t = Next();
    Operand o = RegisterOf(t, "source");
    // Two bits for each component, x lowest, so the unchanged order xyzw is 0xE4.
    o.swizzle = (t >> 16) & 0xFF;
    o.modifier = (t >> 24) & 0xF;
    // 13 is "not", for bool constants alone.
    if (o.modifier > 13 || (o.modifier == 13 && o.type != kConstBool)) Fail("unsupported source modifier");
    if (t & 0x2000) {
      if (pixel_ || o.type != kConst) Fail("relative addressing outside vertex constants");
      o.relative = true;
      // From version 2 on, another token names the index register and must be consumed here, or it
      // would be taken for the next operand. In version 1 there is no such token and the component
      // keeps its default. For c[a0.y + 5] the index is 5 and the component 1.
      if (major_ >= 2) {
        const std::uint32_t r = Next();
        const std::uint32_t by = RegType(r);
        if (!((by == kAddrOrTexture || by == kLoopCounter) && (r & 0x7FF) == 0))
          Fail("relative addressing by something else than a0 or aL");
        o.relative_loop = by == kLoopCounter;
        o.relative_component = (r >> 16) & 3;
      }
    }
    return o;
  }

  void ReadInstructions() {
    for (;;) {
      const std::uint32_t token = Next();
      const std::uint32_t op = token & 0xFFFF;
      // The whole token is compared, not just the opcode.
      if (token == kEnd) break;
      if (op == kComment) {
        const std::uint32_t words = (token >> 16) & 0x7FFF;
        // at_ never exceeds the code size, so the subtraction cannot wrap.
        if (std::uint64_t(words) * 4 > code_.size() - at_) Fail("comment past the end");
        at_ += std::size_t(words) * 4;
        continue;
      }
      if (op == kPhase) {
        // Allowed once per shader. The marker is not stored as an instruction; those after it
        // carry a flag instead.
        if (!pixel_ || major_ != 1 || minor_ != 4 || phase_seen_) Fail("phase outside ps_1_4");
        phase_seen_ = true;
        continue;
      }
      if (token & 0x10000000u) Fail("predicated instruction");
      // Taken after the opcode token, because the length checked below counts operand tokens only.
      const std::size_t start = at_;
      Instruction in;
      in.op = op;
      in.controls = (token >> 16) & 0xFF;
      in.coissue = (token & 0x40000000u) != 0;
      if (in.coissue && !(pixel_ && major_ == 1)) Fail("co-issue outside ps_1_x");
      if (op == kDcl) {
        // Here the usage token comes before the destination, unlike in other instructions, where
        // the destination is first.
        const std::uint32_t usage = Next();
        in.usage = usage & 0x1F;
        in.usage_index = (usage >> 16) & 0xF;
        in.texture_kind = (usage >> 27) & 0xF;
        in.dst = ReadDst();
        in.has_dst = true;
      } else if (op == kDef || op == kDefI) {
        in.dst = ReadDst();
        in.has_dst = true;
        // The words are kept as bits, since the same field serves float and integer constants.
        for (auto& v : in.raw) v = Next();
      } else if (op == kDefB) {
        in.dst = ReadDst();
        in.has_dst = true;
        in.raw[0] = Next();
      } else {
        int dsts = 0, srcs = 0;
        if (!Shape(op, pixel_, major_, minor_, &dsts, &srcs)) Fail("unknown opcode " + std::to_string(op));
        in.has_dst = dsts > 0;
        if (in.has_dst) in.dst = ReadDst();
        in.srcs = srcs;
        // Sources must be read in order, as a relatively addressed one may take two tokens and
        // move those behind it.
        for (int i = 0; i < srcs; ++i) in.src[i] = ReadSrc();
      }
      if (major_ >= 2) {
        // Only versions 2 and up store a length. A mad has 4 operand tokens, or 5 when one source
        // has an index token; a mismatch stops the reading before later tokens are misread.
        const std::uint32_t length = (token >> 24) & 0xF;
        if ((at_ - start) / 4 != length) Fail("instruction length does not match its operands");
      }
      // Bit 8 lies above the eight control bits taken from the token, so the two cannot collide.
      if (phase_seen_) in.controls |= 0x100;  // marks the second phase of ps_1_4
      program_.instructions.push_back(in);
    }
  }

  std::span<const std::uint8_t> code_;
  std::size_t at_ = 0;
  bool pixel_ = false;
  int major_ = 0, minor_ = 0;
  bool phase_seen_ = false;
  Program program_;
};

}  // namespace

// Never returns, which is why the checks above need no error path of their own.
void Fail(std::string why) { throw Failure{std::move(why)}; }

Program Read(std::span<const std::uint8_t> code) { return Reader(code).Run(); }

}  // namespace gfx::gl::bytecode
