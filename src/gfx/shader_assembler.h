#pragma once
// Shader assembly text (vs_1_1 to vs_3_0, ps_1_1 to ps_3_0) to Direct3D
// bytecode with MojoShader's assembler, for everything in the native tree
// that assembles: the OpenGL device, the recording device and fxbuild. One
// place, so that they accept the same text and make the same code.
//
// Two things MojoShader's assembler does differently from Direct3D's are
// mended here:
// - ps_1_1 to ps_1_3 name the texture coordinate instruction "texcoord";
//   MojoShader knows it only as "texcrd" (the same opcode);
// - the ps_3_0 input declarations come out with usage 0 (position); the
//   usages the text names are written into their dcl tokens.

#include <mojoshader/mojoshader.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

struct AssembledCode {
  std::vector<std::uint8_t> bytecode;
  bool pixel = false;  // a pixel shader (else a vertex shader)
};

struct AssemblyError {
  std::string text;
  int line = 0;  // the line of the text it is on; 0 when not known
};

// Assembles `text`; `symbols` become the code's constant table. False with
// the assembler's first error in `error` when the text does not assemble.
bool AssembleShader(std::string_view text, AssembledCode* out, AssemblyError* error = nullptr,
                    std::span<const MOJOSHADER_symbol> symbols = {});

// The bytecode alone, for callers that know which kind they expect.
bool AssembleShader(std::string_view text, std::vector<std::uint8_t>* bytecode, std::string* why = nullptr);

}  // namespace gfx
