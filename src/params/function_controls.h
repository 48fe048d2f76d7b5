#pragma once
// Controls that tie a parameter to a member function of the owning scene
// object, and the owner's list that holds them.

#include <memory>
#include <type_traits>
#include <vector>

#include "params/media_param.h"

namespace params {

// Calls owner->function(new value) whenever the bound parameter changes.
template <typename T, typename Owner>
class DS_FunLightCtrl final : public MediaControlT<MediaParamTB<T>> {
 public:
  using Function = void (Owner::*)(T);
  DS_FunLightCtrl(Owner* owner_, Function function_) : function(function_), owner(owner_) {}

  void OnParamChanged(MediaControl*) override {
    if (this->param && owner && function) (owner->*function)(this->param->value);
  }

  Function function;
  Owner* owner;
};

// Calls owner->function() whenever the bound parameter (any MediaParam)
// changes.
template <typename Owner>
class DS_FunLightCtrl2 final : public MediaControl {
 public:
  using Function = void (Owner::*)();
  DS_FunLightCtrl2(Owner* owner_, Function function_) : function(function_), owner(owner_) {}
  ~DS_FunLightCtrl2() override {
    if (param) param->RemoveControl(this);
  }

  void Detach() override { param = nullptr; }
  void OnParamChanged(MediaControl*) override {
    if (param && owner && function) (owner->*function)();
  }

  // Binds without the initial call: the function first runs at the next
  // change.
  void Bind(MediaParam* p) {
    if (param) param->RemoveControl(this);
    param = p;
    if (p) p->AddControl(this);
  }

  Function function;
  Owner* owner;
  MediaParam* param = nullptr;
};

// The controls an owner made for itself; owned, deleted with the owner.
// Whatever order the owner's parameters and this list die in, nothing freed
// is touched: a dying parameter detaches its controls, and a dying bound
// control unlinks itself from its live parameter.
class ControlList {
 public:
  ControlList() = default;
  // Controls are never copied; a copy of an owner makes its own bindings.
  ControlList(const ControlList&) {}
  ControlList& operator=(const ControlList&) { return *this; }

  MediaControl* Add(std::unique_ptr<MediaControl> control) {
    controls_.push_back(std::move(control));
    return controls_.back().get();
  }
  std::size_t Size() const { return controls_.size(); }
  void Clear() { controls_.clear(); }

 private:
  std::vector<std::unique_ptr<MediaControl>> controls_;
};

// Ties param to owner->function(value): the control is attached (and runs
// once at once, so the owner starts in step with the value) and kept in the
// owner's list.
template <typename T, typename Owner>
DS_FunLightCtrl<T, Owner>* BindFunction(ControlList& list, MediaParamTB<T>& param,
                                        std::type_identity_t<Owner>* owner,
                                        void (Owner::*function)(T)) {
  auto control = std::make_unique<DS_FunLightCtrl<T, Owner>>(owner, function);
  auto* raw = control.get();
  list.Add(std::move(control));
  raw->Attach(&param);
  return raw;
}

// Ties param to owner->function(): attached without the initial call.
template <typename Owner>
DS_FunLightCtrl2<Owner>* BindFunction(ControlList& list, MediaParam& param,
                                      std::type_identity_t<Owner>* owner,
                                      void (Owner::*function)()) {
  auto control = std::make_unique<DS_FunLightCtrl2<Owner>>(owner, function);
  auto* raw = control.get();
  list.Add(std::move(control));
  raw->Bind(&param);
  return raw;
}

}  // namespace params
