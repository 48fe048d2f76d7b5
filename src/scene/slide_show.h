#pragma once
// The root of a scene document: the slide show, its slides and its play
// list of audio files.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/unit_screen.h"
#include "document/archive.h"
#include "document/item.h"
#include "layers/layer_2d.h"
#include "layers/simple_mesh.h"
#include "objects/constructor_base.h"
#include "objects/runtime_object.h"
#include "params/media_param.h"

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

// One slide: its timing, its layer and the constructors of its objects,
// which become its runtime objects once the slide is prepared. A slide
// whose layer could not be read draws nothing of its own.
class DS_SlideContainer : public DS_IOF_Item {
 public:
  DS_SlideContainer();
  DS_SlideContainer(const DS_SlideContainer&) = delete;
  DS_SlideContainer& operator=(const DS_SlideContainer&) = delete;
  ~DS_SlideContainer() override;

  // Header, the three times, the fourth value and the name (all stored
  // directly), the layer, the constructors.
  void Transfer(FieldIO& io) override;

  // Once after loading: the layer's device resources and a 1 x 1 layout,
  // then one runtime object per constructor in stored order (a family that
  // makes none is left out); the constructors are destroyed.
  void PrepareSlide();
  // The picture and the objects from the last to the first, each object
  // that reads the picture drawn before it getting a captured copy.
  void DrawSlide();
  void DrawSlideBorders();
  // The layer, then every object in list order.
  void MoveSlide(float time);
  void RecreateSlideResources();
  virtual void ReleaseVolatileResources();
  // The layer's placement for a width x height area; none without a layer.
  std::optional<core::ScreenPlacement> LayoutSlide(int width, int height);
  void SetSlideStretch(bool flag);

  ClassHeader slideHeader{u"DS_SlideContainer", 1};
  params::MediaParamT<std::uint32_t> fadeIn{1};   // seconds
  params::MediaParamT<std::uint32_t> fadeOut{1};  // seconds
  params::MediaParamT<std::uint32_t> hold{10};    // seconds at full visibility
  params::MediaParamT<std::int32_t> fourth{0};    // stored, used by nothing
  params::MediaParamTB<params::ds_string> name;   // for the authoring tool
  std::unique_ptr<DS_2D_Light> layer;
  std::vector<std::unique_ptr<DS_ABObj_Constructor>> constructors;
  std::vector<std::unique_ptr<DS_ABObj>> objects;
  // Loaded but not prepared yet: the slide show prepares it before it shows
  // it (see DS_SlideShow_Light::PrepareFirstSlide).
  bool waitingForPreparation = false;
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

  // Draws the current slide, its borders and the fade over everything.
  virtual void Draw();
  // Every slide's volatile resources.
  virtual void ReleaseVolatileResources();
  // The current slide's (the others are recreated when they become current).
  virtual void RecreateVolatileResources();
  // Advances the timeline to the host time in seconds: the first call shows
  // the first slide fully faded in; with two or more slides each slide fades
  // in, holds and fades out through black before the next one, in a loop.
  // A show left with one slide (the others failed their preparation) lets
  // it fade in from where its fade had got to and holds it for good.
  virtual void Move(float time);
  // Every slide's layer; a slide still waiting for its preparation gets the
  // setting right after it.
  void SetStretchAll(bool flag);

  // The slide the show opens with: the first one that was read and not left
  // out; null when there is none.
  DS_SlideContainer* OpeningSlide() const;
  // Right after loading: prepares the slide the show opens with, the first
  // one whose preparation succeeds (those before it are left out), and
  // leaves every other slide waiting, so that the first picture need not
  // wait for all of them. Throws DocumentError when no slide can be shown.
  void PrepareFirstSlide();
  // Right after loading: every slide, in stored order, so that the random
  // numbers their objects draw come in the order of the slides whatever
  // the show does later. The slide the show opens with is prepared as
  // PrepareFirstSlide does; the pictures of the others are made to their
  // sizes at once and decoded while the show runs (see DeferredPictures),
  // each in place before the show switches to a slide. Throws as
  // PrepareFirstSlide; a later slide that fails is left out.
  void PrepareSlides();
  // Prepares one waiting slide, the one the show reaches soonest; answers
  // false when none waits. A slide is in any case prepared before the show
  // switches to it. A waiting slide whose preparation fails is left out of
  // the show, which goes on with the others.
  bool PrepareWaitingSlide();

  ClassHeader showHeader{u"DS_SlideShow_Light", 1};
  std::vector<std::unique_ptr<DS_SlideContainer>> slides;
  std::vector<std::unique_ptr<DS_AudioFile>> audio;

  // Timeline state: the current slide (none until the first Move), its start
  // time and the index of the next slide.
  DS_SlideContainer* currentSlide = nullptr;
  float startTime = 0;
  int nextIndex = 1;
  // Black over the whole back buffer; its alpha is the darkness of the
  // fade. Drawn only while that alpha is above 0.
  DS_SimpleMesh<DX_V::RhwC> fadeQuad;

 private:
  // The fade quad's alpha from the darkness (0..1).
  void SetFadeDarkness(float darkness);
  // The alpha (0..255) the fade quad's vertices hold; -1 before the quad is
  // filled.
  int fadeAlpha_ = -1;
  // The current slide's darkness at the time: fading in, holding, and
  // fading out unless told otherwise.
  float Darkness(float time, bool fades_out) const;
  // The slides there are to show: read, and not left out after a failed
  // preparation.
  int SlidesLeft() const;
  // The index of the first slide that was read, from index on and round
  // to the start; -1 when there is none.
  int SlideAtOrAfter(int index) const;
  // Prepares the slide at index if it is waiting; one whose preparation
  // fails is dropped from the list. Whether the slide is there to be shown.
  bool ReadySlide(int index);
  // The first slide from index on (round to the start) that is there and
  // prepared, preparing it if need be; -1 when there is none.
  int ReadySlideAtOrAfter(int index);
  // Lays the current slide out for the back buffer (when it has a size) and
  // recreates its volatile resources.
  void ShowCurrentSlide();

  // The stretch setting last given, for slides prepared after it.
  std::optional<bool> stretch_;
  // Only one slide is left to show: it holds without fading.
  bool heldAlone_ = false;
};
