#include "app/scene_slot.h"

#include <exception>

#include "core/scene_context.h"
#include "document/scene_document.h"

namespace app {

namespace {

// The first preparation of a slot: its own copy of the document, the opening
// slide made ready for the current device, the audio files written out, the
// stretch setting given to every slide. Throws when the document is missing
// or malformed or its opening slide cannot be prepared; the slot is filled
// only when all of that succeeded.
void LoadSlot(SceneSlot& slot, const SlotServices& services) {
  // Each picture is made when its slide is prepared.
  SceneDocument document;
  if (services.read_already && *services.read_already) {
    document = std::move(**services.read_already);
    services.read_already->reset();
  } else {
    document = LoadSceneDocument(services.document(), MediaTiming::WhenAsked);
  }
  auto* show = dynamic_cast<DS_SlideShow_Light*>(document.root.get());
  if (!show) throw DocumentError(0, "the root is not a slide show");
  core::SceneContext loading = SlotContext(slot);
  loading.resources = document.resources.get();
  const core::ScopedSceneContext scene(loading);
  show->PrepareSlides();
  ExtractAudioFiles(show->audio, services.temp_files);
  show->SetStretchAll(services.stretch ? services.stretch() : true);

  document.root.release();
  slot.slide_show.reset(show);
  slot.resources = std::move(document.resources);
  slot.play_position = 0;
  slot.music_waiting = true;
  slot.frame_drawn = false;
}

// One piece of what the first preparation left for later: the music first
// (it is heard), then one decoded picture per frame.
void ContinueSlotStart(SceneSlot& slot, BackgroundMusic& music) {
  if (slot.music_waiting) {
    slot.music_waiting = false;
    music.StepPlayList(slot.slide_show->audio, slot.play_position);
    return;
  }
  if (slot.resources) slot.resources->Textures().Deferred.FillDecoded(1);
}

}  // namespace

core::SceneContext SlotContext(SceneSlot& slot) {
  return {slot.device.Get(), slot.resources.get(), &slot.screen, slot.modules};
}

void SelectSceneSlot(SceneSlot& slot, std::uint32_t back_buffer_width, std::uint32_t back_buffer_height) {
  slot.screen.backBufferWidth = back_buffer_width;
  slot.screen.backBufferHeight = back_buffer_height;
  core::CurrentScene() = SlotContext(slot);
}

void LeaveSceneSlot(SceneSlot& slot) {
  const core::SceneContext mine = SlotContext(slot);
  core::SceneContext& scene = core::CurrentScene();
  if (scene.device == mine.device) scene.device = nullptr;
  if (scene.resources == mine.resources) scene.resources = nullptr;
  if (scene.screen == mine.screen) scene.screen = nullptr;
  // The module resources are the program's, lent to every slot: they stay.
}

core::HResult PrepareSceneSlot(SceneSlot& slot, const SlotServices& services) {
  try {
    if (slot.slide_show) {
      slot.slide_show->RecreateVolatileResources();
      // A reset before the first file played finds the graph not built yet.
      services.music.RestoreAudioGraph();
      slot.music_waiting = false;
      services.music.StepPlayList(slot.slide_show->audio, slot.play_position);
    } else {
      LoadSlot(slot, services);
      // The slot's context now holds its resource manager.
      core::CurrentScene() = SlotContext(slot);
    }
  } catch (const std::exception&) {
    // A malformed document, or one that claims more than memory holds.
    return core::kErrMissingMedia;
  }
  return core::kOk;
}

void DrawSceneSlot(SceneSlot& slot, BackgroundMusic& music, float time) {
  gfx::Device* device = core::CurrentScene().device;
  if (!device) return;
  if (slot.slide_show && slot.frame_drawn) ContinueSlotStart(slot, music);
  if (slot.slide_show) slot.slide_show->Move(time);
  if (core::Succeeded(device->BeginScene())) {
    if (slot.slide_show)
      slot.slide_show->Draw();
    else
      device->Clear(gfx::ClearFlags::Target, 0xFF000000u, 1.0f, 0);
  }
  device->EndScene();
  slot.frame_drawn = true;
}

void ReleaseSceneSlot(SceneSlot& slot, BackgroundMusic& music) {
  // The graph is no device resource: it stays, and the next file plays
  // through it once the device is back. (Building it again would silence
  // the music for a second or more at every reset.)
  music.StopAudio();
  if (slot.slide_show) slot.slide_show->ReleaseVolatileResources();
}

void OnSlotMediaEvent(SceneSlot& slot, BackgroundMusic& music, long event_code) {
  if (event_code == platform::kAudioComplete && slot.slide_show)
    music.StepPlayList(slot.slide_show->audio, slot.play_position);
}

}  // namespace app
