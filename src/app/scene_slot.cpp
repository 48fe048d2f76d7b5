#include "app/scene_slot.h"

#include <exception>

#include "document/scene_document.h"

namespace app {

core::HResult PrepareSceneSlot(SceneSlot& slot, const SlotServices& services) {
  if (slot.slide_show) {
    services.music.RestoreAudioGraph();
  } else {
    try {
      SceneDocument document = LoadSceneDocument(services.document());
      auto* show = dynamic_cast<DS_SlideShow_Light*>(document.root.get());
      if (!show) return core::kErrMissingMedia;
      document.root.release();
      slot.resources = std::move(document.resources);
      slot.slide_show.reset(show);
    } catch (const std::exception&) {
      // A malformed document, or one that claims more than memory holds.
      return core::kErrMissingMedia;
    }
    AudioList& audio = slot.slide_show->audio;
    for (std::size_t i = 0; i < audio.size(); ++i)
      if (audio[i]) ExtractAudioFile(*audio[i], i, services.temp_files);
    slot.play_position = 0;
  }
  services.music.StepPlayList(slot.slide_show->audio, slot.play_position);
  return core::kOk;
}

void OnSlotMediaEvent(SceneSlot& slot, BackgroundMusic& music, long event_code) {
  if (event_code == platform::kAudioComplete && slot.slide_show)
    music.StepPlayList(slot.slide_show->audio, slot.play_position);
}

}  // namespace app
