#pragma once
// The root of a scene document: the slide show, its slides and its play
// list of audio files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/archive.h"
#include "document/item.h"
#include "layers/layer_2d.h"
#include "params/media_param.h"
#include "sprites/constructor_base.h"

// One entry of the play list: an audio file carried in the document.
class DS_AudioFile : public DS_IOF_Item {
 public:
  DS_AudioFile();
  ~DS_AudioFile() override;

  // Header (read, not checked), the path, the data block.
  void Transfer(FieldIO& io) override;

  ClassHeader audioHeader{u"DS_AudioFile", 1};
  // Recorded by the authoring tool; not used for playback.
  std::u16string path;
  EmbeddedFile data;
};

// One slide: its timing, its layer and the constructors of its objects.
class DS_SlideContainer : public DS_IOF_Item {
 public:
  DS_SlideContainer();
  DS_SlideContainer(const DS_SlideContainer&) = delete;
  DS_SlideContainer& operator=(const DS_SlideContainer&) = delete;
  ~DS_SlideContainer() override;

  // Header, the three times, the fourth value and the name (all stored
  // directly), the layer, the constructors.
  void Transfer(FieldIO& io) override;

  ClassHeader slideHeader{u"DS_SlideContainer", 1};
  params::MediaParamT<std::uint32_t> fadeIn{1};   // seconds
  params::MediaParamT<std::uint32_t> fadeOut{1};  // seconds
  params::MediaParamT<std::uint32_t> hold{10};    // seconds at full visibility
  params::MediaParamT<std::int32_t> fourth{0};    // stored, used by nothing
  params::MediaParamTB<params::ds_string> name;   // for the authoring tool
  std::unique_ptr<DS_2D_Light> layer;
  std::vector<std::unique_ptr<DS_ABObj_Constructor>> constructors;
};

// The registry of slides.
ClassRegistry<DS_SlideContainer>& SlideRegistry();

class DS_SlideShow_Light : public DS_IOF_Item {
 public:
  DS_SlideShow_Light();
  DS_SlideShow_Light(const DS_SlideShow_Light&) = delete;
  DS_SlideShow_Light& operator=(const DS_SlideShow_Light&) = delete;
  ~DS_SlideShow_Light() override;

  // Header (read, not checked), the slides, the audio entries.
  void Transfer(FieldIO& io) override;

  ClassHeader showHeader{u"DS_SlideShow_Light", 1};
  std::vector<std::unique_ptr<DS_SlideContainer>> slides;
  std::vector<std::unique_ptr<DS_AudioFile>> audio;

  // Timeline state: the current slide (none until the first Move), its start
  // time and the index of the next slide.
  DS_SlideContainer* currentSlide = nullptr;
  float startTime = 0;
  int nextIndex = 1;
};
