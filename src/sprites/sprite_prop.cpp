/*
 * Stores the settings that the sprite families share, turns them into a runtime sprite array, and
 * supplies the sizing, colouring and fading steps the families build on. Creating the object first
 * converts pictures held in the oldest form, then clones the constructor; the array owns that
 * clone and steps its clock. Each new sprite is initialised, coloured and then spawned, in that
 * order, and later moves through its family's update.
 */
#include "sprites/sprite_prop.h"

#include "core/random.h"
#include "document/param_io.h"
#include "document/resource_manager.h"
#include "sprites/sprite_array.h"

using params::UInt32Direct;
using params::UInt32Set;
using params::ULongDirect;
using params::Int32Direct;

// --- DS_BaseSpriteProp ------------------------------------------------------

DS_BaseSpriteProp::DS_BaseSpriteProp() = default;
DS_BaseSpriteProp::~DS_BaseSpriteProp() = default;

void DS_BaseSpriteProp::Transfer(FieldIO& io) {
  Header(io, spriteHeader);
  // The version picks the layout, and the order of the calls below is the stored order. Fields a
  // version lacks are not touched by the calls here.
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
    return;
  }
  if (version >= 4) {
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
  // Must come before the copy is made, so that the array's clone already holds the converted
  // pictures.
  ConvertLegacyPictures();
  return CreateSpriteArray(*this);
}

void DS_BaseSpriteProp::ConvertLegacyPictures() {
  if (DS_DocResManager* manager = core::CurrentScene().resources) {
    if (image.key.name.empty()) manager->AddImageFrames(legacyFrames, legacyDurations, image);
    if (legacyGlow.size() > 0) manager->AddImageFile(legacyGlow, glowImage);
  }
  legacyFrames.clear();
  legacyDurations.clear();
  legacyGlow = LibraryFile();
  // The legacy lists are now empty, so the version must leave 1, the value that makes Transfer use
  // them instead of image and glowImage.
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
  // Sheet frames lie side by side, so one frame is narrower than the picture: a 400 x 100 sheet of
  // 4 frames has 0.25 * 4 = 1, a square.
  if (sheetAnimation) sprite.aspect *= static_cast<float>(frameCount);
  sprite.axisX = {1, 0, 0};
  sprite.axisY = {0, 1, 0};
  sprite.position = {100, 100, 0};
  sprite.scale = minScale + core::RandomUnit() * (maxScale - minScale);
  // Needs the aspect and scale set above; some spawns, such as grass, read the resulting half
  // height.
  ApplySpriteSize(sprite);
}

void DS_BaseSpriteProp::ApplySpriteSize(SpriteInstance& sprite) const {
  const float extent = sprite.scale * static_cast<float>(size.value) * 0.5f;
  // The longer side gets the full scaled size. With size 100 and scale 1, aspect 0.5 gives 100 x
  // 50 pixels and aspect 2 gives 50 x 100.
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
  // Red and blue trade places: opacity 200, factor 0.5 and colour 0x332211 give 0x64112233.
  sprite.vertexColor = alpha << 24 | r << 16 | g << 8 | b;
}

void DS_BaseSpriteProp::PulseAlpha(SpriteInstance& sprite) {
  sprite.alphaFactor += timeStep * sprite.alphaRate;
  if (sprite.alphaFactor < minAlpha) {
    SpawnSprite(sprite);
    // Set after the spawn, because a family's SpawnSprite may draw a random alphaFactor; the fade
    // must restart from the bottom.
    sprite.alphaFactor = minAlpha;
    sprite.alphaRate = -sprite.alphaRate;
  } else if (sprite.alphaFactor > maxAlpha) {
    sprite.alphaFactor = maxAlpha;
    sprite.alphaRate = -sprite.alphaRate;
  }
  UpdateVertexColor(sprite);
}
