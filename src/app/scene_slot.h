#pragma once
// The scene slot that binds one loaded scene to one device unit of the host.
// Slot i serves device unit i. The slide show, the document's resource
// manager and the play-list position join the record with the scene
// document; for now a slot holds the unit's drawing device.

#include <array>
#include <cstddef>

#include "gfx/device.h"
#include "gfx/ref.h"

namespace app {

struct SceneSlot {
  // The unit's Direct3D device as the scene code sees it; set while the
  // unit's device exists.
  gfx::Ref<gfx::Device> device;
};

constexpr std::size_t kSceneSlotCount = 10;
using SceneSlots = std::array<SceneSlot, kSceneSlotCount>;

}  // namespace app
