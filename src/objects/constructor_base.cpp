#include "objects/constructor_base.h"

#include <cmath>

#include "core/random.h"
#include "core/scene_context.h"
#include "document/param_io.h"
#include "objects/runtime_object.h"

using params::UInt32Direct;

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

float DS_ViewObjCtrl::ViewWidth() { return static_cast<float>(core::CurrentScene().Screen().mapping.imageWidth); }
float DS_ViewObjCtrl::ViewHeight() { return static_cast<float>(core::CurrentScene().Screen().mapping.imageHeight); }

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

core::QuadSpec DS_ViewObjCtrl::GetViewQuad() const {
  return core::QuadSpec::Rectangle(ViewEdgeLeft(), ViewEdgeTop(), ViewEdgeRight(), ViewEdgeBottom());
}

void DS_ViewObjCtrl::StepClock(float t) {
  float d = std::fabs(t - lastTime);
  // A long pause never produces a jump.
  if (d > 0.2f) d = 0.2f;
  timeStep = d * (static_cast<float>(speed.value) * 0.02f);
  clock += timeStep;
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
  io.Float("viewLeft", viewLeft);
  io.Float("viewRight", viewRight);
  io.Float("viewTop", viewTop);
  io.Float("viewBottom", viewBottom);
  io.Byte("viewOption", viewOption);
  if (viewHeader.version >= 2) UInt32Direct(io, "speed", speed);
  DS_ABObj_Constructor::Transfer(io);
}
