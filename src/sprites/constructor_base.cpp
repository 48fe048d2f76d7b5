#include "sprites/constructor_base.h"

#include "layers/screen_mapping.h"
#include "params/param_io.h"

using params::UInt32Direct;
using params::UInt32Set;
using params::ULongDirect;
using params::Int32Direct;

// --- DS_ABObj_Constructor ---------------------------------------------------

ClassRegistry<DS_ABObj_Constructor>& ConstructorRegistry() {
  static ClassRegistry<DS_ABObj_Constructor> registry("ConstructorRegistry");
  return registry;
}

DS_ABObj_Constructor::DS_ABObj_Constructor() = default;
DS_ABObj_Constructor::~DS_ABObj_Constructor() = default;

void DS_ABObj_Constructor::Transfer(FieldIO& io) {
  Header(io, constructorHeader);
  io.String("name", name);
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

float DS_ViewObjCtrl::ViewWidth() { return static_cast<float>(layers::CurrentScreenMapping().imageWidth); }
float DS_ViewObjCtrl::ViewHeight() { return static_cast<float>(layers::CurrentScreenMapping().imageHeight); }

// Without a laid-out picture (view size 0) a pixel edge has no fraction; the
// fraction then keeps its value instead of becoming infinite.
void DS_ViewObjCtrl::OnLeftChanged(int left) {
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

void DS_ViewObjCtrl::Transfer(FieldIO& io) {
  Header(io, viewHeader);
  params::RectangleDirect(io, "viewRect", viewRect);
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
