#pragma once
// The two stored base levels of every object constructor (sprite swarms,
// shader brushes and 3D objects build on them):
//   DS_ABObj_Constructor  the item's display name
//   DS_ViewObjCtrl        the view rectangle and the speed of the private clock
// Constructors are pure settings; the runtime objects (objects/runtime_object.h)
// that animate and draw them come with the behaviour.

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
  virtual core::QuadSpec GetViewQuad() const;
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
