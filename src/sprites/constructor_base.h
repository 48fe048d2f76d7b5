#pragma once
// The three stored base levels of every object constructor:
//   DS_ABObj_Constructor  the item's display name
//   DS_ViewObjCtrl        the view rectangle and the speed of the private clock
//   DS_BaseSpriteProp     look and population of a sprite swarm
// Constructors are pure settings; the runtime objects that animate and draw
// them come with the behaviour.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math.h"
#include "document/archive.h"
#include "document/file_link.h"
#include "document/item.h"
#include "document/registry.h"
#include "layers/quads.h"
#include "params/function_controls.h"
#include "params/media_param.h"
#include "params/media_rectangle.h"
#include "params/scaled_param.h"

class DS_ABObj;

class DS_ABObj_Constructor : public DS_IOF_Item {
 public:
  DS_ABObj_Constructor();
  // Copies are made by Clone, each with its own bindings.
  DS_ABObj_Constructor(const DS_ABObj_Constructor&) = delete;
  DS_ABObj_Constructor& operator=(const DS_ABObj_Constructor&) = delete;
  ~DS_ABObj_Constructor() override;

  // The DS_ABObj_Constructor level: header, then the name.
  void Transfer(FieldIO& io) override;

  // A new constructor of this one's class with every stored setting copied,
  // made as reading a document makes it: the ConstructorRegistry creates it
  // and it reads this constructor's stored form, then DeriveAfterCopy runs.
  // Values no record stores (a clock, a measured picture aspect) start from
  // their defaults in the copy. Only registered classes can be cloned.
  std::unique_ptr<DS_ABObj_Constructor> Clone() const;

  // The runtime object that animates and draws this constructor's effect,
  // owning a copy of the settings. A family that has no runtime object
  // makes none (null) and its slide plays without it; the families that
  // play override this.
  virtual std::unique_ptr<DS_ABObj> CreateObject();
  // Hooks of the authoring tool's object model; they do nothing or answer 0
  // in every family that plays here.
  virtual void Reset() {}
  virtual void ReservedHookA(int argument) {}
  virtual void ReservedHookB(int argument) {}
  virtual int QueryA(int argument) { return 0; }
  virtual int QueryForObject(DS_ABObj* object) { return 0; }

  ClassHeader constructorHeader{u"DS_ABObj_Constructor", 1};
  // The display name the authoring tool showed; no effect on playback.
  std::u16string name;
};

// The registry of object constructors and shader brushes.
ClassRegistry<DS_ABObj_Constructor>& ConstructorRegistry();

class DS_ViewObjCtrl : public DS_ABObj_Constructor {
 public:
  DS_ViewObjCtrl();
  ~DS_ViewObjCtrl() override;

  // The DS_ViewObjCtrl level: header, rectangle, fractions, option, speed
  // (version 2 and later), then the DS_ABObj_Constructor level.
  void Transfer(FieldIO& io) override;

  // The view size W x H: the picture size the current screen's latest
  // layout published.
  static float ViewWidth();
  static float ViewHeight();

  // The view rectangle in view pixels as four vertices (x, y, z, u, v):
  // (L, B, 1, 0, 1), (L, T, 1, 0, 0), (R, B, 1, 1, 1), (R, T, 1, 1, 0).
  virtual layers::QuadSpec GetViewQuad() const;
  virtual bool HitTest(float x, float y) { return false; }

  // Advances the private clock for the slide time t (seconds): the step is
  // |t - lastTime|, at most 0.2 s, times speed / 50.
  void StepClock(float t);
  // The edges L, R, T, B of the view rectangle in view pixels.
  float ViewEdgeLeft() const { return viewLeft * ViewWidth(); }
  float ViewEdgeRight() const { return viewRight * ViewWidth(); }
  float ViewEdgeTop() const { return viewTop * ViewHeight(); }
  float ViewEdgeBottom() const { return viewBottom * ViewHeight(); }
  // (x, y, 0) with x uniform in [L, R] and y in [T, B] (x drawn first).
  core::Vec3 RandomPointInView() const;
  // Rewrites the pixel rectangle from the fractions for the current view
  // size; an edge is set (and its fraction follows) only when it differs.
  void ApplyViewToRect();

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
