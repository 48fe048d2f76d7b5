/*
 * Moves a scene document's root objects to and from storage: a show holds slides and audio
 * entries, and a slide holds one layer and a list of constructors. A Transfer method serves both
 * directions, so the order of its calls is the stored order and must not change. Slides, layers
 * and constructors are made through registries of classes; an audio entry has one fixed class and
 * is made in place.
 */
#include "layers/slide_show.h"

#include "document/scene_document.h"
#include "params/param_io.h"

namespace {
const bool slide_registered = SlideRegistry().Register<DS_SlideContainer>(u"DS_SlideContainer");
const bool root_registered =
    SetSlideShowFactory([] { return std::unique_ptr<DS_IOF_Item>(new DS_SlideShow_Light); });

// An audio record is at least a header, a path and an empty data block.
constexpr std::size_t kMinAudioBytes = kMinHeaderBytes + kMinStringBytes + kMinDataBlockBytes;
}  // namespace

// --- DS_AudioFile -----------------------------------------------------------

DS_AudioFile::DS_AudioFile() = default;
DS_AudioFile::~DS_AudioFile() = default;

void DS_AudioFile::Transfer(FieldIO& io) {
  Header(io, audioHeader);
  io.String("path", path);
  io.DataBlock("data", data);
}

// --- DS_SlideContainer ------------------------------------------------------

ClassRegistry<DS_SlideContainer>& SlideRegistry() {
  // Built on the first call, so the registration above works during static initialisation,
  // whichever source file registers first.
  static ClassRegistry<DS_SlideContainer> registry("SlideRegistry");
  return registry;
}

DS_SlideContainer::DS_SlideContainer() = default;
DS_SlideContainer::~DS_SlideContainer() = default;

void DS_SlideContainer::Transfer(FieldIO& io) {
  Header(io, slideHeader);
  params::UInt32Direct(io, "fadeIn", fadeIn);
  params::UInt32Direct(io, "fadeOut", fadeOut);
  params::UInt32Direct(io, "hold", hold);
  params::ULongDirect(io, "fourth", fourth);
  params::StringDirect(io, "name", name);
  Object(io, "layer", layer, LightRegistry());
  Array(io, "constructors", constructors, kMinObjectBytes,
        [&](std::unique_ptr<DS_ABObj_Constructor>& c) { Object(io, "", c, ConstructorRegistry()); });
}

// --- DS_SlideShow_Light -----------------------------------------------------

DS_SlideShow_Light::DS_SlideShow_Light() = default;
DS_SlideShow_Light::~DS_SlideShow_Light() = default;

void DS_SlideShow_Light::Transfer(FieldIO& io) {
  Header(io, showHeader);
  Array(io, "slides", slides, kMinObjectBytes,
        [&](std::unique_ptr<DS_SlideContainer>& s) { Object(io, "", s, SlideRegistry()); });
  Array(io, "audio", audio, kMinAudioBytes, [&](std::unique_ptr<DS_AudioFile>& a) {
    // Nested needs an object to fill, and no registry makes one here; when writing, the existing
    // entry is used and must not be null.
    if (io.Reading()) a = std::make_unique<DS_AudioFile>();
    io.Nested("", *a);
  });
}
