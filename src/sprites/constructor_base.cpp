/*
 * Implements the settings levels shared by the sprite families: storing them, turning view
 * fractions into pixels, and the per-sprite arithmetic that the families call from their spawn and
 * update steps. Each Transfer handles its own level and calls the one below it, so reading and
 * writing follow one sequence of fields. In playback StepClock must run first, because timeStep
 * drives the sprites' motion and the pulse. The view is held twice, as pixel edges and as
 * fractions; bound controls carry pixel changes into the fractions, and ApplyViewToRect goes the
 * other way.
 */
#include "sprites/constructor_base.h"

#include <cmath>

#include "core/random.h"
#include "document/resource_manager.h"
#include "layers/screen_mapping.h"
#include "params/param_io.h"
#include "sprites/runtime_object.h"
#include "sprites/sprite_array.h"

using params::UInt32Direct;
using params::UInt32Set;
using params::ULongDirect;
using params::Int32Direct;

// --- DS_ABObj_Constructor ---------------------------------------------------

ClassRegistry<DS_ABObj_Constructor>& ConstructorRegistry() {
  // A function-local static is built on the first call, so registrations made during static
  // initialization in other source files find it ready, whatever order those files initialize in.
  static ClassRegistry<DS_ABObj_Constructor> registry("ConstructorRegistry");
  return registry;
}

DS_ABObj_Constructor::DS_ABObj_Constructor() = default;
DS_ABObj_Constructor::~DS_ABObj_Constructor() = default;

void DS_ABObj_Constructor::Transfer(FieldIO& io) {
  Header(io, constructorHeader);
  io.String("name", name);
}

std::unique_ptr<DS_ABObj> DS_ABObj_Constructor::CreateObject() { return nullptr; }

std::unique_ptr<DS_ABObj_Constructor> DS_ABObj_Constructor::Clone() const {
  // Every factory of the registry makes a DS_ABObj_Constructor.
  return std::unique_ptr<DS_ABObj_Constructor>(
      static_cast<DS_ABObj_Constructor*>(CloneStored(*this, ConstructorRegistry()).release()));
}

// --- DS_ViewObjCtrl ---------------------------------------------------------

DS_ViewObjCtrl::DS_ViewObjCtrl() {
  // Each pixel edge keeps its fraction in step. Binding runs each control
  // once; the fractions then take their defaults (the whole view).
  params::BindFunction(viewControls, viewRect.x1, this, &DS_ViewObjCtrl::OnLeftChanged);
  params::BindFunction(viewControls, viewRect.x2, this, &DS_ViewObjCtrl::OnRightChanged);
  params::BindFunction(viewControls, viewRect.y1, this, &DS_ViewObjCtrl::OnTopChanged);
  params::BindFunction(viewControls, viewRect.y2, this, &DS_ViewObjCtrl::OnBottomChanged);
  viewLeft = 0, viewRight = 1, viewTop = 0, viewBottom = 1;
}

DS_ViewObjCtrl::~DS_ViewObjCtrl() = default;

// The mapping is looked up on each call, so the same fractions give new pixel edges as soon as the
// picture size changes.
float DS_ViewObjCtrl::ViewWidth() { return static_cast<float>(layers::CurrentScreenMapping().imageWidth); }
float DS_ViewObjCtrl::ViewHeight() { return static_cast<float>(layers::CurrentScreenMapping().imageHeight); }

// Without a laid-out picture (view size 0) a pixel edge has no fraction; the
// fraction then keeps its value instead of becoming infinite.
void DS_ViewObjCtrl::OnLeftChanged(int left) {
  // With a view 800 wide, a left edge of 200 gives 0.25.
  if (ViewWidth() != 0) viewLeft = static_cast<float>(left) / ViewWidth();
}
void DS_ViewObjCtrl::OnRightChanged(int right) {
  if (ViewWidth() != 0) viewRight = static_cast<float>(right) / ViewWidth();
}
void DS_ViewObjCtrl::OnTopChanged(int top) {
  if (ViewHeight() != 0) viewTop = static_cast<float>(top) / ViewHeight();
}
void DS_ViewObjCtrl::OnBottomChanged(int bottom) {
  if (ViewHeight() != 0) viewBottom = static_cast<float>(bottom) / ViewHeight();
}

layers::QuadSpec DS_ViewObjCtrl::GetViewQuad() const {
  return layers::QuadSpec::Rectangle(ViewEdgeLeft(), ViewEdgeTop(), ViewEdgeRight(), ViewEdgeBottom());
}

