#pragma once
// The three stored base levels of every object constructor:
//   DS_ABObj_Constructor  the item's display name
//   DS_ViewObjCtrl        the view rectangle and the speed of the private clock
//   DS_BaseSpriteProp     look and population of a sprite swarm
// Constructors are pure settings; the runtime objects that animate and draw
// them come with the behaviour.

#include <cstdint>
#include <string>
#include <vector>

#include "document/archive.h"
#include "document/file_link.h"
#include "document/item.h"
#include "params/function_controls.h"
#include "params/media_param.h"
#include "params/media_rectangle.h"
#include "params/scaled_param.h"
#include "sprites/sprite_instance.h"

class DS_ABObj_Constructor : public DS_IOF_Item {
 public:
  DS_ABObj_Constructor();
  // Copies are made by each class's Clone together with its own bindings.
  DS_ABObj_Constructor(const DS_ABObj_Constructor&) = delete;
  DS_ABObj_Constructor& operator=(const DS_ABObj_Constructor&) = delete;
  ~DS_ABObj_Constructor() override;

  // The DS_ABObj_Constructor level: header, then the name.
  void Transfer(FieldIO& io) override;

  ClassHeader constructorHeader{u"DS_ABObj_Constructor", 1};
  // The display name the authoring tool showed; no effect on playback.
  std::u16string name;
};

class DS_ViewObjCtrl : public DS_ABObj_Constructor {
 public:
  DS_ViewObjCtrl();
  ~DS_ViewObjCtrl() override;

  // The DS_ViewObjCtrl level: header, rectangle, fractions, option, speed
  // (version 2 and later), then the DS_ABObj_Constructor level.
  void Transfer(FieldIO& io) override;

  // The view size W x H: the picture size the latest layout published.
  static float ViewWidth();
  static float ViewHeight();

  // Steps the private clock to the slide time t (seconds): the step is
  // |t - lastTime|, at most 0.2, times speed / 50, so a long pause never
  // makes a jump and a restarted slide still steps forward.
  void StepClock(float t);

  // The view rectangle's edges in view pixels.
  float ViewEdgeLeft() const { return viewLeft * ViewWidth(); }
  float ViewEdgeRight() const { return viewRight * ViewWidth(); }
  float ViewEdgeTop() const { return viewTop * ViewHeight(); }
  float ViewEdgeBottom() const { return viewBottom * ViewHeight(); }
  // A uniform point of the view rectangle (x drawn first), z = 0.
  core::Vec3 RandomPointInView() const;

  ClassHeader viewHeader{u"DS_ViewObjCtrl", 2};
  // Pixel rectangle: x1 left, x2 right, y1 top, y2 bottom; the extras are
  // carried along unused.
  params::MediaRectangle viewRect;
  // Percent; the private clock runs at speed / 50 times real time.
  params::MediaParamT<std::uint32_t> speed{50};
  std::uint8_t viewOption = 0;
  // The view rectangle as fractions of W x H; authoritative during playback.
  float viewLeft = 0, viewRight = 1, viewTop = 0, viewBottom = 1;
  float timeStep = 0;
  float clock = 0;
  float lastTime = 0;

 protected:
  // The controls that keep the fractions in step with the pixel edges.
  params::ControlList viewControls;

 private:
  void OnLeftChanged(int left);
  void OnRightChanged(int right);
  void OnTopChanged(int top);
  void OnBottomChanged(int bottom);
};

class DS_BaseSpriteProp : public DS_ViewObjCtrl {
 public:
  static constexpr std::int32_t kCurrentVersion = 6;

  DS_BaseSpriteProp();
  ~DS_BaseSpriteProp() override;

  // The DS_BaseSpriteProp level: header, the DS_ViewObjCtrl level, then the
  // sprite fields (which depend on the level's version).
  void Transfer(FieldIO& io) override;

  // (Re)starts one sprite; each family places it its own way.
  virtual void SpawnSprite(SpriteInstance& sprite) {}
  // Moves one sprite by the current timeStep; each family moves its own way.
  virtual void UpdateSprite(SpriteInstance& sprite) {}
  // The sheet frame after index.
  virtual std::uint32_t NextFrame(std::uint32_t index);

  // The common start of every sprite: no motion, upright axes, a scale drawn
  // from [minScale, maxScale] and the size that follows from it.
  void InitSpriteInstance(SpriteInstance& sprite);
  // Half sizes from the sprite's scale and aspect: the longer side is
  // scale x size.
  void ApplySpriteSize(SpriteInstance& sprite) const;
  // ARGB from the tint and opacity x alphaFactor.
  void UpdateVertexColor(SpriteInstance& sprite) const;
  // The fade shared by the pulsing families: alphaFactor moves by alphaRate
  // and turns at the bounds; below minAlpha the sprite starts again
  // elsewhere. Ends with UpdateVertexColor.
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

  // Height / width of the sprite picture as the image cache reports it; the
  // runtime array sets it when it loads the picture.
  float pictureAspect = 1;
};
