#pragma once
// A unit screen of a test's own, current in the scene context for the
// helper's lifetime (and with it the given device and resource manager, when
// given); the rest of the context stays as it was, and all of it comes back
// afterwards.

#include <cstdint>

#include "core/scene_context.h"

class TestScreen {
 public:
  explicit TestScreen(std::uint32_t back_buffer_width = 0, std::uint32_t back_buffer_height = 0,
                      gfx::Device* device = nullptr, DS_DocResManager* resources = nullptr)
      : screen_{.backBufferWidth = back_buffer_width, .backBufferHeight = back_buffer_height},
        scene_(Context(device, resources)) {}
  TestScreen(const TestScreen&) = delete;
  TestScreen& operator=(const TestScreen&) = delete;

  core::UnitScreen& Screen() { return screen_; }

 private:
  core::SceneContext Context(gfx::Device* device, DS_DocResManager* resources) {
    core::SceneContext context = core::CurrentScene();
    context.screen = &screen_;
    if (device) context.device = device;
    if (resources) context.resources = resources;
    return context;
  }

  core::UnitScreen screen_;
  core::ScopedSceneContext scene_;
};
