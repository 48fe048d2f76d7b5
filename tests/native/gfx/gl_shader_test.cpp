// Shaders on the OpenGL device: assembly to bytecode to GLSL, drawn on the
// headless back buffer and probed. Each case's expected colour is what the
// instruction computes by Direct3D's rules.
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

struct TexVertex {
  float x, y, z, u, v;
};
struct ClipVertex {
  float x, y, z;
};

class GlShaderTest : public GlFlatTest {
 protected:
  // Draws clip-space positions over the whole target through the vertex
  // shader, stage 0 showing its diffuse colour, and expects `want` in the
  // middle and in a corner.
  void ExpectVertexShaderColour(const std::string& code, gfx::test::ShaderCase::Want want) {
    if (!decl_) {
      const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}};
      ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl_), core::kOk);
      const ClipVertex v[4] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
      quad_ = Buffer(v, 4);
    }
    Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    Ref<VertexShader> vs;
    ASSERT_EQ(device->CreateVertexShader(code, &vs), core::kOk) << code;
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetVertexDeclaration(decl_.Get());
    device->SetVertexShader(vs.Get());
    device->SetStreamSource(0, quad_.Get(), 0, sizeof(ClipVertex));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    device->SetVertexShader(nullptr);
    ExpectPixel(32, 32, {want.r, want.g, want.b, -1}, 2, code);
    ExpectPixel(0, 63, {want.r, want.g, want.b, -1}, 2, code + " (corner)");
  }

 private:
  Ref<VertexDeclaration> decl_;
  Ref<VertexBuffer> quad_;
};

TEST_F(GlShaderTest, PixelShaderInstructionsAndModifiers) {
  auto picture = MakeTexture<std::uint32_t>(4, 4, Format::A8R8G8B8, [](auto, auto) { return gfx::test::kShaderTexel; });
  device->SetTexture(0, picture.Get());
  ASSERT_EQ(device->SetPixelShaderConstantF(0, gfx::test::kShaderConstants, 4), core::kOk);
  for (const auto& c : gfx::test::kPixelShaderCases) {
    Ref<PixelShader> ps;
    ASSERT_EQ(device->CreatePixelShader(c.code, &ps), core::kOk) << c.code;
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetPixelShader(ps.Get());
    DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, gfx::test::kShaderDiffuse);
    device->SetPixelShader(nullptr);
    ExpectPixel(32, 32, {c.want.r, c.want.g, c.want.b, -1}, 2, c.code);
  }
}

TEST_F(GlShaderTest, VertexShaderInstructionsWithTheFixedFunctionPixelStages) {
  device->SetVertexShaderConstantF(0, gfx::test::kVertexConstants[0], 3);
  device->SetVertexShaderConstantF(10, gfx::test::kVertexConstants[1], 3);
  for (const auto& c : gfx::test::kVertexShaderCases) ExpectVertexShaderColour(c.code, c.want);
}

TEST_F(GlShaderTest, VertexShaderStaticFlowControl) {
  device->SetVertexShaderConstantF(0, gfx::test::kVertexConstants[0], 3);
  device->SetVertexShaderConstantF(10, gfx::test::kVertexConstants[1], 3);
  ASSERT_EQ(device->SetVertexShaderConstantI(0, gfx::test::kFlowInts, 2), core::kOk);
  ASSERT_EQ(device->SetVertexShaderConstantB(0, gfx::test::kFlowBools, 2), core::kOk);
  for (const auto& c : gfx::test::kFlowVertexShaderCases)
    ExpectVertexShaderColour(std::string(gfx::test::kFlowPrologue) + c.code, c.want);
  // Registers past the sixteen of each kind are refused.
  EXPECT_NE(device->SetVertexShaderConstantI(15, gfx::test::kFlowInts, 2), core::kOk);
  EXPECT_NE(device->SetPixelShaderConstantB(16, gfx::test::kFlowBools, 1), core::kOk);
  EXPECT_NE(device->SetVertexShaderConstantB(0, nullptr, 1), core::kOk);
}