void DS_ViewObjCtrl::StepClock(float t) {
  // The distance is absolute, so a slide time that jumps backwards still moves the clock forwards.
  float d = std::fabs(t - lastTime);
  // A long pause never produces a jump.
  if (d > 0.2f) d = 0.2f;
  // The cap comes before the speed factor: after a 3 s pause, speed 50 (factor 1) steps 0.2 and
  // speed 100 (factor 2) steps 0.4.
  timeStep = d * (static_cast<float>(speed.value) * 0.02f);
  clock += timeStep;
  // The full time is remembered, so whatever the cap cut off is not made up on later steps.
  lastTime = t;
}

core::Vec3 DS_ViewObjCtrl::RandomPointInView() const {
  const float left = ViewEdgeLeft(), top = ViewEdgeTop();
  const float x = left + core::RandomUnit() * (ViewEdgeRight() - left);
  const float y = top + core::RandomUnit() * (ViewEdgeBottom() - top);
  return {x, y, 0};
}

void DS_ViewObjCtrl::ApplyViewToRect() {
  const auto set_edge = [](params::MediaParamT<int>& edge, float pixels) {
    const int v = static_cast<int>(pixels);
    // Skipping an equal edge also protects the fraction from rounding: 0.3337 of 1000 pixels
    // truncates to 333, and setting 333 again would turn the fraction into 0.333.
    if (edge.value != v) edge.SetValue(v);
  };
  // Setting an edge recomputes its fraction, so each edge takes its value
  // from the fractions as they were before any of them changed.
  const float left = ViewEdgeLeft(), right = ViewEdgeRight(), top = ViewEdgeTop(), bottom = ViewEdgeBottom();
  set_edge(viewRect.x1, left);
  set_edge(viewRect.x2, right);
  set_edge(viewRect.y1, top);
  set_edge(viewRect.y2, bottom);
}

void DS_ViewObjCtrl::Transfer(FieldIO& io) {
  Header(io, viewHeader);
  params::RectangleDirect(io, "viewRect", viewRect);
  // The fractions come after the rectangle, so on reading the stored values win over any that the
  // edge controls derived from the pixels.
  io.Float("viewLeft", viewLeft);
  io.Float("viewRight", viewRight);
  io.Float("viewTop", viewTop);
  io.Float("viewBottom", viewBottom);
  io.Byte("viewOption", viewOption);
  if (viewHeader.version >= 2) UInt32Direct(io, "speed", speed);
  DS_ABObj_Constructor::Transfer(io);
}

// --- DS_BaseSpriteProp ------------------------------------------------------

DS_BaseSpriteProp::DS_BaseSpriteProp() = default;
DS_BaseSpriteProp::~DS_BaseSpriteProp() = default;

void DS_BaseSpriteProp::Transfer(FieldIO& io) {
  Header(io, spriteHeader);
  // Taken once the header has been handled, since this number decides which of the fields below
  // are in the record.
  const std::int32_t version = spriteHeader.version;
  // The view level sits between this level's header and its fields.
  BaseLevel(io, [&] { DS_ViewObjCtrl::Transfer(io); });
  UInt32Direct(io, "count", count);
  // Older files kept the speed here; it replaces the one the view level read.
  if (version < 3) UInt32Direct(io, "speed", speed);
  UInt32Direct(io, "size", size);
  UInt32Set(io, "transparency", transparency);
  ULongDirect(io, "additive", additive);
  Int32Direct(io, "color", color);
  io.Float("pulseSpeed", pulseSpeed);
  io.Float("minAlpha", minAlpha);
  io.Float("maxAlpha", maxAlpha);
  io.Float("minScale", minScale);
  io.Float("maxScale", maxScale);
  if (version == 1) {
    Array(io, "legacyFrames", legacyFrames, kMinLibraryFileBytes,
          [&](LibraryFile& frame) { io.LibraryFile("", frame); });
    io.LibraryFile("legacyGlow", legacyGlow);
  } else {
    image.Transfer(io, "image");
    glowImage.Transfer(io, "glowImage");
  }
  io.UInt32("reservedCount", reservedCount);
  io.Float("reservedRate", reservedRate);
  io.UInt32("frameCount", frameCount);
  io.Float("frameRate", frameRate);
  io.Byte("sheetAnimation", sheetAnimation);
  if (version == 1) {
    Array(io, "legacyDurations", legacyDurations, sizeof(float), [&](float& d) { io.Float("", d); });
    // A version-1 record ends here; the later settings keep the values they had.
    return;
  }
  if (version >= 4) {
    // The field goes through an unsigned copy in both directions: filled before the call for
    // writing, copied back after it for reading.
    std::uint32_t kind = static_cast<std::uint32_t>(imageKind);
    io.ULong("imageKind", kind);
    imageKind = static_cast<std::int32_t>(kind);
  }
  if (version >= 5) {
    ULongDirect(io, "flipVertical", flipVertical);
    ULongDirect(io, "flipHorizontal", flipHorizontal);
  }
  if (version >= 6) ULongDirect(io, "freezeGeometry", freezeGeometry);
}

