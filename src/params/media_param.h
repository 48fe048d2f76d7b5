#pragma once
// Media parameters and controls. A parameter owns a value and a list of
// attached controls and tells every control when the value changes; a
// control reacts (recomputes a derived value, calls a member function of the
// owning scene object, or keeps the undo history). The document stores only
// the values; everything derived follows through the controls.

#include <cstdint>
#include <string>
#include <vector>

#include "core/point.h"

namespace params {

class MediaControl;
class UndoCtrl;

// Two 32-bit integers, as the document stores a point.
using tagPOINT = ::Point;

using ds_string = std::u16string;

// Base of every parameter: the list of attached controls (not owned).
class MediaParam {
 public:
  MediaParam() = default;
  // A copy starts with an empty control list: controls are never copied.
  MediaParam(const MediaParam&) {}
  // Assignment keeps this parameter's own controls.
  MediaParam& operator=(const MediaParam&) { return *this; }
  // Detaches every control still attached (their parameter pointers become
  // null); the controls themselves live on with their owners.
  virtual ~MediaParam();

  // An editing hook of the authoring tool; does nothing here.
  virtual void Edit(int context, UndoCtrl* source) {}

  // Calls OnParamChanged(source) on every attached control in attachment
  // order, skipping the control that equals source (null notifies all).
  void NotifyChanged(MediaControl* source = nullptr);

  // List maintenance used by the controls.
  void AddControl(MediaControl* control);
  // Removes every entry that points to the control.
  void RemoveControl(MediaControl* control);
  const std::vector<MediaControl*>& Controls() const { return controls_; }

 private:
  std::vector<MediaControl*> controls_;
};

// Base of every control.
class MediaControl {
 public:
  MediaControl() = default;
  MediaControl(const MediaControl&) = delete;
  MediaControl& operator=(const MediaControl&) = delete;
  virtual ~MediaControl() = default;

  // The parameter is going away: forget it.
  virtual void Detach() {}
  virtual bool QueryFlag() const { return false; }
  // React to a new value; source is the control that caused the change, or
  // null.
  virtual void OnParamChanged(MediaControl* source) = 0;
};

// A control bound to one parameter of type P.
template <typename P>
class MediaControlT : public MediaControl {
 public:
  MediaControlT() = default;
  ~MediaControlT() override { Unlink(); }

  void Detach() override { param = nullptr; }

  // Unlinks from a previous parameter, binds to p, appends itself to p's
  // list and runs once so that it starts in step with p's value.
  void Attach(P* p) {
    Unlink();
    param = p;
    if (p) {
      p->AddControl(this);
      OnParamChanged(nullptr);
    }
  }

  P* param = nullptr;

 protected:
  void Unlink() {
    if (param) param->RemoveControl(this);
    param = nullptr;
  }
};

// A parameter holding a value of type T.
template <typename T>
class MediaParamTB : public MediaParam {
 public:
  MediaParamTB() : value() {}
  explicit MediaParamTB(const T& v) : value(v) {}
  MediaParamTB(const MediaParamTB& other) : MediaParam(other), value(other.value) {}
  // Copies the value only, without telling any control.
  MediaParamTB& operator=(const MediaParamTB& other) {
    value = other.value;
    return *this;
  }

  // Stores v and notifies every control, only if v differs from the value.
  void SetValue(const T& v) {
    if (v == value) return;
    value = v;
    NotifyChanged(nullptr);
  }

  T value;
};

// The authoring tool's undo history of one parameter. In the screensaver
// only OnParamChanged runs, but every MediaParamT carries one as its first
// control so that the undo control is always told before owner bindings.
class UndoCtrl : public MediaControl {
 public:
  // Restores the previous recorded value (if any) and notifies with this
  // control as the source.
  virtual void StepBack() = 0;
  // Re-applies the value undone by the latest StepBack.
  virtual void StepForward() = 0;
  // Records the current shadow value as the newest entry.
  virtual void Record() = 0;
};

template <typename T>
class MediaParamT;

template <typename T>
class UndoCtrlT final : public UndoCtrl {
 public:
  static constexpr std::size_t kMaxEntries = 20;

  UndoCtrlT() : shadow() {}
  ~UndoCtrlT() override;

  void Detach() override { param = nullptr; }
  void OnParamChanged(MediaControl* source) override;
  void StepBack() override;
  void StepForward() override;
  void Record() override;

  // The history, newest entry first, and the position in it: position 0 is
  // the newest entry, position == size is past the oldest.
  const std::vector<T>& History() const { return history_; }
  std::size_t Position() const { return position_; }

  T shadow;
  MediaParamT<T>* param = nullptr;

 private:
  void StoreShadow();

  std::vector<T> history_;
  std::size_t position_ = 0;
};

// A parameter with its embedded undo control, attached first.
template <typename T>
class MediaParamT : public MediaParamTB<T> {
 public:
  MediaParamT() { AttachUndo(); }
  explicit MediaParamT(const T& v) : MediaParamTB<T>(v) { AttachUndo(); }
  // Copies the value; the copy gets a fresh undo control and no other
  // controls.
  MediaParamT(const MediaParamT& other) : MediaParamTB<T>(other) { AttachUndo(); }
  MediaParamT& operator=(const MediaParamT& other) {
    MediaParamTB<T>::operator=(other);
    return *this;
  }

  UndoCtrlT<T> undo;

 private:
  void AttachUndo() {
    undo.param = this;
    this->AddControl(&undo);
    undo.shadow = this->value;
  }
};

// The document's "unsigned long" values (colours, flag words) are 32 bits
// wide on every platform.
using ulong32 = std::uint32_t;

// A colour 0xAARRGGBB (or, where a class says so, a COLORREF 0x00BBGGRR).
class MediaColor : public MediaParamT<ulong32> {
 public:
  MediaColor() = default;
  explicit MediaColor(ulong32 v) : MediaParamT<ulong32>(v) {}
};

// --- UndoCtrlT --------------------------------------------------------------

template <typename T>
UndoCtrlT<T>::~UndoCtrlT() {
  // The undo control dies before the parameter part it is embedded in; it
  // leaves the list so that the parameter never detaches a dead control.
  if (param) param->RemoveControl(this);
}

template <typename T>
void UndoCtrlT<T>::OnParamChanged(MediaControl*) {
  if (param) shadow = param->value;
}

template <typename T>
void UndoCtrlT<T>::StoreShadow() {
  if (param && !(shadow == param->value)) {
    param->value = shadow;
    param->NotifyChanged(this);
  }
}

template <typename T>
void UndoCtrlT<T>::StepBack() {
  if (position_ < history_.size()) {
    std::swap(shadow, history_[position_]);
    ++position_;
  }
  StoreShadow();
}

template <typename T>
void UndoCtrlT<T>::StepForward() {
  if (position_ > 0) {
    --position_;
    std::swap(shadow, history_[position_]);
  }
  StoreShadow();
}

template <typename T>
void UndoCtrlT<T>::Record() {
  history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(position_));
  history_.insert(history_.begin(), shadow);
  if (history_.size() > kMaxEntries) history_.pop_back();
  position_ = 0;
}

}  // namespace params
