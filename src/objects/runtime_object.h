#pragma once
// DS_ABObj: what a slide keeps, moves and draws for each of its object
// constructors. The slide calls Move on its objects in list order every
// frame and hands each object its layer to draw with, from the last object
// to the first; an object that reads the picture drawn before it says so
// through NeedsBackgroundCopy.

#include <cstdint>
#include <memory>

#include "document/archive.h"
#include "objects/constructor_base.h"

class DS_2D_Light;

class DS_ABObj {
 public:
  // Takes ownership of the constructor copy the object reads its settings
  // from.
  explicit DS_ABObj(std::unique_ptr<DS_ABObj_Constructor> constructor_);
  DS_ABObj(const DS_ABObj&) = delete;
  DS_ABObj& operator=(const DS_ABObj&) = delete;
  virtual ~DS_ABObj();

  // Draws the object through its layer's drawing services.
  virtual void Render(DS_2D_Light& layer) {}
  // Draws the object's view rectangle as a marker (an editing aid).
  virtual void DrawBounds(DS_2D_Light& layer, bool flag) {}
  // Per-frame update with the slide time in seconds.
  virtual void Move(float time) {}
  // Re-derives pixel geometry after the view size changed.
  virtual void OnViewChanged() {}
  virtual bool NeedsBackgroundCopy() const { return false; }
  virtual bool HitTest(const ::Point& point) { return false; }
  // Asks the constructor about this object.
  virtual int QueryConstructor();

  std::unique_ptr<DS_ABObj_Constructor> constructor;
  std::uint32_t reserved = 0;  // carried along, not used
};