std::unique_ptr<DS_ABObj> DS_BaseSpriteProp::CreateObject() {
  // Conversion has to come before the sprite array clones this object, because the clone is made
  // from the stored form, which for version 1 has no place for the image links.
  ConvertLegacyPictures();
  return CreateSpriteArray(*this);
}

void DS_BaseSpriteProp::ConvertLegacyPictures() {
  if (DS_DocResManager* manager = CurrentResourceManager()) {
    // A link that already has a name is kept, so the embedded frames do not replace it.
    if (image.key.name.empty()) manager->AddImageFrames(legacyFrames, legacyDurations, image);
    if (legacyGlow.size() > 0) manager->AddImageFile(legacyGlow, glowImage);
  }
  // With the lists emptied and the version raised, a later call has no embedded pictures left to
  // add.
  legacyFrames.clear();
  legacyDurations.clear();
  legacyGlow = LibraryFile();
  if (spriteHeader.version == 1) spriteHeader.version = 2;
}

std::unique_ptr<DS_BaseSpriteProp> DS_BaseSpriteProp::Clone() const {
  // The copy is of this object's class, so a sprite family.
  return std::unique_ptr<DS_BaseSpriteProp>(static_cast<DS_BaseSpriteProp*>(DS_ABObj_Constructor::Clone().release()));
}

std::uint32_t DS_BaseSpriteProp::NextFrame(std::uint32_t index) const {
  // A stored sheet may claim no frames at all.
  return frameCount == 0 ? 0 : (index + 1) % frameCount;
}

void DS_BaseSpriteProp::InitSpriteInstance(SpriteInstance& sprite) const {
  sprite.baseVelocity = {};
  sprite.velocity = {};
  sprite.aspect = pictureAspect;
  // Frames lie side by side, so one frame is frameCount times narrower than the sheet: a sheet of
  // aspect 0.25 with 4 frames has square frames.
  if (sheetAnimation) sprite.aspect *= static_cast<float>(frameCount);
  sprite.axisX = {1, 0, 0};
  sprite.axisY = {0, 1, 0};
  // A fixed starting place; the fish and flow families replace it with a random point when they
  // spawn the sprite.
  sprite.position = {100, 100, 0};
  sprite.scale = minScale + core::RandomUnit() * (maxScale - minScale);
  // Must follow the aspect and scale, which it reads.
  ApplySpriteSize(sprite);
}

void DS_BaseSpriteProp::ApplySpriteSize(SpriteInstance& sprite) const {
  // Half the longer side: size 100 at scale 1 gives 50, so aspect 0.5 yields half sizes 50 x 25
  // and aspect 2 yields 25 x 50.
  const float extent = sprite.scale * static_cast<float>(size.value) * 0.5f;
  if (sprite.aspect < 1) {
    sprite.halfWidth = extent;
    sprite.halfHeight = sprite.aspect * extent;
  } else {
    sprite.halfHeight = extent;
    sprite.halfWidth = extent / sprite.aspect;
  }
}

void DS_BaseSpriteProp::UpdateVertexColor(SpriteInstance& sprite) const {
  const std::uint32_t alpha =
      static_cast<std::uint32_t>(static_cast<int>(static_cast<float>(Opacity()) * sprite.alphaFactor)) & 0xFFu;
  const std::uint32_t c = color.value;  // COLORREF: red in the lowest byte
  const std::uint32_t r = c & 0xFFu, g = (c >> 8) & 0xFFu, b = (c >> 16) & 0xFFu;
  // Red and blue swap places: colour 0x0000FF (red) with opacity 255 and factor 0.5 gives alpha
  // 127 and the value 0x7FFF0000.
  sprite.vertexColor = alpha << 24 | r << 16 | g << 8 | b;
}

void DS_BaseSpriteProp::PulseAlpha(SpriteInstance& sprite) {
  sprite.alphaFactor += timeStep * sprite.alphaRate;
  if (sprite.alphaFactor < minAlpha) {
    // Spawning comes before the two assignments below because a family's SpawnSprite may draw its
    // own alphaFactor, as ghosts and rain do; the fade must resume from minAlpha.
    SpawnSprite(sprite);
    sprite.alphaFactor = minAlpha;
    sprite.alphaRate = -sprite.alphaRate;
  } else if (sprite.alphaFactor > maxAlpha) {
    sprite.alphaFactor = maxAlpha;
    sprite.alphaRate = -sprite.alphaRate;
  }
  // Runs last so that the colour reflects the clamped factor, replacing any colour set during the
  // respawn.
  UpdateVertexColor(sprite);
}