TEST_F(GlShaderTest, VertexShaderOutputsFeedTheFixedFunctionStages) {
  Ref<VertexShader> vs;
  ASSERT_EQ(device->CreateVertexShader("vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\n"
                                       "mov oT0, v1\nmov oD0, c0\n",
                                       &vs),
            core::kOk);
  const float half_grey[] = {0.5f, 0.5f, 0.5f, 1.0f};
  device->SetVertexShaderConstantF(0, half_grey, 1);
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
                                    {0, 12, DeclType::Float2, 0, DeclUsage::TexCoord, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  // Clip space, with u from 0 on the left to 1 on the right.
  const TexVertex v[4] = {{-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {1, -1, 0.5f, 1, 1}, {1, 1, 0.5f, 1, 0}};
  auto vb = Buffer(v, 4);
  // Red, green over blue, white: the picture's first row at the top.
  static constexpr std::uint32_t kTexels[2][2] = {{0xFFFF0000u, 0xFF00FF00u}, {0xFF0000FFu, 0xFFFFFFFFu}};
  auto picture = MakeTexture<std::uint32_t>(2, 2, Format::A8R8G8B8,
                                            [](std::uint32_t x, std::uint32_t y) { return kTexels[y][x]; });
  device->SetTexture(0, picture.Get());
  Stage(0, TextureStageState::ColorOp, TextureOp::Modulate);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Texture);
  Stage(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  device->SetVertexDeclaration(decl.Get());
  device->SetVertexShader(vs.Get());
  device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertex));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  device->SetVertexShader(nullptr);
  ExpectPixel(8, 8, {128, 0, 0, -1}, 2, "top left texel times the shader's colour");
  ExpectPixel(56, 8, {0, 128, 0, -1}, 2, "top right");
  ExpectPixel(8, 56, {0, 0, 128, -1}, 2, "bottom left");
  ExpectPixel(56, 56, {128, 128, 128, -1}, 2, "bottom right");
}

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
  for (const auto& c : cases) {
    State(RenderState::AlphaFunc, c.func);
    State(RenderState::AlphaRef, c.ref);
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetPixelShader(ps.Get());
    DrawTexturedRect(0, 0, kSize, kSize, 0xFFFFFFFF);
    device->SetPixelShader(nullptr);
    const int v = c.drawn ? 255 : 0;
    ExpectPixel(32, 32, {v, v, v, -1}, 1,
                "func " + std::to_string(static_cast<int>(c.func)) + " ref " + std::to_string(c.ref));
  }
}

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
  std::memcpy(code.data(), tokens, sizeof tokens);
  auto* host = dynamic_cast<EffectHost*>(device.Get());
  ASSERT_TRUE(host);
  Ref<VertexShader> vs;
  ASSERT_EQ(host->CreateVertexShaderFromCode(code, &vs), core::kOk);
  const float c2[] = {2.0f, 0, 0, 0};
  device->SetVertexShaderConstantF(2, c2, 1);
  const float c10[] = {0.75f, 0.5f, 0.25f, 1.0f};
  device->SetVertexShaderConstantF(10, c10, 1);
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  const ClipVertex v[4] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
  auto vb = Buffer(v, 4);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  device->SetVertexDeclaration(decl.Get());
  device->SetVertexShader(vs.Get());
  device->SetStreamSource(0, vb.Get(), 0, sizeof(ClipVertex));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  device->SetVertexShader(nullptr);
  ExpectPixel(32, 32, {191, 128, 64, -1}, 2, "c[2 + 8]");
}

