#pragma once
// The scene slot that binds one loaded scene to one device unit of the host.
// Slot i serves device unit i and holds its own copy of the scene document:
// the slide show, the document's resource manager and the unit's position
// in the play list.

#include <array>
#include <cstddef>
#include <memory>

#include "document/resource_manager.h"
#include "gfx/device.h"
#include "gfx/ref.h"
#include "layers/slide_show.h"

namespace app {

struct SceneSlot {
  // The unit's Direct3D device as the scene code sees it; set while the
  // unit's device exists.
  gfx::Ref<gfx::Device> device;
  // Null until the unit's first preparation; kept for the rest of the run.
  // The slide show goes before the resource manager its media came from.
  std::unique_ptr<DS_DocResManager> resources;
  std::unique_ptr<DS_SlideShow_Light> slide_show;
  // The entry of slide_show->audio the next play-list step starts.
  std::size_t play_position = 0;
};

constexpr std::size_t kSceneSlotCount = 10;
using SceneSlots = std::array<SceneSlot, kSceneSlotCount>;

}  // namespace app
