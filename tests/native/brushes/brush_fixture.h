#pragma once
// What the brush tests on the recording device share: an effect that keeps
// what it was given, and a fixture with a resource manager and a layer.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/scene_context.h"
#include "document/resource_manager.h"
#include "gfx/ref.h"
#include "layers/layer_2d.h"
#include "media/media_fixture.h"

// An effect that keeps what it was given, by name.
class FakeEffect : public gfx::RefCounted<gfx::Effect> {
 public:
  std::set<std::string> techniques{"Main", "MainFX"};
  std::map<std::string, std::vector<float>> floats;
  std::map<std::string, gfx::Texture*> textures;
  std::string technique;
  std::vector<std::string> order;  // parameter names in the order set
  int passesDrawn = 0;

  gfx::HResult SetTechnique(std::string_view name) override {
    if (!techniques.contains(std::string(name))) return 0x8876086Cu;
    technique = name;
    return core::kOk;
  }
  gfx::HResult Begin(std::uint32_t* passes, std::uint32_t) override {
    *passes = 2;
    return core::kOk;
  }
  gfx::HResult BeginPass(std::uint32_t) override {
    ++passesDrawn;
    return core::kOk;
  }
  gfx::HResult CommitChanges() override { return core::kOk; }
  gfx::HResult EndPass() override { return core::kOk; }
  gfx::HResult End() override { return core::kOk; }
  gfx::HResult SetTexture(std::string_view name, gfx::Texture* texture) override {
    textures[std::string(name)] = texture;
    order.emplace_back(name);
    return core::kOk;
  }
  gfx::HResult SetFloat(std::string_view name, float value) override { return SetFloatArray(name, {&value, 1}); }
  gfx::HResult SetFloatArray(std::string_view name, std::span<const float> values) override {
    floats[std::string(name)].assign(values.begin(), values.end());
    order.emplace_back(name);
    return core::kOk;
  }
  gfx::HResult SetVector(std::string_view, const core::Vec4&) override { return core::kOk; }
  gfx::HResult SetMatrix(std::string_view, const core::Matrix&) override { return core::kOk; }
  gfx::HResult OnLostDevice() override { return core::kOk; }
  gfx::HResult OnResetDevice() override { return core::kOk; }
};

class BrushRuntimeTest : public MediaTest {
 protected:
  BrushRuntimeTest() {
    core::SceneContext context = core::CurrentScene();
    context.resources = &manager_;
    resources_.emplace(context);
  }

  // A layer whose picture is width x height, its quad made on the device.
  void MakeLayer(int width, int height) {
    layer_.CreateDeviceResources();
    gfx::Ref<gfx::Texture> picture;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &picture), core::kOk);
    layer_.SetImage(picture, width, height, float(height) / float(width));
  }

  gfx::Ref<gfx::Texture> Texture() {
    gfx::Ref<gfx::Texture> t;
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, gfx::Format::A8, gfx::Pool::Managed, &t), core::kOk);
    return t;
  }

  DS_DocResManager manager_;
  std::optional<core::ScopedSceneContext> resources_;
  DS_2D_Light layer_;
};