// The flame layer's pair of shaders, as the Direct3D device draws them in
// the Wine drawing tests, with the same expectations.
TEST_F(GlShaderTest, VertexAndPixelShadersFromAssemblyWithConstants) {
  const char* vs_text = gfx::test::kFlameVertexShader;
  const char* ps_text = gfx::test::kFlamePixelShader;
  Ref<VertexShader> vs;
  Ref<PixelShader> ps;
  ASSERT_EQ(device->CreateVertexShader(vs_text, &vs), core::kOk);
  ASSERT_EQ(device->CreatePixelShader(ps_text, &ps), core::kOk);
  Ref<PixelShader> broken;
  EXPECT_NE(device->CreatePixelShader("ps_1_4\nnot an instruction\n", &broken), core::kOk);
  EXPECT_FALSE(broken);
  Ref<VertexShader> wrong_kind;
  EXPECT_NE(device->CreateVertexShader(ps_text, &wrong_kind), core::kOk);
  EXPECT_FALSE(wrong_kind);

  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
                                    {0, 12, DeclType::Float2, 0, DeclUsage::TexCoord, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);

  auto picture = MakeTexture<std::uint32_t>(4, 4, Format::A8R8G8B8,
                                            [](std::uint32_t x, auto) { return x < 2 ? 0xFF000000u : 0xFFFF0000u; });
  auto noise = MakeTexture<std::uint32_t>(4, 4, Format::A8R8G8B8, [](auto, auto) { return 0xFF804000u; });
  const core::Matrix wvp = core::LookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0}) *
                           core::OrthoOffCenterLH(0, kSize, kSize, 0, -5000, 5000);
  const core::Matrix t = core::Transpose(wvp);
  device->SetVertexShaderConstantF(4, &t.m[0][0], 4);
  const float vs_consts[] = {0.5f, 0.5f, 0, 0};
  device->SetVertexShaderConstantF(11, vs_consts, 1);
  const float tiling[] = {0, 0, 0, 0};
  device->SetVertexShaderConstantF(14, tiling, 1);
  const float ps_consts[] = {1, 1, 0, 0,   0.25f, 0, 0, 0,   0.5f, 1, 1, 1};
  device->SetPixelShaderConstantF(1, ps_consts, 3);

  const TexVertex v[4] = {{0, kSize, 0, 0, 1}, {0, 0, 0, 0, 0}, {kSize, kSize, 0, 1, 1}, {kSize, 0, 0, 1, 0}};
  auto vb = Buffer(v, 4);
  device->Clear(ClearFlags::Target, 0xFF0000FF, 1.0f, 0);
  device->SetTexture(0, picture.Get());
  device->SetTexture(1, noise.Get());
  device->SetVertexDeclaration(decl.Get());
  device->SetVertexShader(vs.Get());
  device->SetPixelShader(ps.Get());
  device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertex));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  device->SetPixelShader(nullptr);
  device->SetVertexShader(nullptr);
  ExpectPixel(10, 10, {128, 0, 0, -1}, 4, "red read through the noise, halved by c3");
  ExpectPixel(54, 54, {128, 0, 0, -1}, 4, "same everywhere");

  const float half_no_offset[] = {0.5f, 0.5f, 0, 0,   0, 0, 0, 0};
  device->SetPixelShaderConstantF(1, half_no_offset, 2);
  device->SetVertexShader(vs.Get());
  device->SetPixelShader(ps.Get());
  device->Clear(ClearFlags::Target, 0xFF0000FF, 1.0f, 0);
  device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
  device->SetPixelShader(nullptr);
  device->SetVertexShader(nullptr);
  ExpectPixel(32, 32, {0, 0, 0, -1}, 4, "u = 0.25 lands on black");

  // Constant registers beyond the device's are refused.
  EXPECT_NE(device->SetVertexShaderConstantF(255, vs_consts, 2), core::kOk);
  EXPECT_NE(device->SetPixelShaderConstantF(224, vs_consts, 1), core::kOk);
}

