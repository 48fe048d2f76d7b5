// Shaders on the OpenGL device beyond the drawing cases both devices run
// (tests/common/device_conformance.cpp): bytecode straight to the device,
// what the device and the translator refuse.
#include <bit>
#include <cstring>
#include <vector>

#include "gfx/gl/gl_effect.h"
#include "gfx/gl/shader_translate.h"
#include "gfx/shader_assembler.h"
#include "../../common/shader_cases.h"
#include "gl_fixture.h"

namespace gfx::gl::test {
namespace {

// Checks shaders on the OpenGL device from two sides: what they draw, and what the device and the
// translator refuse. The device tests get a fresh device from the fixture, set state through its
// helpers, draw, and compare one pixel of the target. The translator tests need no device: they
// pass a token stream to TranslateShader, either assembled from text or built word by word with
// Bytes, and expect false together with a reason. A refusal without a reason fails as well.
struct ClipVertex {
  float x, y, z;
};

using GlShaderTest = GlFlatTest;

// vs_1_1 bytecode reads c[a0.x + n] without the extra token vs_2_0 has
// (the assembler writes that form for vs_2_0 only).
TEST_F(GlShaderTest, Vs11RelativeAddressingFromBytecode) {
  const std::uint32_t tokens[] = {
      0xFFFE0101,                          // vs_1_1
      0x0000001F, 0x80000000, 0x900F0000,  // dcl_position v0
      0x00000001, 0xC00F0000, 0x90E40000,  // mov oPos, v0
      0x00000001, 0xB0010000, 0xA0000002,  // mov a0.x, c2.x
      0x00000001, 0xD00F0000, 0xA0E42008,  // mov oD0, c[a0.x + 8]
      0x0000FFFF,
  };
  std::vector<std::uint8_t> code(sizeof tokens);
  // The words are copied in the machine's own byte order, whereas Bytes below writes them low byte
  // first; the two agree on a little-endian machine.
  std::memcpy(code.data(), tokens, sizeof tokens);
  // Creating a shader from finished bytecode goes through EffectHost, not through the device
  // interface that takes assembly text, so the test stops here if the device does not implement
  // it.
  auto* host = dynamic_cast<EffectHost*>(device.Get());
  ASSERT_TRUE(host);
  Ref<VertexShader> vs;
  ASSERT_EQ(host->CreateVertexShaderFromCode(code, &vs), core::kOk);
  // c2.x puts 2 in a0.x, so c[a0.x + 8] reads c10, which is filled next. A translation that
  // dropped the address register would read c8 instead and miss the expected colour.
  const float c2[] = {2.0f, 0, 0, 0};
  device->SetVertexShaderConstantF(2, c2, 1);
  const float c10[] = {0.75f, 0.5f, 0.25f, 1.0f};
  device->SetVertexShaderConstantF(10, c10, 1);
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  // The shader passes positions through unchanged, so these are clip coordinates: the strip's
  // corners at -1 and 1 cover the whole target, including the pixel read at the end.
  const ClipVertex v[4] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
  auto vb = Buffer(v, 4);
  // With no pixel shader set, stage 0 has to hand on the diffuse colour alone, or oD0 would not
  // reach the target unmodified.
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  device->SetVertexDeclaration(decl.Get());
  device->SetVertexShader(vs.Get());
  device->SetStreamSource(0, vb.Get(), 0, sizeof(ClipVertex));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  device->SetVertexShader(nullptr);
  // 0.75, 0.5 and 0.25 of 255 are 191.25, 127.5 and 63.75; the tolerance of 2 absorbs the
  // rounding.
  ExpectPixel(32, 32, {191, 128, 64, -1}, 2, "c[2 + 8]");
}

// A pixel shader's alpha of one half is 128 for the alpha test (Wine's
// Direct3D 9 makes it 127).
TEST_F(GlShaderTest, PixelShaderResultGoesThroughTheAlphaTest) {
  Ref<PixelShader> ps;
  // Alpha 0.5: 128 of 255.
  ASSERT_EQ(device->CreatePixelShader("ps_2_0\ndef c0, 1, 1, 1, 0.5\nmov oC0, c0\n", &ps), core::kOk);
  struct Case {
    Compare func;
    std::uint32_t ref;
    bool drawn;
  } cases[] = {
      {Compare::Greater, 127, true}, {Compare::Greater, 128, false}, {Compare::Less, 128, false},
      {Compare::Equal, 128, true},   {Compare::Never, 0, false},     {Compare::Always, 255, true},
  };
  State(RenderState::AlphaTestEnable, kTrue);
  // References 127 and 128 pin the alpha from both sides: Greater passes against 127 and fails
  // against 128, and Equal passes at 128, so neither 127 nor 129 would satisfy the table.
  for (const auto& c : cases) {
    State(RenderState::AlphaFunc, c.func);
    State(RenderState::AlphaRef, c.ref);
    // Clearing to black for each case keeps a white result of the case before from passing for a
    // draw of this one.
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetPixelShader(ps.Get());
    DrawTexturedRect(0, 0, kSize, kSize, 0xFFFFFFFF);
    device->SetPixelShader(nullptr);
    // The shader writes 1 to red, green and blue, so a drawn pixel is 255 in each and a rejected
    // one keeps the cleared 0.
    const int v = c.drawn ? 255 : 0;
    ExpectPixel(32, 32, {v, v, v}, 1,
                "func " + std::to_string(static_cast<int>(c.func)) + " ref " + std::to_string(c.ref));
  }
}

TEST_F(GlShaderTest, RegistersPastTheDevicesAreRefused) {
  // Eight floats fill two registers, the most a float call below asks for, so even a device that
  // wrongly accepted the range would read inside the array.
  const float four[8] = {};
  // Past the sixteen integer and boolean registers (Wine's Direct3D 9 takes
  // these).
  EXPECT_NE(device->SetVertexShaderConstantI(15, gfx::test::kFlowInts, 2), core::kOk);
  EXPECT_NE(device->SetPixelShaderConstantB(16, gfx::test::kFlowBools, 1), core::kOk);
  EXPECT_NE(device->SetVertexShaderConstantB(0, nullptr, 1), core::kOk);
  // The start, 255, is not enough to judge by: two registers from there would end at 256, so the
  // check has to take the count into account.
  EXPECT_NE(device->SetVertexShaderConstantF(255, four, 2), core::kOk);
  EXPECT_NE(device->SetPixelShaderConstantF(224, four, 1), core::kOk);
  auto texture = MakeTexture<std::uint32_t>(2, 1, Format::A8R8G8B8, [](auto, auto) { return 0xFFFFFFFFu; });
  // Stage 15 is the last one accepted; the same texture on 16 is refused, so the number alone
  // decides.
  EXPECT_EQ(device->SetTexture(15, texture.Get()), core::kOk);
  EXPECT_NE(device->SetTexture(16, texture.Get()), core::kOk);
}

// --- bytecode the translator refuses

// Flow control it cannot translate, from assembly the assembler accepts.
TEST(ShaderTranslateTest, RefusesFlowControlItCannotTranslate) {
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"if without endif", "vs_2_0\nif b0\nmov oPos, c0\n"},
      {"endif without if", "vs_2_0\nmov oPos, c0\nendif\n"},
      {"else twice", "vs_2_0\nif b0\nelse\nelse\nendif\n"},
      {"call of a missing label", "vs_2_0\ncall l3\nmov oPos, c0\n"},
      {"recursion", "vs_2_0\ncall l0\nret\nlabel l0\ncall l1\nret\nlabel l1\ncall l0\nret\n"},
      {"five nested loops", "vs_2_0\nrep i0\nrep i0\nrep i0\nrep i0\nrep i0\nendrep\nendrep\nendrep\nendrep\nendrep\n"},
      {"flow control in vs_1_1", "vs_1_1\nrep i0\nendrep\nmov oPos, c0\n"},
      {"flow control in ps_2_0", "ps_2_0\nrep i0\nmov oC0, c0\nendrep\n"},
      {"a subroutine in ps_3_0", "ps_3_0\nmov oC0, c0\ncall l0\nret\nlabel l0\nmov oC0, c1\nret\n"},
      {"an output of a usage the device has no place for", "vs_3_0\ndcl_normal o1\nmov o1, c0\n"},
      {"vPos", "ps_3_0\ndcl vPos.xy\nmov oC0, vPos.xyxy\n"},
      {"texldl", "ps_3_0\ndcl_texcoord v0\ndcl_2d s0\ntexldl r0, v0, s0\nmov oC0, r0\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> code;
    std::string why;
    // The assembler has to accept the text first; otherwise the case would not show that the
    // translator is the one refusing it.
    ASSERT_TRUE(AssembleShader(c.text, &code, &why)) << c.what << ": " << why;
    TranslatedShader out;
    EXPECT_FALSE(TranslateShader(code, &out, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

// Writes each word low byte first whatever the machine: 0xFFFF0200 becomes 00 02 FF FF, the same
// bytes that start the hand-written seven-byte case below.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint32_t> tokens) {
  std::vector<std::uint8_t> b;
  for (std::uint32_t t : tokens)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t >> (8 * i)));
  return b;
}

constexpr std::uint32_t kPs20 = 0xFFFF0200, kVs11 = 0xFFFE0101, kEndToken = 0x0000FFFF;
// The operand count sits in the top byte, here 2. The vs_1_1 cases write mov as 0x00000001,
// without a count, and the mismatch case claims 3 while giving two operands.
constexpr std::uint32_t kMov2 = 0x02000001;        // mov, two operand tokens
constexpr std::uint32_t kOutC0 = 0x800F0800;       // oC0, all components
// The register number is in the low bits, so cases reach other registers by or-ing: kConst0 | 40
// is c40 and kTemp0 | 12 is r12.
constexpr std::uint32_t kConst0 = 0xA0E40000;      // c0, no swizzle
constexpr std::uint32_t kTemp0 = 0x80E40000;       // r0 as a source
constexpr std::uint32_t kVs20 = 0xFFFE0200;
constexpr std::uint32_t kIfB0 = 0x01000028;        // if, one operand token
constexpr std::uint32_t kBool0 = 0xE0E40800;       // b0

TEST(ShaderTranslateTest, RefusesBytecodeOutsideWhatItSupports) {
  struct Case {
    const char* what;
    // Held as bytes and not as words, because one case is seven bytes long, which no list of words
    // can express.
    std::vector<std::uint8_t> code;
  } cases[] = {
      {"no end token", Bytes({kPs20, kMov2, kOutC0, kConst0})},
      {"cut inside an instruction", Bytes({kPs20, kMov2, kOutC0})},
      {"a length that is no whole token", {0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
      {"empty", {}},
      {"unknown opcode", Bytes({kPs20, 0x02000063, kOutC0, kConst0, kEndToken})},
      {"constant out of range", Bytes({kPs20, kMov2, kOutC0, kConst0 | 40, kEndToken})},
      {"temporary out of range", Bytes({kPs20, kMov2, kOutC0, kTemp0 | 12, kEndToken})},
      {"second colour output", Bytes({kPs20, kMov2, kOutC0 | 1, kConst0, kEndToken})},
      {"length that does not match", Bytes({kPs20, 0x03000001, kOutC0, kConst0, kEndToken})},
      {"comment past the end", Bytes({kPs20, 0x0100FFFE, kEndToken})},
      {"shader model 4", Bytes({0xFFFF0400, kMov2, kOutC0, kConst0, kEndToken})},
      {"no version", Bytes({0x12345678, kEndToken})},
      {"texld from an undeclared sampler", Bytes({kPs20, 0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800, kEndToken})},
      {"vertex input out of range", Bytes({kVs11, 0x00000001, 0xC00F0000, 0x90E40000 | 16, kEndToken})},
      {"pixel register in a vertex shader", Bytes({kVs11, 0x00000001, kOutC0, kConst0, kEndToken})},
      {"label inside a branch", Bytes({kVs20, kIfB0, kBool0, 0x0100001E, 0xA0E41000, 0x0000001C, 0x0000002B, kEndToken})},
      {"endrep closing an if", Bytes({kVs20, kIfB0, kBool0, 0x00000027, kEndToken})},
      {"if on a float constant", Bytes({kVs20, kIfB0, kConst0, 0x0000002B, kEndToken})},
      {"if in ps_2_0", Bytes({kPs20, kIfB0, kBool0, 0x0000002B, kEndToken})},
  };
  for (const auto& c : cases) {
    TranslatedShader out;
    // A new string per case, so a reason left by an earlier refusal cannot satisfy the check
    // below.
    std::string why;
    EXPECT_FALSE(TranslateShader(c.code, &out, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // The same tokens, whole, translate.
  TranslatedShader out;
  std::string why;
  // This is the control for the table: the version, mov, operands and end token are good as they
  // stand, so the refusals come from what each case changes.
  EXPECT_TRUE(TranslateShader(Bytes({kPs20, kMov2, kOutC0, kConst0, kEndToken}), &out, &why)) << why;
  EXPECT_TRUE(out.pixel);
}

}  // namespace
}  // namespace gfx::gl::test
