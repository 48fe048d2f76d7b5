// fxbuild: effect descriptions become compiled effect data that MojoShader's
// effect parser reads back as described, and that the device's effect-data
// check accepts; broken descriptions and broken data are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/bytes.h"
#include "effect_check.h"
#include "effect_description.h"
#include "effect_writer.h"
#include "gfx/effect_data.h"

namespace fxbuild {
namespace {

bool Build(const std::string& text, std::vector<std::uint8_t>* data, EffectDescription* desc, std::string* error) {
  return ParseDescription(text, desc, error) && BuildEffect(*desc, data, error);
}

const char kBrush[] = R"(
param float Scale[2] = 1 0.5
param texture Background
param texture Mask
sampler BackgroundSampler {
  Texture = Background
  AddressU = Clamp
  MinFilter = Linear
}
sampler MaskSampler {
  Texture = Mask
}
shader Ps {
  c0 = Scale
  s0 = BackgroundSampler
  s1 = MaskSampler
  code <<<
ps_2_0
dcl t0.xy
dcl_2d s0
dcl_2d s1
texld r0, t0, s0
texld r1, t0, s1
mad r0, r0, c0.x, c1.x
mul r0, r0, r1.a
mov oC0, r0
  >>>
}
technique Main {
  pass P0 {
    PixelShader = Ps
    AlphaBlendEnable = TRUE
    SrcBlend = SrcAlpha
    DestBlend = InvSrcAlpha
  }
}
technique MainFX {
  pass P0 {
    PixelShader = Ps
  }
}
)";

// Shaped like the flame: a vs_1_1 + ps_1_4 pair with a matrix and constants.
const char kFlame[] = R"(
param float4x4 WorldViewProj = 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
param float4 Phase = 0.25 0 0 0
param float4 Weights[3]
param texture Flame
param texture Noise
sampler FlameSampler {
  Texture = Flame
}
sampler NoiseSampler {
  Texture = Noise
  AddressU = Wrap
  AddressV = Wrap
}
shader Vs {
  c4 = WorldViewProj
  c24 = Phase
  code <<<
vs_1_1
dcl_position v0
dcl_texcoord0 v1
m4x4 oPos, v0, c4
mov oT0, v1
add oT1, v1, c24.x
  >>>
}
shader Ps {
  c1 = Weights
  s0 = FlameSampler
  s1 = NoiseSampler
  code <<<
ps_1_4
texld r1, t1
mad r1, r1, c1, c2
phase
texld r0, r1
mul r0, r0, c3
  >>>
}
technique Heat {
  pass P0 {
    VertexShader = Vs
    PixelShader = Ps
    CullMode = None
    ZEnable = FALSE
  }
  pass P1 {
    VertexShader = null
    PixelShader = null
    Texture[0] = Flame
    ColorOp[0] = Modulate
    ColorArg1[0] = Texture
    ColorArg2[0] = Diffuse | Complement
    BumpEnvMat00[0] = 0.2
    MinFilter[1] = Point
  }
}
)";

const char kShaderModel3[] = R"(
param float2 Offset = 0.5 -0.5
param int Count = 3
param bool Enabled = TRUE
param texture Picture
sampler PictureSampler {
  Texture = Picture
}
shader Vs {
  c0 = Offset
  code <<<
vs_3_0
dcl_position v0
dcl_texcoord0 v1
dcl_position o0
dcl_texcoord0 o1
add o0, v0, c0.xyyy
mov o1, v1
  >>>
}
shader Ps {
  s0 = PictureSampler
  code <<<
ps_3_0
dcl_texcoord0 v0.xy
dcl_2d s0
texld oC0, v0, s0
  >>>
}
technique Main {
  pass P0 {
    VertexShader = Vs
    PixelShader = Ps
  }
}
)";