TEST_F(GlShaderTest, TextureBumpInstructionOffsetsTheNextRead) {
  static constexpr std::uint32_t kColumns[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  auto colours = MakeTexture<std::uint32_t>(4, 1, Format::A8R8G8B8, [](std::uint32_t x, auto) { return kColumns[x]; });
  auto bump = MakeTexture<std::uint16_t>(4, 4, Format::V8U8, [](auto, auto) { return std::uint16_t(0x0040); });
  device->SetTexture(0, bump.Get());
  device->SetTexture(1, colours.Get());
  Ref<PixelShader> ps;
  ASSERT_EQ(device->CreatePixelShader("ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1\n", &ps), core::kOk);
  Stage(1, TextureStageState::TexCoordIndex, 0);
  struct Case {
    float m00;
    int x;
    Rgba want;
  } cases[] = {
      {0.0f, 8, {255, 0, 0, -1}},
      {0.5f, 8, {0, 255, 0, -1}},
      {0.5f, 40, {255, 255, 255, -1}},
  };
  for (const auto& c : cases) {
    float m = c.m00;
    std::uint32_t bits;
    std::memcpy(&bits, &m, 4);
    Stage(1, TextureStageState::BumpEnvMat00, bits);
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetPixelShader(ps.Get());
    DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFFFFFF);
    device->SetPixelShader(nullptr);
    ExpectPixel(c.x, 32, c.want, 2, "bump scale " + std::to_string(c.m00));
  }
}

// Flat shading holds whichever side a shader takes (shader_cases.h).
TEST_F(GlShaderTest, ShadeModeReachesTheColoursShadersPassOn) {
  struct ColourClipVertex {
    float x, y, z;
    std::uint32_t colour;
  };
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
                                    {0, 12, DeclType::Color, 0, DeclUsage::Color, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  const auto& c = gfx::test::kShadeCorners;
  const ColourClipVertex clip[4] = {{-1, -1, 0.5f, c[0]}, {-1, 1, 0.5f, c[1]}, {1, -1, 0.5f, c[2]}, {1, 1, 0.5f, c[3]}};
  const ColorVertexRhw screen[4] = {{0, kSize, 0, 1, c[0]}, {0, 0, 0, 1, c[1]}, {kSize, kSize, 0, 1, c[2]}, {kSize, 0, 0, 1, c[3]}};
  auto clip_vb = Buffer(clip, 4);
  auto screen_vb = Buffer(screen, 4);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  for (const auto& sc : gfx::test::kShadeCases) {
    Ref<VertexShader> vs;
    Ref<PixelShader> ps;
    if (sc.vertex_shader) {
      ASSERT_EQ(device->CreateVertexShader(sc.vertex_shader, &vs), core::kOk) << sc.vertex_shader;
    }
    if (sc.pixel_shader) {
      ASSERT_EQ(device->CreatePixelShader(sc.pixel_shader, &ps), core::kOk) << sc.pixel_shader;
    }
    const std::string what = std::string(sc.vertex_shader ? sc.vertex_shader : "fixed-function vertices") + " / " +
                             (sc.pixel_shader ? sc.pixel_shader : "fixed-function pixels");
    for (const bool flat : {true, false}) {
      State(RenderState::ShadeMode, flat ? Shade::Flat : Shade::Gouraud);
      device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
      device->SetVertexShader(vs.Get());
      device->SetPixelShader(ps.Get());
      if (vs) {
        device->SetVertexDeclaration(decl.Get());
        device->SetStreamSource(0, clip_vb.Get(), 0, sizeof(ColourClipVertex));
      } else {
        device->SetFVF(kColorFvf);
        device->SetStreamSource(0, screen_vb.Get(), 0, sizeof(ColorVertexRhw));
      }
      ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk) << what;
      device->SetVertexShader(nullptr);
      device->SetPixelShader(nullptr);
      for (const auto& p : gfx::test::kShadeProbes)
        if (p.flat == flat) ExpectPixel(p.x, p.y, {p.want.r, p.want.g, p.want.b, -1}, 3, (flat ? "flat " : "smooth ") + what);
    }
  }
}

