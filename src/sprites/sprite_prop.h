#pragma once
// DS_BaseSpriteProp: the stored level that every sprite family shares (look
// and population of a swarm), above the object constructor base, and the
// sprites a runtime sprite array keeps for it.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.h"
#include "document/file_link.h"
#include "objects/constructor_base.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

// One sprite of a swarm: kept by the runtime sprite array, set up and moved
// by its constructor. Positions are view pixels, y downwards.
struct SpriteInstance {
  core::Vec3 baseVelocity;  // added to the motion by some families
  core::Vec3 velocity;      // direction or velocity, per family
  core::Vec3 position;      // centre
  float scale = 1;
  core::Matrix spin = core::Identity();  // fog only
  float halfWidth = 0;
  float halfHeight = 0;
  float aspect = 1;  // picture (or sheet frame) height / width
  core::Vec3 axisX{1, 0, 0};
  core::Vec3 axisY{0, 1, 0};
  float alphaFactor = 1;  // multiplies the opacity
  float timer = 0;        // a clock value a family remembers
  std::uint32_t vertexColor = 0;  // ARGB
  float alphaRate = 0;            // +-pulseSpeed
};

class DS_BaseSpriteProp : public DS_ViewObjCtrl {
 public:
  static constexpr std::int32_t kCurrentVersion = 6;

  DS_BaseSpriteProp();
  ~DS_BaseSpriteProp() override;

  // The DS_BaseSpriteProp level: header, the DS_ViewObjCtrl level, then the
  // sprite fields (which depend on the level's version).
  void Transfer(FieldIO& io) override;

  // A sprite array that owns Clone() of this constructor (see
  // CreateSpriteArray), after the pictures of a version-1 record have moved
  // to the resource manager.
  std::unique_ptr<DS_ABObj> CreateObject() override;
  // Registers the pictures a version-1 record embedded with the current
  // resource manager and points the links at them: the frames (with their
  // durations) when image is empty, the glow picture when it holds data.
  // The embedded lists are empty afterwards, and a version-1 sprite level
  // becomes version 2 (the same record with links in place of the embedded
  // pictures), so that its stored form, and with it Clone, keeps the links.
  void ConvertLegacyPictures();

  // Each family (re)starts and advances its sprites by timeStep.
  virtual void SpawnSprite(SpriteInstance& sprite) {}
  virtual void UpdateSprite(SpriteInstance& sprite) {}
  // The sheet frame after index; 0 for a sheet without frames.
  virtual std::uint32_t NextFrame(std::uint32_t index) const;
  // DS_ABObj_Constructor::Clone, seen as a sprite family (the copy is of
  // this object's class).
  std::unique_ptr<DS_BaseSpriteProp> Clone() const;

  // Zeroes the motion, takes the picture's aspect (one sheet frame's when
  // sheetAnimation is set), draws the scale from [minScale, maxScale] and
  // sizes the sprite so that its longer side is scale x size.
  void InitSpriteInstance(SpriteInstance& sprite) const;
  // vertexColor = int(opacity x alphaFactor) as alpha over the colour.
  void UpdateVertexColor(SpriteInstance& sprite) const;
  // The opacity from the transparency setting: 255 at 0 %, 0 at 100 %.
  unsigned char Opacity() const { return transparency.derived; }
  // Half sizes from the sprite's scale and aspect: the longer side is
  // scale x size.
  void ApplySpriteSize(SpriteInstance& sprite) const;
  // The fade of the pulsing families: alphaFactor moves by alphaRate and
  // turns at the bounds; below minAlpha the sprite starts again elsewhere
  // (SpawnSprite). Ends with UpdateVertexColor.
  void PulseAlpha(SpriteInstance& sprite);

  ClassHeader spriteHeader{u"DS_BaseSpriteProp", kCurrentVersion};
  params::MediaParamT<std::uint32_t> count{1};
  params::MediaParamT<std::uint32_t> size{0};
  // Transparency percent; derived = opacity = byte(255 - 2.55 x setting).
  params::UINTSclaleTo<unsigned char> transparency{0, -2.55f, 255.0f};
  params::MediaParamT<std::int32_t> additive{0};
  params::MediaColor color{0xFFFFFF};  // COLORREF 0x00BBGGRR
  float pulseSpeed = 0;
  float minAlpha = 0, maxAlpha = 1;
  float minScale = 1, maxScale = 1;
  DS_ImageFileLink image;
  DS_ImageFileLink glowImage;
  std::uint32_t reservedCount = 1;
  float reservedRate = 0;
  std::uint32_t frameCount = 1;
  float frameRate = 0;
  std::uint8_t sheetAnimation = 0;
  std::int32_t imageKind = 0;  // 1: image names a stored frame sequence
  params::MediaParamT<std::int32_t> flipVertical{0};
  params::MediaParamT<std::int32_t> flipHorizontal{0};
  params::MediaParamT<std::int32_t> freezeGeometry{0};

  // Storage of version-1 records: embedded frame images, their durations
  // and one embedded glow image.
  std::vector<LibraryFile> legacyFrames;
  std::vector<float> legacyDurations;
  LibraryFile legacyGlow;

  // The picture's height / width as the image cache reports it; the runtime
  // object sets it when it loads the picture.
  float pictureAspect = 1;
};