TEST(Fxbuild, DescriptionsComeBackThroughMojoShader) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> params;
    std::vector<std::pair<std::string, std::vector<std::string>>> techniques;
    std::uint32_t shaders;
  } cases[] = {
      {"brush", kBrush, {"Scale", "Background", "Mask", "BackgroundSampler", "MaskSampler"},
       {{"Main", {"P0"}}, {"MainFX", {"P0"}}}, 2},
      {"flame", kFlame, {"WorldViewProj", "Phase", "Weights", "Flame", "Noise", "FlameSampler", "NoiseSampler"},
       {{"Heat", {"P0", "P1"}}}, 2},
      {"shader model 3", kShaderModel3, {"Offset", "Count", "Enabled", "Picture", "PictureSampler"},
       {{"Main", {"P0"}}}, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> data;
    EffectDescription desc;
    std::string error;
    ASSERT_TRUE(Build(c.text, &data, &desc, &error)) << c.what << ": " << error;
    ASSERT_GE(data.size(), 8u);
    EXPECT_EQ(std::memcmp(data.data(), "\x01\x09\xFF\xFE", 4), 0) << c.what;
    EXPECT_TRUE(CheckEffect(data, desc, &error)) << c.what << ": " << error;
    std::string why;
    EXPECT_TRUE(gfx::CheckEffectData(data.data(), data.size(), &why)) << c.what << ": " << why;

    ParsedEffect parsed;
    ASSERT_TRUE(ParseWithMojoShader(data, &parsed, &error)) << c.what << ": " << error;
    std::vector<std::string> names;
    for (const auto& p : parsed.params) names.push_back(p.name);
    EXPECT_EQ(names, c.params) << c.what;
    ASSERT_EQ(parsed.techniques.size(), c.techniques.size()) << c.what;
    for (std::size_t t = 0; t < c.techniques.size(); ++t) {
      EXPECT_EQ(parsed.techniques[t].name, c.techniques[t].first) << c.what;
      EXPECT_EQ(parsed.techniques[t].passes, c.techniques[t].second) << c.what;
    }
    EXPECT_EQ(parsed.shaders, c.shaders) << c.what;
  }
}

TEST(Fxbuild, ValuesTypesAndStatesAreKept) {
  std::vector<std::uint8_t> data;
  EffectDescription desc;
  std::string error;
  ASSERT_TRUE(Build(kFlame, &data, &desc, &error)) << error;
  ParsedEffect parsed;
  ASSERT_TRUE(ParseWithMojoShader(data, &parsed, &error)) << error;
  // MojoShader keeps four floats per row: the identity comes back as such
  // (column-major storage of a symmetric matrix), the vector as written.
  const auto& m = parsed.params[0];
  EXPECT_EQ(m.cls, 3u);  // column-major matrix
  EXPECT_EQ(m.rows, 4u);
  ASSERT_EQ(m.values.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.values[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  ASSERT_GE(parsed.params[1].values.size(), 1u);
  EXPECT_EQ(parsed.params[1].values[0], 0.25f);
  EXPECT_EQ(parsed.params[2].elements, 3u);
  EXPECT_EQ(parsed.params[6].sampler_states, 3u);  // Texture, AddressU, AddressV
  EXPECT_EQ(parsed.techniques[0].state_counts, (std::vector<std::uint32_t>{4, 8}));

  // The scalar array keeps one value per element.
  ASSERT_TRUE(Build(kBrush, &data, &desc, &error)) << error;
  ASSERT_TRUE(ParseWithMojoShader(data, &parsed, &error)) << error;
  ASSERT_GE(parsed.params[0].values.size(), 5u);
  EXPECT_EQ(parsed.params[0].values[0], 1.0f);
  EXPECT_EQ(parsed.params[0].values[4], 0.5f);
}

// Effects carry the code the devices make of the same text: the ps_3_0
// input keeps the usage its dcl names (texcoord), which MojoShader's own
// output leaves at 0.
TEST(Fxbuild, ShaderModel3InputsKeepTheirUsage) {
  std::vector<std::uint8_t> data;
  EffectDescription desc;
  std::string error;
  ASSERT_TRUE(Build(kShaderModel3, &data, &desc, &error)) << error;
  gfx::EffectDescription read;
  ASSERT_TRUE(gfx::ReadEffectData(data.data(), data.size(), &read, &error)) << error;
  std::vector<std::uint32_t> dcl_usages;  // of the pixel shader's inputs v#
  for (const gfx::EffectState& state : read.techniques.at(0).passes.at(0).states) {
    const std::span<const std::uint8_t> code = read.ShaderCode(state);
    if (code.size() < 4 || code[3] != 0xFF || code[2] != 0xFF) continue;  // not a pixel shader
    auto word = [&](std::size_t i) { return core::ReadLe32(code.data() + 4 * i); };
    for (std::size_t i = 1; 4 * i + 4 <= code.size() && word(i) != 0xFFFF;) {
      const std::uint32_t token = word(i);
      if ((token & 0xFFFF) == 0xFFFE) {
        i += 1 + ((token >> 16) & 0x7FFF);
        continue;
      }
      if ((token & 0xFFFF) == 0x1F && 4 * i + 12 <= code.size() && ((word(i + 2) >> 28) & 7) == 1)
        dcl_usages.push_back(word(i + 1));
      i += 1 + ((token >> 24) & 0xF);
    }
  }
  EXPECT_EQ(dcl_usages, (std::vector<std::uint32_t>{0x80000005u}));  // texcoord0
}

TEST(Fxbuild, TheProjectsEffectDescriptionsBuild) {
  // The rendering tests' effect and every effect of the content sources.
  std::vector<std::filesystem::path> files = {std::filesystem::path(GLIMMER_SOURCE_DIR) /
                                              "tests/fixtures/gfx/brush_test.fxd"};
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(GLIMMER_SOURCE_DIR) /
                                                                "content/effects"))
    if (entry.path().extension() == ".fxd") files.push_back(entry.path());
  ASSERT_GE(files.size(), 2u);
  for (const auto& path : files) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::uint8_t> data;
    EffectDescription desc;
    std::string error;
    ASSERT_TRUE(Build(text.str(), &data, &desc, &error)) << path << ": " << error;
    EXPECT_TRUE(CheckEffect(data, desc, &error)) << path << ": " << error;
    EXPECT_TRUE(gfx::CheckEffectData(data.data(), data.size())) << path;
  }
}