// A pixel shader reads samplers 9 and 15 with their own states
// (shader_cases.h).
TEST_F(GlShaderTest, PixelShaderSamplersPastTheTextureStages) {
  Ref<Texture> textures[2];
  for (int i = 0; i < 2; ++i)
    textures[i] = MakeTexture<std::uint32_t>(2, 1, Format::A8R8G8B8,
                                             [i](std::uint32_t x, auto) { return gfx::test::kHighSamplerTexels[i][x]; });
  ASSERT_EQ(device->SetTexture(9, textures[0].Get()), core::kOk);
  ASSERT_EQ(device->SetTexture(15, textures[1].Get()), core::kOk);
  EXPECT_NE(device->SetTexture(16, textures[1].Get()), core::kOk);
  ASSERT_EQ(device->SetSamplerState(9, SamplerState::AddressU, static_cast<std::uint32_t>(TextureAddress::Clamp)),
            core::kOk);
  Ref<PixelShader> ps;
  ASSERT_EQ(device->CreatePixelShader(gfx::test::kHighSamplerShader, &ps), core::kOk);
  const TexVertexRhw v[4] = {{0, kSize, 0, 1, 0xFFFFFFFF, 0, 1},
                             {0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                             {kSize, kSize, 0, 1, 0xFFFFFFFF, 2, 1},
                             {kSize, 0, 0, 1, 0xFFFFFFFF, 2, 0}};
  auto vb = Buffer(v, 4);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  device->SetPixelShader(ps.Get());
  device->SetFVF(kTexFvf);
  device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertexRhw));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  device->SetPixelShader(nullptr);
  for (const auto& p : gfx::test::kHighSamplerProbes)
    ExpectPixel(p.x, 32, {p.want.r, p.want.g, p.want.b, -1}, 2, "samplers 9 and 15");
}

// Fog after the shaders and the fixed-function stages: oFog, the vertex
// fog, or the pixel's depth in the table mode (shader_cases.h).
TEST_F(GlShaderTest, FogAfterTheShaders) {
  using gfx::test::FogVertices;
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  const ClipVertex clip[4] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
  const std::uint32_t red = gfx::test::kFogDiffuse;
  const ColorVertexRhw screen[4] = {{0, kSize, 0.5f, 1, red}, {0, 0, 0.5f, 1, red}, {kSize, kSize, 0.5f, 1, red}, {kSize, 0, 0.5f, 1, red}};
  struct ColourClipVertex {
    float x, y, z;
    std::uint32_t colour;
  };
  const ColourClipVertex coloured[4] = {{-1, -1, 0.5f, red}, {-1, 1, 0.5f, red}, {1, -1, 0.5f, red}, {1, 1, 0.5f, red}};
  auto clip_vb = Buffer(clip, 4);
  auto screen_vb = Buffer(screen, 4);
  auto coloured_vb = Buffer(coloured, 4);
  Ref<VertexShader> vs;
  ASSERT_EQ(device->CreateVertexShader(gfx::test::kFogVertexShader, &vs), core::kOk);
  device->SetVertexShaderConstantF(0, gfx::test::kFogVertexConstants, 2);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  State(RenderState::FogColor, gfx::test::kFogColour);
  for (const auto& c : gfx::test::kFogCases) {
    Ref<PixelShader> ps;
    if (c.pixel_shader) {
      ASSERT_EQ(device->CreatePixelShader(c.pixel_shader, &ps), core::kOk) << c.what;
    }
    State(RenderState::FogEnable, c.enabled ? kTrue : kFalse);
    State(RenderState::FogTableMode, c.table_mode);
    State(RenderState::FogVertexMode, c.vertex_mode);
    State(RenderState::FogStart, std::bit_cast<std::uint32_t>(c.start));
    State(RenderState::FogEnd, std::bit_cast<std::uint32_t>(c.end));
    State(RenderState::FogDensity, std::bit_cast<std::uint32_t>(c.density));
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetPixelShader(ps.Get());
    switch (c.vertices) {
      case FogVertices::kShader:
        device->SetVertexShader(vs.Get());
        device->SetVertexDeclaration(decl.Get());
        device->SetStreamSource(0, clip_vb.Get(), 0, sizeof(ClipVertex));
        break;
      case FogVertices::kPretransformed:
        device->SetFVF(kColorFvf);
        device->SetStreamSource(0, screen_vb.Get(), 0, sizeof(ColorVertexRhw));
        break;
      case FogVertices::kTransformed:
        device->SetFVF(Fvf::XYZ | Fvf::Diffuse);
        device->SetStreamSource(0, coloured_vb.Get(), 0, sizeof(ColourClipVertex));
        break;
    }
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk) << c.what;
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    ExpectPixel(32, 32, {c.want.r, c.want.g, c.want.b, -1}, 3, c.what);
  }
}

