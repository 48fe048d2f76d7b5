// A fixture for drawing cases of scene objects on both devices: a 480 x 300
// back buffer with a scene context (a resource manager and the screen), and
// a dark picture laid out over the whole back buffer by Picture.
#pragma once

#include <memory>
#include <optional>

#include "core/scene_context.h"
#include "core/unit_screen.h"
#include "device_conformance.h"
#include "document/resource_manager.h"
#include "layers/layer_2d.h"

namespace gfx::test::conformance {

class SceneConformance : public DeviceConformance {
 protected:
  SceneConformance() {
    width_ = 480;
    height_ = 300;
  }

  void SetUp() override {
    DeviceConformance::SetUp();
    if (HasFatalFailure()) return;
    manager_ = std::make_unique<DS_DocResManager>();
    scene_.emplace(core::SceneContext{.device = device.Get(), .resources = manager_.get(), .screen = &screen_});
  }

  void TearDown() override {
    layer_.reset();
    manager_.reset();
    scene_.reset();
    DeviceConformance::TearDown();
  }

  // A dark picture of w x h picture pixels (the view size) laid out over
  // the whole back buffer; a picture pixel is scale_ back-buffer pixels.
  void Picture(int w, int h) {
    const auto dark = Argb(4, 4, [](auto, auto) { return 0xFF181818u; });
    layer_ = std::make_unique<DS_2D_Light>();
    layer_->CreateDeviceResources();
    layer_->SetImage(dark, w, h, static_cast<float>(h) / static_cast<float>(w));
    layer_->Layout(1, 1);
    layer_->RecreateVolatileResources();
    screen_.Show(layer_->Layout(static_cast<int>(width_), static_cast<int>(height_)));
    scale_ = static_cast<float>(width_) / static_cast<float>(w);
  }

  core::UnitScreen screen_{.backBufferWidth = 480, .backBufferHeight = 300};
  std::unique_ptr<DS_DocResManager> manager_;
  std::optional<core::ScopedSceneContext> scene_;
  std::unique_ptr<DS_2D_Light> layer_;
  float scale_ = 1;
};

}  // namespace gfx::test::conformance
