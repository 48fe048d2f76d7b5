// Compiled effects on the OpenGL device beyond the drawing cases both
// devices run (tests/common/device_conformance.cpp): the description the
// effect data is read into, states bound to parameters, and what the
// device does where Wine's D3DX differs.
#include <algorithm>
#include <bit>
#include <cstring>

#include "effect_description.h"
#include "gfx/effect_data.h"
#include "gfx/gl/gl_effect.h"
#include "gl_fixture.h"

namespace gfx::gl::test {
namespace {

using GlEffectTest = GlFlatTest;

// States that name a parameter take its current value, at BeginPass and
// at CommitChanges; values too short for their state change nothing.
TEST_F(GlEffectTest, StatesFollowTheParametersTheyName) {
  EffectDescription d;
  EffectParameter world;
  world.name = "WorldMatrix";
  world.type = EffectParameter::kFloat;
  world.cls = EffectParameter::kMatrixRows;
  world.rows = world.columns = 4;
  world.values.assign(16, 0);
  d.parameters.push_back(world);
  EffectParameter ref;
  ref.name = "Ref";
  ref.type = EffectParameter::kInt;
  ref.cls = EffectParameter::kScalar;
  ref.rows = ref.columns = 1;
  ref.values = {7};
  d.parameters.push_back(ref);
  EffectState bound_world;
  bound_world.operation = 0x7D;  // the world transform
  bound_world.type = EffectParameter::kFloat;
  bound_world.parameter = "WorldMatrix";
  EffectState bound_ref;
  bound_ref.operation = 10;  // AlphaRef
  bound_ref.type = EffectParameter::kInt;
  bound_ref.values = {99};  // the state's own word, which the parameter replaces
  bound_ref.parameter = "Ref";
  EffectState short_colour;
  short_colour.operation = 0x85;  // a light's diffuse colour, with two of its four floats
  short_colour.type = EffectParameter::kFloat;
  short_colour.values = {std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(1.0f)};
  d.techniques.push_back({"T", {{"P", {bound_world, bound_ref, short_colour}}}});
  auto* host = dynamic_cast<EffectHost*>(device.Get());
  ASSERT_TRUE(host);
  Ref<Effect> fx;
  ASSERT_EQ(CreateGlEffect(device.Get(), host, std::move(d), &fx), core::kOk);
  ASSERT_EQ(fx->SetMatrix("WorldMatrix", core::Scaling(2, 3, 4)), core::kOk);
  std::uint32_t passes = 0;
  ASSERT_EQ(fx->Begin(&passes, 0), core::kOk);
  ASSERT_EQ(fx->BeginPass(0), core::kOk);
  const core::Matrix got = host->TransformValue(TransformState::World);
  EXPECT_EQ(got.m[0][0], 2);
  EXPECT_EQ(got.m[1][1], 3);
  EXPECT_EQ(got.m[2][2], 4);
  EXPECT_EQ(host->RenderStateValue(static_cast<std::uint32_t>(RenderState::AlphaRef)), 7u);
  ASSERT_EQ(fx->SetFloat("Ref", 128), core::kOk);
  ASSERT_EQ(fx->CommitChanges(), core::kOk);
  EXPECT_EQ(host->RenderStateValue(static_cast<std::uint32_t>(RenderState::AlphaRef)), 128u);
  Light light;
  bool enabled = true;
  ASSERT_TRUE(host->LightValue(0, &light, &enabled));
  EXPECT_EQ(light.diffuse.r, 0);
  fx->EndPass();
  fx->End();
  EXPECT_EQ(host->TransformValue(TransformState::World).m[0][0], 1);
  EXPECT_EQ(host->RenderStateValue(static_cast<std::uint32_t>(RenderState::AlphaRef)), 0u);
}

// Told not to save the state, End leaves what the passes set (Wine's D3DX
// takes the pass's shader away all the same, so this case is the OpenGL
// device's own). A lost and reset device keeps its effects.
TEST_F(GlEffectTest, EndLeavesThePassesStatesWhenToldNotToSaveThem) {
  const auto data = BuildFixture("tests/fixtures/gfx/brush_test.fxd");
  Ref<Effect> fx;
  ASSERT_EQ(device->CreateEffect(data.data(), data.size(), &fx), core::kOk);
  auto picture = Argb(4, 4, [](auto, auto) { return 0xFF804020u; });
  fx->SetTexture("Background", picture.Get());
  const float scale[2] = {0.5f, 0.25f};
  fx->SetFloatArray("Scale", scale);
  fx->SetTechnique("Main");
  device->SetPixelShader(nullptr);
  device->SetTexture(0, picture.Get());
  DrawPasses(fx.Get(), EffectBegin::kDoNotSaveState);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  DrawTexturedRect(0, 0, kSize, kSize, 0xFFFFFFFF);
  ExpectPixel(32, 32, {128, 96, 80, -1}, 3, "the pass's shader stays");
  device->SetPixelShader(nullptr);
  EXPECT_EQ(fx->OnLostDevice(), core::kOk);
  EXPECT_EQ(fx->OnResetDevice(), core::kOk);
}

TEST_F(GlEffectTest, RefusesDataItCannotUse) {
  const std::uint8_t junk[16] = {0x01, 0x09, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x7F};
  Ref<Effect> fx;
  EXPECT_NE(device->CreateEffect(junk, sizeof junk, &fx), core::kOk);
  EXPECT_FALSE(fx);

  // Well-formed data whose shader is of a model the device does not run.
  auto data = BuildFixture("tests/fixtures/gfx/brush_test.fxd");
  const std::uint8_t ps_2_0[4] = {0x00, 0x02, 0xFF, 0xFF};
  auto at = std::search(data.begin(), data.end(), std::begin(ps_2_0), std::end(ps_2_0));
  ASSERT_NE(at, data.end());
  at[1] = 0x04;
  EXPECT_TRUE(CheckEffectData(data.data(), data.size()));
  EXPECT_NE(device->CreateEffect(data.data(), data.size(), &fx), core::kOk);
  EXPECT_FALSE(fx);
}

TEST(EffectDataTest, DescribesParametersTechniquesPassesAndStates) {
  const auto data = BuildFixture("tests/fixtures/gfx/brush_test.fxd");
  EffectDescription d;
  std::string why;
  ASSERT_TRUE(ReadEffectData(data.data(), data.size(), &d, &why)) << why;

  ASSERT_EQ(d.parameters.size(), 3u);
  const EffectParameter& scale = d.parameters[0];
  EXPECT_EQ(scale.name, "Scale");
  EXPECT_EQ(scale.type, EffectParameter::kFloat);
  EXPECT_EQ(scale.elements, 2u);
  float first;
  ASSERT_EQ(scale.values.size(), 2u);
  std::memcpy(&first, &scale.values[0], 4);
  EXPECT_EQ(first, 1.0f);
  EXPECT_EQ(d.parameters[1].name, "Background");
  EXPECT_TRUE(d.parameters[1].IsTexture());
  const EffectParameter& sampler = d.parameters[2];
  EXPECT_TRUE(sampler.IsSampler());
  ASSERT_FALSE(sampler.sampler_states.empty());
  EXPECT_EQ(sampler.sampler_states[0].operation, 0xA4u);  // Texture
  EXPECT_EQ(sampler.sampler_states[0].parameter, "Background");

  ASSERT_EQ(d.techniques.size(), 3u);
  EXPECT_EQ(d.techniques[0].name, "Main");
  ASSERT_EQ(d.techniques[0].passes.size(), 1u);
  const EffectState& shader = d.techniques[0].passes[0].states.at(0);
  EXPECT_EQ(shader.operation, 0x93u);  // PixelShader
  std::vector<ShaderConstant> table;
  ASSERT_TRUE(ReadConstantTable(shader.code, &table));
  ASSERT_EQ(table.size(), 2u);
  for (const auto& k : table) {
    if (k.name == "Scale") {
      EXPECT_EQ(k.set, ShaderConstant::kFloat4);
      EXPECT_EQ(k.index, 0u);
      EXPECT_EQ(k.count, 2u);
    } else {
      EXPECT_EQ(k.name, "BackgroundSampler");
      EXPECT_EQ(k.set, ShaderConstant::kSampler);
    }
  }
  const auto& plain = d.techniques[2].passes[0].states;
  const auto texture = std::find_if(plain.begin(), plain.end(), [](const EffectState& s) { return s.operation == 0xA4; });
  ASSERT_NE(texture, plain.end());
  EXPECT_EQ(texture->parameter, "Background");
  EXPECT_EQ(texture->index, 0u);
}

// Parameters that all point at one float4x4 array: a description copies
// each parameter's values, so the walk charges what it copies.
std::vector<std::uint8_t> SharedMatrixArrayEffect(std::uint32_t params, std::uint32_t elements) {
  std::vector<std::uint32_t> w = {0};  // offset 0: the empty name
  const std::uint32_t type_at = 4;
  for (std::uint32_t v : {3u, 2u, 0u, 0u, elements, 4u, 4u}) w.push_back(v);  // float, matrix rows, 4 x 4
  const auto value_at = static_cast<std::uint32_t>(w.size() * 4);
  w.insert(w.end(), std::size_t(16) * elements, 0);
  const auto start = static_cast<std::uint32_t>(w.size() * 4);
  for (std::uint32_t v : {params, 0u, 0u, 0u}) w.push_back(v);  // parameters, techniques, flags, objects
  for (std::uint32_t i = 0; i < params; ++i)
    for (std::uint32_t v : {type_at, value_at, 0u, 0u}) w.push_back(v);
  w.push_back(0);  // strings
  w.push_back(0);  // resources
  w.insert(w.begin(), {0xFEFF0901, start});
  std::vector<std::uint8_t> data(w.size() * 4);
  std::memcpy(data.data(), w.data(), data.size());
  return data;
}

TEST(EffectDataTest, WhatADescriptionCopiesIsBoundedByTheDataSize) {
  struct Case {
    std::uint32_t params, elements;
    bool accepted;
  } cases[] = {
      {4, 256, true},      // 16 KiB of values, four copies
      {1000, 256, false},  // a thousand copies: 16 MiB from 32 KiB of data
  };
  for (const auto& c : cases) {
    const auto data = SharedMatrixArrayEffect(c.params, c.elements);
    EffectDescription d;
    EXPECT_EQ(ReadEffectData(data.data(), data.size(), &d), c.accepted) << c.params << " parameters";
    EXPECT_EQ(CheckEffectData(data.data(), data.size()), c.accepted) << c.params << " parameters";
    if (c.accepted) {
      ASSERT_EQ(d.parameters.size(), c.params);
      EXPECT_EQ(d.parameters[0].values.size(), 16u * c.elements);
    }
  }
}

}  // namespace
}  // namespace gfx::gl::test
