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
#include "document/registry.h"
#include "params/function_controls.h"
#include "params/media_param.h"
#include "params/media_rectangle.h"
#include "params/scaled_param.h"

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

// The registry of object constructors and shader brushes.
ClassRegistry<DS_ABObj_Constructor>& ConstructorRegistry();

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
};
