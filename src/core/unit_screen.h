#pragma once
// What one screen's layers publish for everybody else: where the slide's
// background picture lies on the back buffer (ScreenMapping) and the
// matrices that map picture pixels to the screen (LayerCamera), together
// with the size of the screen's back buffer.
//
// Every device unit has its own UnitScreen, switched together with the
// unit's device: two screens of different sizes must not draw with each
// other's camera. The layer's Layout and capture operations write the
// current unit's values; parameters (MediaRectangle::Contains) and objects
// read them to turn layout coordinates into picture pixels and to learn the
// view size W x H that every object placement uses.

#include <cstdint>

#include "core/math.h"
#include "layers/quads.h"

namespace layers {

struct ScreenMapping {
  // Back-buffer width / layout width and back-buffer height / layout
  // height; 0 before the first layout.
  float scaleX = 0;
  float scaleY = 0;
  // The picture fitted into the layout area, in back-buffer pixels (the
  // fitted placement also when the layer stretches the picture).
  QuadSpec imageQuad;
  // Size of the background picture in pixels.
  int imageWidth = 0;
  int imageHeight = 0;
};

struct LayerCamera {
  // Picture pixels to layout coordinates; identity before the first layout.
  core::Matrix imageWorld = core::Identity();
  // The world of things placed directly in layout coordinates: identity
  // once a layout ran (zero before, as view and projection).
  core::Matrix plainWorld;
  core::Matrix view;
  core::Matrix projection;
};

struct UnitScreen {
  // The back buffer of the unit's device, as the host describes it.
  std::uint32_t backBufferWidth = 0;
  std::uint32_t backBufferHeight = 0;
  ScreenMapping mapping;
  LayerCamera camera;
};

// The screen of the unit being prepared or drawn. Until a unit selects its
// own, a process-wide fallback serves (tools and tests with one screen).
UnitScreen& CurrentUnitScreen();
// Makes screen current (null: back to the fallback). The caller keeps it
// alive while it is current.
void SetCurrentUnitScreen(UnitScreen* screen);

inline ScreenMapping& CurrentScreenMapping() { return CurrentUnitScreen().mapping; }
inline LayerCamera& CurrentLayerCamera() { return CurrentUnitScreen().camera; }

// Makes a fresh screen of its own current for its lifetime and then puts the
// previous one back, whatever happens in between (a failed test assertion
// included).
class ScopedUnitScreen {
 public:
  explicit ScopedUnitScreen(std::uint32_t back_buffer_width = 0, std::uint32_t back_buffer_height = 0);
  ScopedUnitScreen(const ScopedUnitScreen&) = delete;
  ScopedUnitScreen& operator=(const ScopedUnitScreen&) = delete;
  ~ScopedUnitScreen();

  UnitScreen& Screen() { return screen_; }

 private:
  UnitScreen screen_;
  UnitScreen* previous_;
};

}  // namespace layers
