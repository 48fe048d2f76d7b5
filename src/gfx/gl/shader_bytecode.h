#pragma once
// Direct3D shader bytecode read into a plain program: the version and the
// instructions with their operands, declarations and defined constants. No
// meaning is given to them here beyond what reading needs (how many
// operands an opcode has in a shader model); the GLSL writer
// (shader_translate.h) gives the rest.
//
// Bytecode may come from scene documents (inside compiled effects): every
// token is read within the given length, and an unknown opcode, a token of
// the wrong form or a missing end token is refused rather than guessed.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gfx::gl::bytecode {

// Register types of the bytecode.
enum : std::uint32_t {
  kTemp = 0, kInput = 1, kConst = 2, kAddrOrTexture = 3, kRastOut = 4, kAttrOut = 5, kTexCrdOut = 6,
  kConstInt = 7, kColorOut = 8, kDepthOut = 9, kSampler = 10, kConstBool = 14, kLoopCounter = 15, kLabel = 18,
};

// Opcodes.
enum : std::uint32_t {
  kNop = 0, kMov, kAdd, kSub, kMad, kMul, kRcp, kRsq, kDp3, kDp4, kMin, kMax, kSlt, kSge, kExp, kLog, kLit, kDst,
  kLrp, kFrc, kM4x4, kM4x3, kM3x4, kM3x3, kM3x2,
  kCall = 25, kCallNZ = 26, kLoop = 27, kRet = 28, kEndLoop = 29, kLabelDef = 30,
  kDcl = 31, kPow = 32, kCrs = 33, kSgn = 34, kAbs = 35, kNrm = 36, kSinCos = 37, kRep = 38, kEndRep = 39, kIf = 40, kElse = 42,
  kEndIf = 43, kMova = 46, kDefB = 47,
  kDefI = 48,
  kTexCoord = 64, kTexKill, kTex, kTexBem, kTexBemL, kTexReg2AR, kTexReg2GB, kTexM3x2Pad, kTexM3x2Tex,
  kTexM3x3Pad, kTexM3x3Tex, kTexM3x3Spec = 76, kTexM3x3VSpec, kExpP, kLogP, kCnd, kDef, kTexReg2RGB, kTexDp3Tex,
  kTexM3x2Depth, kTexDp3, kTexM3x3, kTexDepth, kCmp, kBem, kDp2Add,
  kPhase = 0xFFFD, kComment = 0xFFFE, kEnd = 0xFFFF,
};

struct Operand {
  std::uint32_t type = 0, index = 0;
  std::uint32_t swizzle = 0xE4;  // sources: two bits per component
  std::uint32_t modifier = 0;    // sources
  std::uint32_t mask = 0xF;      // destinations
  bool saturate = false;         // destinations
  std::uint32_t shift = 0;       // destinations
  bool relative = false;
  bool relative_loop = false;  // by aL rather than a0
  std::uint32_t relative_component = 0;
};

struct Instruction {
  std::uint32_t op = 0;
  std::uint32_t controls = 0;  // the control bits; 0x100 marks the second phase of ps_1_4
  bool coissue = false;
  bool has_dst = false;
  Operand dst;
  int srcs = 0;
  Operand src[4];
  std::uint32_t usage = 0, usage_index = 0, texture_kind = 0;  // dcl
  std::uint32_t raw[4] = {};                                     // def
};

struct Program {
  bool pixel = false;
  int major = 0, minor = 0;
  std::vector<Instruction> instructions;
};

// Why a shader is refused, by the reader or by a writer of the program.
struct Failure {
  std::string why;
};
[[noreturn]] void Fail(std::string why);

// Reads a whole shader, version token to end token, of the versions
// vs_1_1, vs_2_0, vs_3_0, ps_1_1 to ps_1_4, ps_2_0 and ps_3_0. Throws
// Failure for anything else.
Program Read(std::span<const std::uint8_t> code);

}  // namespace gfx::gl::bytecode
