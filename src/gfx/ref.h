#pragma once
// Counted references for device objects. Every device object carries its own
// count (AddRef/Release) and is destroyed when the last reference goes, as
// Direct3D's objects are; Ref<T> holds one such reference.

#include <cstdint>
#include <utility>

namespace gfx {

// Base of every device object.
class Object {
 public:
  virtual std::uint32_t AddRef() = 0;
  // Returns the count left; the object is gone when it returns 0.
  virtual std::uint32_t Release() = 0;

 protected:
  virtual ~Object() = default;
};

// Implements the count for an interface derived from Object. The count
// starts at 1: the creator owns the first reference (see Ref::Adopt).
template <typename Interface>
class RefCounted : public Interface {
 public:
  std::uint32_t AddRef() override { return ++count_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --count_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::uint32_t count_ = 1;
};

// One counted reference, with the semantics of a COM smart pointer:
// constructing from or assigning a raw pointer adds a reference; Adopt takes
// over a reference that the caller already owns; copies add a reference;
// destruction and Reset release it.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  explicit Ref(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  Ref(const Ref& other) : Ref(other.p_) {}
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <typename U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}
  ~Ref() { Reset(); }

  Ref& operator=(const Ref& other) {
    Ref(other).Swap(*this);
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    Ref(std::move(other)).Swap(*this);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  // Takes over a reference the caller owns (no AddRef).
  static Ref Adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  // Gives up the reference without releasing it.
  T* Detach() { return std::exchange(p_, nullptr); }

  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  void Swap(Ref& other) noexcept { std::swap(p_, other.p_); }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Makes a new object of an implementation class and returns its first
// reference.
template <typename Impl, typename... Args>
Ref<Impl> MakeRef(Args&&... args) {
  return Ref<Impl>::Adopt(new Impl(std::forward<Args>(args)...));
}

}  // namespace gfx
