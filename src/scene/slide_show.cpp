#include "scene/slide_show.h"

#include <algorithm>
#include <exception>

#include "core/scene_context.h"
#include "document/deferred_pictures.h"
#include "document/param_io.h"
#include "document/resource_manager.h"
#include "document/scene_document.h"
#include "layers/quad_mesh.h"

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

void DS_SlideContainer::PrepareSlide() {
  // The objects are made on a screen that shows this slide laid out for a
  // 1 x 1 area; the unit's own screen keeps the shown slide's placement.
  core::UnitScreen preparing = core::CurrentScene().Screen();
  if (layer) {
    layer->CreateDeviceResources();
    preparing.Show(layer->Layout(1, 1));
  }
  core::SceneContext context = core::CurrentScene();
  context.screen = &preparing;
  const core::ScopedSceneContext scene(context);
  for (auto& constructor : constructors) {
    if (!constructor) continue;
    if (std::unique_ptr<DS_ABObj> object = constructor->CreateObject()) objects.push_back(std::move(object));
  }
  constructors.clear();
}

void DS_SlideContainer::DrawSlide() {
  if (!layer) return;
  int copies = 0;
  for (const auto& object : objects)
    if (object->NeedsBackgroundCopy()) ++copies;
  if (layer->UsesBackgroundCopy()) ++copies;
  if (copies > 0) layer->BeginCapture();
  layer->DrawImage();
  const gfx::Ref<gfx::Texture> picture = layer->ImageQuad().texture;
  layer->SetBackgroundCopy(picture);
  // The first object is drawn last and ends on top. An object that reads
  // the picture gets everything drawn so far; the last such object ends the
  // capture and draws straight into the back buffer.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    DS_ABObj& object = **it;
    if (object.NeedsBackgroundCopy()) {
      gfx::Ref<gfx::Texture> copy = copies <= 1 ? layer->EndCapture(false) : layer->SwapCaptureTargets();
      --copies;
      layer->SetBackgroundCopy(std::move(copy));
    }
    object.Render(*layer);
    layer->SetBackgroundCopy(picture);
  }
}

void DS_SlideContainer::DrawSlideBorders() {
  if (layer) layer->DrawBorders();
}

void DS_SlideContainer::MoveSlide(float time) {
  if (layer) layer->Move(time);
  for (auto& object : objects) object->Move(time);
}

void DS_SlideContainer::RecreateSlideResources() {
  if (layer) layer->RecreateVolatileResources();
}

void DS_SlideContainer::ReleaseVolatileResources() {
  if (layer) layer->ReleaseVolatileResources();
}

std::optional<core::ScreenPlacement> DS_SlideContainer::LayoutSlide(int width, int height) {
  if (!layer) return std::nullopt;
  return layer->Layout(width, height);
}

void DS_SlideContainer::SetSlideStretch(bool flag) {
  if (layer) layer->SetStretch(flag);
}

// --- DS_SlideShow_Light -----------------------------------------------------

DS_SlideShow_Light::DS_SlideShow_Light() = default;
DS_SlideShow_Light::~DS_SlideShow_Light() = default;

void DS_SlideShow_Light::Transfer(FieldIO& io) {
  Header(io, showHeader);
  Array(io, "slides", slides, kMinObjectBytes,
        [&](std::unique_ptr<DS_SlideContainer>& s) { Object(io, "", s, SlideRegistry()); });
  Array(io, "audio", audio, kMinAudioBytes, [&](std::unique_ptr<DS_AudioFile>& a) {
    if (io.Reading()) a = std::make_unique<DS_AudioFile>();
    io.Nested("", *a);
  });
}

void DS_SlideShow_Light::ShowCurrentSlide() {
  core::UnitScreen& screen = core::CurrentScene().Screen();
  if (screen.backBufferWidth != 0) {
    const auto placement = currentSlide->LayoutSlide(static_cast<int>(screen.backBufferWidth),
                                                     static_cast<int>(screen.backBufferHeight));
    if (placement) screen.Show(*placement);
  }
  currentSlide->RecreateSlideResources();
}

bool DS_SlideShow_Light::ReadySlide(int index) {
  std::unique_ptr<DS_SlideContainer>& slide = slides[static_cast<std::size_t>(index)];
  if (!slide) return false;
  if (!slide->waitingForPreparation) return true;
  slide->waitingForPreparation = false;
  try {
    slide->PrepareSlide();
    if (stretch_) slide->SetSlideStretch(*stretch_);
  } catch (const std::exception&) {
    // The show is already running: the slides that could be prepared go on
    // rather than the whole show failing.
    slide.reset();
    return false;
  }
  return true;
}

int DS_SlideShow_Light::ReadySlideAtOrAfter(int index) {
  // Each failure drops a slide, so this ends after at most one round.
  for (int at = SlideAtOrAfter(index); at >= 0; at = SlideAtOrAfter(at))
    if (ReadySlide(at)) return at;
  return -1;
}

DS_SlideContainer* DS_SlideShow_Light::OpeningSlide() const {
  const int first = SlideAtOrAfter(0);
  return first < 0 ? nullptr : slides[static_cast<std::size_t>(first)].get();
}

void DS_SlideShow_Light::PrepareFirstSlide() {
  for (auto& slide : slides)
    if (slide) slide->waitingForPreparation = true;
  // The show opens with the first slide that can be prepared; one that
  // cannot is left out, as it would be later. A show whose slides all fail
  // is as good as a missing document; a show without slides plays black.
  const bool had_slides = !slides.empty();
  if (ReadySlideAtOrAfter(0) < 0 && had_slides)
    throw DocumentError(0, "no slide of the slide show can be shown");
}