TEST(Fxbuild, BrokenDescriptionsAreRefusedWithTheirLine) {
  const std::string ps = "shader Ps {\n  code <<<\nps_2_0\nmov oC0, c0\n  >>>\n}\n";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "no technique"},
      {"param float4 A = 1 2 3\n", "line 1: 'A' needs 4 values, found 3"},
      {"param double A\n", "line 1: unknown parameter type 'double'"},
      {"param float A\nparam float A\n", "line 2: 'A' is declared twice"},
      {"param float A[0]\n", "array size"},
      {"param float A = x\n", "'x' is not a number"},
      {"sampler S {\n  Texture = Missing\n}\n", "line 2: 'Missing' is not a texture parameter"},
      {"sampler S {\n  ColorOp = Modulate\n}\n", "unknown sampler state 'ColorOp'"},
      {"sampler S {\n  AddressU = Clamp\n", "not closed"},
      {"technique T {\n  pass P {\n    Frobnicate = 1\n  }\n}\n", "line 3: unknown pass state 'Frobnicate'"},
      {"technique T {\n  pass P {\n    ColorOp = Modulate\n  }\n}\n", "needs an index"},
      {"technique T {\n  pass P {\n    ColorOp[9] = Modulate\n  }\n}\n", "needs an index"},
      {"technique T {\n  pass P {\n    SrcBlend = Sideways\n  }\n}\n", "'Sideways' is not a value of SrcBlend"},
      {"technique T {\n  pass P {\n    PixelShader = Nope\n  }\n}\n", "'Nope' is not a shader"},
      {"technique T {\n}\n", "has no pass"},
      {"shader Ps {\n  code <<<\nps_2_0\n", "not closed with '>>>'"},
      {"shader Ps {\n  c0 = Missing\n  code <<<\nps_2_0\nmov oC0, c0\n  >>>\n}\n", "'Missing' is not a parameter"},
      {"param texture T\nshader Ps {\n  s0 = T\n  code <<<\nps_2_0\nmov oC0, c0\n  >>>\n}\n",
       "only samplers are bound to s registers"},
      {"param float A\nparam float4x4 M\nshader Ps {\n  c0 = M\n  c2 = A\n  code <<<\nps_2_0\nmov oC0, c0\n  >>>\n}\n",
       "register c2 is bound twice"},
      {"param float A @\n", "unexpected character"},
  };
  for (const auto& c : cases) {
    EffectDescription desc;
    std::string error;
    EXPECT_FALSE(ParseDescription(c.text, &desc, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << "got \"" << error << "\", want \"" << c.error << "\"";
  }
  // Errors found while building: assembly and shader kinds.
  struct BuildCase {
    std::string text;
    std::string error;
  } build_cases[] = {
      {"shader Ps {\n  code <<<\nps_2_0\nfrobnicate r0\n  >>>\n}\ntechnique T {\n  pass P {\n    PixelShader = Ps\n  "
       "}\n}\n",
       "shader 'Ps'"},
      {ps + "technique T {\n  pass P {\n    VertexShader = Ps\n  }\n}\n", "'Ps' is a pixel shader"},
  };
  for (const auto& c : build_cases) {
    std::vector<std::uint8_t> data;
    EffectDescription desc;
    std::string error;
    EXPECT_FALSE(Build(c.text, &data, &desc, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << "got \"" << error << "\", want \"" << c.error << "\"";
  }
}

TEST(EffectData, EveryTruncationAndCorruptionIsRefused) {
  std::vector<std::uint8_t> data;
  EffectDescription desc;
  std::string error;
  ASSERT_TRUE(Build(kFlame, &data, &desc, &error)) << error;
  ASSERT_TRUE(gfx::CheckEffectData(data.data(), data.size()));
  // Cut short anywhere: refused (exactly sized copies, so a read past the
  // end would land outside the block).
  for (std::size_t n = 0; n < data.size(); ++n) {
    std::unique_ptr<std::uint8_t[]> cut(new std::uint8_t[n ? n : 1]);
    std::memcpy(cut.get(), data.data(), n);
    EXPECT_FALSE(gfx::CheckEffectData(cut.get(), n)) << "cut to " << n << " bytes";
  }
  // Single words replaced by values that point elsewhere: the check never
  // reads outside the data, and refuses every change a loader would
  // follow out of bounds (a huge count or offset).
  int refused = 0;
  for (std::size_t at = 8; at + 4 <= data.size(); at += 4) {
    for (std::uint32_t v : {0x7FFFFFFFu, 0xFFFFFFF0u}) {
      auto bad = data;
      std::memcpy(&bad[at], &v, 4);
      if (!gfx::CheckEffectData(bad.data(), bad.size())) ++refused;
    }
  }
  EXPECT_GT(refused, 0);
  // Specific corruptions.
  const std::uint32_t start = core::ReadLe32(data.data() + 4);
  auto word = [&](std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) { std::memcpy(&d[at], &v, 4); };
  auto objects = data;
  word(objects, 8 + start + 12, 0);  // object count 0: every object id is out of range
  EXPECT_FALSE(gfx::CheckEffectData(objects.data(), objects.size()));
  auto params = data;
  word(params, 8 + start, 0x10000000);  // parameter count far beyond the data
  EXPECT_FALSE(gfx::CheckEffectData(params.data(), params.size()));
  // Shader code that lost its end token: a device would read on past it.
  auto code = data;
  const std::uint8_t end_token[4] = {0xFF, 0xFF, 0x00, 0x00};
  std::size_t last_end = 0;
  for (std::size_t at = 8; at + 4 <= code.size(); at += 4)
    if (std::memcmp(&code[at], end_token, 4) == 0) last_end = at;
  ASSERT_NE(last_end, 0u);
  word(code, last_end, 0);
  EXPECT_FALSE(gfx::CheckEffectData(code.data(), code.size()));
  auto tag = data;
  tag[0] = 0;
  EXPECT_FALSE(gfx::CheckEffectData(tag.data(), tag.size()));
}

// Compiled effect data made by hand: `params` parameters whose typedefs all
// point at one structure (an array of `elements`, 0 for none) of `members`
// float members of `rows` x 1, and whose values share one block.
std::vector<std::uint8_t> SharedStructEffect(std::uint32_t params, std::uint32_t members, std::uint32_t elements,
                                             std::uint32_t rows) {
  std::vector<std::uint32_t> w = {0};  // offset 0: the empty name
  const std::uint32_t type_at = 4;
  for (std::uint32_t v : {0u, 5u, 0u, 0u, elements, members}) w.push_back(v);  // a structure
  for (std::uint32_t i = 0; i < members; ++i)
    for (std::uint32_t v : {3u, 0u, 0u, 0u, 0u, rows, 1u}) w.push_back(v);  // a float scalar
  const auto value_at = static_cast<std::uint32_t>(w.size() * 4);
  w.insert(w.end(), std::size_t(members) * rows * (elements ? elements : 1), 0);
  const auto start = static_cast<std::uint32_t>(w.size() * 4);
  for (std::uint32_t v : {params, 0u, 0u, 0u}) w.push_back(v);  // parameters, techniques, flags, objects
  for (std::uint32_t i = 0; i < params; ++i)
    for (std::uint32_t v : {type_at, value_at, 0u, 0u}) w.push_back(v);
  w.push_back(0);  // strings
  w.push_back(0);  // resources
  w.insert(w.begin(), {0xFEFF0901, start});
  std::vector<std::uint8_t> data;
  for (std::uint32_t v : w)
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return data;
}

TEST(EffectData, WorkIsBoundedByTheDataSize) {
  // Offsets can make many entries share one structure, so that a loader
  // would build far more members than the data holds.
  const struct {
    const char* what;
    std::uint32_t params, members, elements, rows;
    bool accepted;
  } cases[] = {
      {"one parameter of a large structure", 1, 2000, 0, 1, true},
      {"a few parameters sharing it", 4, 2000, 0, 1, true},
      {"thousands of parameters sharing it", 2000, 2000, 0, 1, false},
      {"a long array of a structure of empty members", 1, 2000, 20000, 0, false},
      {"a short array of it", 1, 2000, 4, 0, true},
  };
  for (const auto& c : cases) {
    const auto data = SharedStructEffect(c.params, c.members, c.elements, c.rows);
    std::string why;
    EXPECT_EQ(gfx::CheckEffectData(data.data(), data.size(), &why), c.accepted) << c.what << ": " << why;
  }
}

}  // namespace
}  // namespace fxbuild
