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
#include <optional>
#include <span>

#include "app/background_music.h"
#include "core/errors.h"
#include "core/scene_context.h"
#include "document/resource_manager.h"
#include "document/scene_document.h"
#include "gfx/device.h"
#include "gfx/ref.h"
#include "scene/slide_show.h"

namespace app {

struct SceneSlot {
  // The unit's Direct3D device as the scene code sees it; set while the
  // unit's device exists.
  gfx::Ref<gfx::Device> device;
  // Where the unit's picture lies and the matrices its objects draw with;
  // every unit has its own, so screens of different sizes keep apart.
  core::UnitScreen screen;
  // Where the unit's scene finds resources by type and id (the program's
  // own and its resource libraries); not owned.
  platform::ModuleResources* modules = nullptr;
  // Null until the unit's first preparation; kept for the rest of the run.
  // The slide show goes before the resource manager its media came from.
  std::unique_ptr<DS_DocResManager> resources;
  std::unique_ptr<DS_SlideShow_Light> slide_show;
  // The entry of slide_show->audio the next play-list step starts.
  std::size_t play_position = 0;
  // The first preparation leaves the music's first step and the decoding of
  // the later slides' pictures for after the unit's first frame (see
  // DrawSceneSlot).
  bool music_waiting = false;
  bool frame_drawn = false;
};

constexpr std::size_t kSceneSlotCount = 10;
using SceneSlots = std::array<SceneSlot, kSceneSlotCount>;

// What preparing a slot takes from the rest of the program.
struct SlotServices {
  // The scene document the program carries; empty when it has none.
  std::function<std::span<const std::uint8_t>()> document;
  platform::TempFiles& temp_files;
  BackgroundMusic& music;
  // Whether the background picture is stretched over the screen (read once
  // per process by its owner); null: stretched.
  std::function<bool()> stretch;
  // A copy of the document read already (for the picture shown before the
  // devices exist): the first slot to load takes it instead of reading the
  // document again. Null, or empty, when there is none.
  std::optional<SceneDocument>* read_already = nullptr;
};

// The slot's scene context: its device, its resource manager (null until
// loaded), its screen and its module resources.
core::SceneContext SlotContext(SceneSlot& slot);

// Makes the slot's context the scene context every operation uses; its
// screen's back buffer is width x height.
void SelectSceneSlot(SceneSlot& slot, std::uint32_t back_buffer_width, std::uint32_t back_buffer_height);

// Takes what is the slot's (its device, resources and screen) out of the
// scene context, before the slot or its device goes; the program's module
// resources stay.
void LeaveSceneSlot(SceneSlot& slot);

// Makes the slot's scene ready for its unit's device, which is the current
// one. The first time the slot loads its own copy of the document (or takes
// the one read already; its resource manager joins the slot's context),
// prepares every slide in stored order (device resources, runtime objects;
// the pictures of all but the opening slide decoded later, see
// DS_SlideShow_Light::PrepareSlides), writes the audio files where the
// player can open them, gives every slide the stretch setting and sets the
// play list to its first entry; the list's first step waits for the unit's
// first frame to be drawn (see DrawSceneSlot).
// Later (after a device reset) the current slide's volatile resources come
// back and the play list steps to its next file. Any
// failure answers kErrMissingMedia; a document that is missing or cannot be
// read, or whose opening slide cannot be prepared, leaves the slot empty.
core::HResult PrepareSceneSlot(SceneSlot& slot, const SlotServices& services);

// One frame of the slot's unit: the slide show moves to the host time and,
// inside a scene of the current device, draws. The back buffer is not
// cleared: the slide's layer covers all of it. A slot without a scene draws
// black. Every frame after the first (so once the first one is on the
// screen) first does one piece of the work the first preparation left: the
// play list's first step (handed to the music, which may play on a thread
// of its own), then the texels of one decoded picture per frame.
void DrawSceneSlot(SceneSlot& slot, BackgroundMusic& music, float time);

// Before the unit's device is reset or goes: the music stops (its graph
// stays) and every slide lets go of its volatile resources.
void ReleaseSceneSlot(SceneSlot& slot, BackgroundMusic& music);

// A graph event while the slot is current: a file played to its end starts
// the next one of the slot's play list.
void OnSlotMediaEvent(SceneSlot& slot, BackgroundMusic& music, long event_code);

}  // namespace app
