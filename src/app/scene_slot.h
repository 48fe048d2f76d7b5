#pragma once
// The scene slot that binds one loaded scene to one device unit of the host.
// Slot i serves device unit i. The slide show, the document's resource
// manager and the play-list position join the record with the scene
// document; until then a slot holds nothing.

#include <array>
#include <cstddef>

namespace app {

struct SceneSlot {};

constexpr std::size_t kSceneSlotCount = 10;
using SceneSlots = std::array<SceneSlot, kSceneSlotCount>;

}  // namespace app
