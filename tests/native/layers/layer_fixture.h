#pragma once
// The fixture of the tests that draw layers and slide shows on the recording
// device.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/scene_context.h"
#include "gfx/recording/recording_device.h"
#include "layers/layer_2d.h"

// A recording device of a given back-buffer size, current with its screen.
class LayerTest : public ::testing::Test {
 protected:
  void UseScreen(std::uint32_t width, std::uint32_t height) {
    scene_.reset();
    device_ = gfx::MakeRef<gfx::RecordingDevice>(width, height);
    screen_ = core::UnitScreen{.backBufferWidth = width, .backBufferHeight = height};
    scene_ = std::make_unique<core::ScopedSceneContext>(core::SceneContext{.device = device_.Get(), .screen = &screen_});
  }
  gfx::Ref<gfx::Texture> Picture(std::uint32_t width, std::uint32_t height) {
    gfx::Ref<gfx::Texture> t;
    device_->CreateTexture(width, height, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &t);
    return t;
  }
  // A layer with its device resources and a picture of the given size.
  std::unique_ptr<DS_2D_Light> Layer(int width, int height) {
    auto layer = std::make_unique<DS_2D_Light>();
    layer->CreateDeviceResources();
    layer->SetImage(Picture(width, height), width, height, float(height) / float(width));
    return layer;
  }
  std::string Name(gfx::Object* o) { return gfx::RecordingDevice::NameOf(o); }

  void SetUp() override { UseScreen(1920, 1080); }
  void TearDown() override { scene_.reset(); }

  gfx::Ref<gfx::RecordingDevice> device_;
  core::UnitScreen screen_;
  std::unique_ptr<core::ScopedSceneContext> scene_;
};
