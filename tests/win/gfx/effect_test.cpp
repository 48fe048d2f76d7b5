// Effects made by fxbuild load into D3DX9, take their parameters by name
// and draw what their shaders compute.
#include <cstdio>
#include <string>
#include <vector>

#include "../../common/shader_cases.h"
#include "d3d9_fixture.h"

namespace gfx::test {
namespace {

std::vector<std::uint8_t> ReadFile(const char* path) {
  std::vector<std::uint8_t> data;
  if (FILE* f = std::fopen(path, "rb")) {
    std::uint8_t buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
  }
  return data;
}

using EffectTest = D3D9Test;

TEST_F(EffectTest, FxbuildEffectIsParameterisedByNameAndDrawn) {
  const auto data = ReadFile(GFX_TEST_EFFECT);
  ASSERT_GT(data.size(), 8u) << GFX_TEST_EFFECT;
  Ref<Effect> fx;
  ASSERT_EQ(device->CreateEffect(data.data(), data.size(), &fx), core::kOk);

  auto picture = MakeTexture(4, 4, [](auto, auto) { return 0xFF804020u; });
  const float scale[2] = {0.5f, 0.25f};
  ASSERT_EQ(fx->SetFloatArray("Scale", scale), core::kOk);
  ASSERT_EQ(fx->SetTexture("Background", picture.Get()), core::kOk);
  // Names the effect does not declare are skipped.
  EXPECT_EQ(fx->SetFloat("NotDeclared", 1.0f), core::kOk);
  EXPECT_EQ(fx->SetTexture("Mask", picture.Get()), core::kOk);
  EXPECT_EQ(fx->SetMatrix("NoMatrix", core::Identity()), core::kOk);
  EXPECT_NE(fx->SetTechnique("NoSuchTechnique"), core::kOk);

  TexVertexRhw v[4] = {{0, kSize, 0, 1, 0xFFFFFFFF, 0, 1},
                       {0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                       {kSize, kSize, 0, 1, 0xFFFFFFFF, 1, 1},
                       {kSize, 0, 0, 1, 0xFFFFFFFF, 1, 0}};
  auto vb = Quad(v, sizeof v[0], Fvf::XYZRHW | Fvf::Diffuse | Fvf::Tex1);
  struct Case {
    const char* technique;
    Rgb want;
  } cases[] = {
      {"Main", {128, 96, 80}},      // picture * 0.5 + 0.25
      {"MainFX", {127, 191, 223}},  // 1 - picture
      {"Plain", {128, 64, 32}},     // the picture through the fixed-function stages
  };
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(fx->SetTechnique(c.technique), core::kOk) << c.technique;
    std::uint32_t passes = 0;
    ASSERT_EQ(fx->Begin(&passes, 0), core::kOk) << c.technique;
    EXPECT_EQ(passes, 1u);
    for (std::uint32_t p = 0; p < passes; ++p) {
      ASSERT_EQ(fx->BeginPass(p), core::kOk);
      device->SetVertexShader(nullptr);
      device->SetFVF(Fvf::XYZRHW | Fvf::Diffuse | Fvf::Tex1);
      device->SetStreamSource(0, vb.Get(), 0, sizeof v[0]);
      EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
      fx->EndPass();
    }
    fx->End();
    ExpectPixel(32, 32, c.want, 3, c.technique);
  }

  // A parameter change shows in the next draw.
  const float other[2] = {1.0f, 0.0f};
  fx->SetFloatArray("Scale", other);
  fx->SetTechnique("Main");
  std::uint32_t passes = 0;
  fx->Begin(&passes, 0);
  fx->BeginPass(0);
  device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
  fx->EndPass();
  fx->End();
  ExpectPixel(32, 32, {128, 64, 32}, 3, "Scale = (1, 0)");

  EXPECT_EQ(fx->OnLostDevice(), core::kOk);
  // Wine's D3DX9 answers "not implemented" here (its effects hold nothing
  // that a reset loses); Windows answers success.
  const HResult reset = fx->OnResetDevice();
  EXPECT_TRUE(reset == core::kOk || reset == 0x80004001u) << std::hex << reset;
  fx->SetTexture("Background", nullptr);
  device->SetTexture(0, nullptr);
  device->SetPixelShader(nullptr);
}

// End puts back the states the passes set (here the pixel shader), as the
// OpenGL device's effects do.
TEST_F(EffectTest, EndPutsBackWhatThePassesSet) {
  const auto data = ReadFile(GFX_TEST_EFFECT);
  Ref<Effect> fx;
  ASSERT_EQ(device->CreateEffect(data.data(), data.size(), &fx), core::kOk);
  auto picture = MakeTexture(4, 4, [](auto, auto) { return 0xFF804020u; });
  fx->SetTexture("Background", picture.Get());
  const float scale[2] = {0.5f, 0.25f};
  fx->SetFloatArray("Scale", scale);
  fx->SetTechnique("Main");
  TexVertexRhw v[4] = {{0, kSize, 0, 1, 0xFFFFFFFF, 0, 1},
                       {0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                       {kSize, kSize, 0, 1, 0xFFFFFFFF, 1, 1},
                       {kSize, 0, 0, 1, 0xFFFFFFFF, 1, 0}};
  auto vb = Quad(v, sizeof v[0], Fvf::XYZRHW | Fvf::Diffuse | Fvf::Tex1);
  device->SetFVF(Fvf::XYZRHW | Fvf::Diffuse | Fvf::Tex1);
  device->SetStreamSource(0, vb.Get(), 0, sizeof v[0]);
  struct Case {
    std::uint32_t flags;
    Rgb want;  // of a plain draw after End
  } cases[] = {
      {0, {128, 64, 32}},  // no pixel shader again: the picture
      // D3DXFX_DONOTSAVESTATE should leave the pass's shader set; Wine's
      // D3DX takes it away all the same, so that case is the OpenGL
      // device's test only.
  };
  for (const auto& c : cases) {
    device->SetPixelShader(nullptr);
    device->SetTexture(0, picture.Get());
    std::uint32_t passes = 0;
    ASSERT_EQ(fx->Begin(&passes, c.flags), core::kOk);
    ASSERT_EQ(fx->BeginPass(0), core::kOk);
    device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    fx->EndPass();
    fx->End();
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    ExpectPixel(32, 32, c.want, 3, "flags " + std::to_string(c.flags));
  }
  fx->SetTexture("Background", nullptr);
  device->SetTexture(0, nullptr);
  device->SetPixelShader(nullptr);
}

// The heat distortion over the flame layer, drawn as the layer draws it;
// the OpenGL device's test has the same cases.
TEST_F(EffectTest, HeatDistortionShiftsWhereTheSceneIsRead) {
  const auto data = ReadFile(GFX_TEST_HEAT_EFFECT);
  ASSERT_GT(data.size(), 8u) << GFX_TEST_HEAT_EFFECT;
  Ref<Effect> fx;
  ASSERT_EQ(device->CreateEffect(data.data(), data.size(), &fx), core::kOk);
  auto scene = MakeTexture(4, 1, [](std::uint32_t x, auto) { return kHeatColumns[x]; });
  auto bump = MakeTexture(4, 4, [](auto, auto) { return kHeatBump; });
  fx->SetTexture("SceneTex", scene.Get());
  fx->SetTexture("Bumpmap", bump.Get());
  ASSERT_EQ(fx->SetTechnique("BumpmapDistortLow2"), core::kOk);
  SetPixelCamera();
  const TexVertex v[4] = {{0, kSize, 0, 0, 1}, {0, 0, 0, 0, 0}, {kSize, kSize, 0, 1, 1}, {kSize, 0, 0, 1, 0}};
  auto vb = Quad(v, sizeof v[0], Fvf::XYZ | Fvf::Tex1);
  for (const auto& c : kHeatCases) {
    fx->SetFloat("stenght", c.strength);
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    std::uint32_t passes = 0;
    ASSERT_EQ(fx->Begin(&passes, 0), core::kOk);
    for (std::uint32_t p = 0; p < passes; ++p) {
      ASSERT_EQ(fx->BeginPass(p), core::kOk);
      device->SetVertexShader(nullptr);
      device->SetFVF(Fvf::XYZ | Fvf::Tex1);
      device->SetStreamSource(0, vb.Get(), 0, sizeof v[0]);
      ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
      fx->EndPass();
    }
    fx->End();
    ExpectPixel(c.x, 32, {c.want.r, c.want.g, c.want.b}, 12, "strength " + std::to_string(c.strength));
  }
  fx->SetTexture("SceneTex", nullptr);
  fx->SetTexture("Bumpmap", nullptr);
}

// A pass that sets transforms, a light and the material; End puts them
// back. The OpenGL device's test has the same cases.
TEST_F(EffectTest, PassStatesSetTransformsLightsAndMaterial) {
  const auto data = ReadFile(GFX_TEST_LIT_EFFECT);
  ASSERT_GT(data.size(), 8u) << GFX_TEST_LIT_EFFECT;
  Ref<Effect> fx;
  ASSERT_EQ(device->CreateEffect(data.data(), data.size(), &fx), core::kOk);
  ASSERT_EQ(fx->SetTechnique("Lit"), core::kOk);
  const std::uint32_t fvf = Fvf::XYZ | Fvf::Normal;
  auto vb = Quad(kLitQuad, sizeof kLitQuad[0], fvf);
  device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  device->SetFVF(fvf);
  device->SetStreamSource(0, vb.Get(), 0, sizeof kLitQuad[0]);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  std::uint32_t passes = 0;
  ASSERT_EQ(fx->Begin(&passes, 0), core::kOk);
  ASSERT_EQ(fx->BeginPass(0), core::kOk);
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  for (const auto& p : kLitProbes)
    if (p.in_pass) ExpectPixel(p.x, p.y, {p.want.r, p.want.g, p.want.b}, 3, "in the pass");
  fx->EndPass();
  fx->End();
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  for (const auto& p : kLitProbes)
    if (!p.in_pass) ExpectPixel(p.x, p.y, {p.want.r, p.want.g, p.want.b}, 3, "after End");
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
}

TEST_F(EffectTest, RefusesDataThatIsNoCompiledEffect) {
  const std::uint8_t junk[16] = {0x01, 0x09, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x7F};
  Ref<Effect> fx;
  EXPECT_NE(device->CreateEffect(junk, sizeof junk, &fx), core::kOk);
  EXPECT_FALSE(fx);
}

}  // namespace
}  // namespace gfx::test
