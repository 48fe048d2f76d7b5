#pragma once
// The scene slot that binds one loaded scene to one device unit of the host.
// Slot i serves device unit i and holds its own copy of the scene document:
// the slide show, the document's resource manager and the unit's position
// in the play list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "app/background_music.h"
#include "core/errors.h"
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

// What preparing a slot takes from the rest of the program.
struct SlotServices {
  // The scene document the program carries; empty when it has none.
  std::function<std::span<const std::uint8_t>()> document;
  platform::TempFiles& temp_files;
  BackgroundMusic& music;
};

// Makes the slot's scene ready for its unit's device, which is the current
// one. The first time the slot loads its own copy of the document (its
// resource manager becomes the current one), writes the audio files where
// the player can open them and starts at the first entry of the play list;
// later (after a device reset) the music graph comes back. Either way the
// play list then steps to its next file. A document that is missing or
// cannot be read leaves the slot empty and answers kErrMissingMedia.
core::HResult PrepareSceneSlot(SceneSlot& slot, const SlotServices& services);

// A graph event while the slot is current: a file played to its end starts
// the next one of the slot's play list.
void OnSlotMediaEvent(SceneSlot& slot, BackgroundMusic& music, long event_code);

}  // namespace app