void DS_SlideShow_Light::PrepareSlides() {
  PrepareFirstSlide();
  TextureCache* cache = CurrentTextureCache();
  std::optional<DeferPicturesScope> deferring;
  if (cache) deferring.emplace(cache->Deferred);
  while (PrepareWaitingSlide()) {
  }
}

bool DS_SlideShow_Light::PrepareWaitingSlide() {
  const int count = static_cast<int>(slides.size());
  const int start = currentSlide ? nextIndex : 0;
  for (int i = 0; i < count; ++i) {
    const int at = (start + i) % count;
    const auto& slide = slides[static_cast<std::size_t>(at)];
    if (slide && slide->waitingForPreparation) {
      ReadySlide(at);
      return true;
    }
  }
  return false;
}

int DS_SlideShow_Light::SlideAtOrAfter(int index) const {
  const int count = static_cast<int>(slides.size());
  for (int i = 0; i < count; ++i) {
    const int at = (index + i) % count;
    if (slides[static_cast<std::size_t>(at)]) return at;
  }
  return -1;
}

void DS_SlideShow_Light::Move(float time) {
  if (!currentSlide) {
    // Slides that could not be read are passed over; a show without any
    // slide draws nothing.
    const int first = ReadySlideAtOrAfter(0);
    if (first < 0) return;
    currentSlide = slides[static_cast<std::size_t>(first)].get();
    nextIndex = (first + 1) % static_cast<int>(slides.size());
    startTime = time - static_cast<float>(currentSlide->fadeIn.value);
    ShowCurrentSlide();
    layers::FillColourQuad(fadeQuad, 0x00000000u, layers::FullScreenSpec());
    fadeAlpha_ = 0;
  } else if (!heldAlone_ && SlidesLeft() >= 2) {
    const auto total = [](const DS_SlideContainer& s) {
      return static_cast<float>(s.fadeIn.value) + static_cast<float>(s.hold.value) +
             static_cast<float>(s.fadeOut.value);
    };
    if (time - startTime > total(*currentSlide)) {
      // At worst the current slide again, when every other one failed: it
      // then stays as it is.
      // The pictures still on their way are all in place before another
      // slide shows (by now they are long decoded).
      if (TextureCache* cache = CurrentTextureCache()) cache->Deferred.FillAll();
      const int next = ReadySlideAtOrAfter(nextIndex);
      nextIndex = (next + 1) % static_cast<int>(slides.size());
      if (slides[static_cast<std::size_t>(next)].get() != currentSlide) {
        currentSlide = slides[static_cast<std::size_t>(next)].get();
        startTime = time;
        ShowCurrentSlide();
      }
    }
  }
  if (!heldAlone_ && SlidesLeft() < 2) {
    // A slide left alone fades in from the darkness it has reached and then
    // holds for good: no more fades, and its layer is not reset again.
    heldAlone_ = true;
    startTime = time - static_cast<float>(currentSlide->fadeIn.value) * (1 - Darkness(time, true));
  }
  SetFadeDarkness(Darkness(time, !heldAlone_));
  currentSlide->MoveSlide(time);
}

float DS_SlideShow_Light::Darkness(float time, bool fades_out) const {
  const auto fade_in = static_cast<float>(currentSlide->fadeIn.value);
  const auto hold = static_cast<float>(currentSlide->hold.value);
  const auto fade_out = static_cast<float>(currentSlide->fadeOut.value);
  const float t = time - startTime;
  float darkness = 0;
  if (t < fade_in)
    darkness = (fade_in - t) / fade_in;
  else if (fades_out && t > fade_in + hold)
    darkness = (t - (fade_in + hold)) / fade_out;
  // Time that runs backwards before a slide without fade-in would leave
  // the range.
  if (!(darkness >= 0)) darkness = 0;
  if (darkness > 1) darkness = 1;
  return darkness;
}

int DS_SlideShow_Light::SlidesLeft() const {
  return static_cast<int>(std::count_if(slides.begin(), slides.end(), [](const auto& s) { return s != nullptr; }));
}

void DS_SlideShow_Light::SetFadeDarkness(float darkness) {
  // Black at alpha 0 leaves every pixel as it is under each blend the
  // layers use (the source factor is always the source alpha), yet blending
  // it costs as much as drawing the picture. The quad then has nothing to
  // draw; the layer still sets the states it leaves behind, and every draw
  // sets its own vertex format and stream.
  const int alpha = static_cast<int>(darkness * 255.0f);
  fadeQuad.primitiveCount = alpha == 0 ? 0 : 2;
  // The vertices are rewritten only when the alpha changes: locking a
  // buffer the device may still be drawing from makes the caller wait for
  // the frames in flight (under Wine's Direct3D, spinning on a core the
  // rasteriser needs), and while a slide holds, the alpha stays 0.
  if (alpha == fadeAlpha_) return;
  layers::SetQuadAlphas(fadeQuad, darkness, darkness, darkness, darkness);
  fadeAlpha_ = alpha;
}

void DS_SlideShow_Light::Draw() {
  if (!currentSlide) return;
  currentSlide->DrawSlide();
  currentSlide->DrawSlideBorders();
  if (currentSlide->layer) currentSlide->layer->DrawFadeQuad(fadeQuad);
}

void DS_SlideShow_Light::ReleaseVolatileResources() {
  for (auto& slide : slides)
    if (slide && !slide->waitingForPreparation) slide->ReleaseVolatileResources();
}

void DS_SlideShow_Light::RecreateVolatileResources() {
  if (currentSlide) currentSlide->RecreateSlideResources();
}

void DS_SlideShow_Light::SetStretchAll(bool flag) {
  stretch_ = flag;
  for (auto& slide : slides)
    if (slide && !slide->waitingForPreparation) slide->SetSlideStretch(flag);
}