TEST_F(GlShaderTest, ShaderModel3Pairs) {
  device->SetVertexShaderConstantF(0, gfx::test::kVertexConstants[0], 3);
  ASSERT_EQ(device->SetPixelShaderConstantF(100, gfx::test::kModel3PixelConstant, 1), core::kOk);
  ASSERT_EQ(device->SetPixelShaderConstantI(0, gfx::test::kFlowInts, 2), core::kOk);
  ASSERT_EQ(device->SetPixelShaderConstantB(0, gfx::test::kFlowBools, 2), core::kOk);
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  const ClipVertex v[4] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
  auto vb = Buffer(v, 4);
  for (const auto& c : gfx::test::kModel3Cases) {
    Ref<VertexShader> vs;
    Ref<PixelShader> ps;
    ASSERT_EQ(device->CreateVertexShader(c.vertex_shader, &vs), core::kOk) << c.vertex_shader;
    ASSERT_EQ(device->CreatePixelShader(c.pixel_shader, &ps), core::kOk) << c.pixel_shader;
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetVertexShader(vs.Get());
    device->SetPixelShader(ps.Get());
    device->SetVertexDeclaration(decl.Get());
    device->SetStreamSource(0, vb.Get(), 0, sizeof(ClipVertex));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    ExpectPixel(32, 32, {c.want.r, c.want.g, c.want.b, -1}, 2, c.pixel_shader);
  }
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
    ASSERT_TRUE(AssembleShader(c.text, &code, &why)) << c.what << ": " << why;
    TranslatedShader out;
    EXPECT_FALSE(TranslateShader(code, &out, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint32_t> tokens) {
  std::vector<std::uint8_t> b;
  for (std::uint32_t t : tokens)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t >> (8 * i)));
  return b;
}

constexpr std::uint32_t kPs20 = 0xFFFF0200, kVs11 = 0xFFFE0101, kEndToken = 0x0000FFFF;
constexpr std::uint32_t kMov2 = 0x02000001;        // mov, two operand tokens
constexpr std::uint32_t kOutC0 = 0x800F0800;       // oC0, all components
constexpr std::uint32_t kConst0 = 0xA0E40000;      // c0, no swizzle
constexpr std::uint32_t kTemp0 = 0x80E40000;       // r0 as a source
constexpr std::uint32_t kVs20 = 0xFFFE0200;
constexpr std::uint32_t kIfB0 = 0x01000028;        // if, one operand token
constexpr std::uint32_t kBool0 = 0xE0E40800;       // b0

TEST(ShaderTranslateTest, RefusesBytecodeOutsideWhatItSupports) {
  struct Case {
    const char* what;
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
    std::string why;
    EXPECT_FALSE(TranslateShader(c.code, &out, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // The same tokens, whole, translate.
  TranslatedShader out;
  std::string why;
  EXPECT_TRUE(TranslateShader(Bytes({kPs20, kMov2, kOutC0, kConst0, kEndToken}), &out, &why)) << why;
  EXPECT_TRUE(out.pixel);
}

}  // namespace
}  // namespace gfx::gl::test
