#pragma once
// Class registries: stored objects name their class by text, and a registry
// maps the name to a factory. There is one registry per family of
// polymorphic children, typed by the family's base class and kept next to
// it:
//
//   LightRegistry()        2D layers (DS_2D_Light, layers/layer_2d.h)
//   SlideRegistry()        slides (DS_SlideContainer, scene/slide_show.h)
//   ConstructorRegistry()  object constructors and shader brushes
//                          (DS_ABObj_Constructor, objects/constructor_base.h)
//
// A class registers itself in its .cpp file with a static initialiser:
//
//   const bool registered = LightRegistry().Register<DS_FlameLight>(u"DS_FlameLight");
//
// Register accepts only classes of the registry's family, so a light cannot
// be registered as a constructor by mistake. Static initialisers of a static
// library run only when its object file is linked in, so libraries holding
// registered classes are linked whole (glimmer_class_library in
// cmake/Glimmer.cmake). Lookups are exact, case-sensitive, code unit by code
// unit. Registering a name twice keeps the second entry.
//
// Reading a polymorphic child goes through Object() and FieldIO::ReadObject
// (field_io.h), which stop the load at an unknown class name.

#include <concepts>
#include <map>
#include <memory>
#include <string>

class DS_IOF_Item;

// The untyped face of a registry that the readers use: name -> factory.
class ClassRegistryBase {
 public:
  // Makes a default-constructed object of the registered class.
  using Factory = std::unique_ptr<DS_IOF_Item> (*)();

  explicit ClassRegistryBase(const char* name) : name_(name) {}
  ClassRegistryBase(const ClassRegistryBase&) = delete;
  ClassRegistryBase& operator=(const ClassRegistryBase&) = delete;

  // The factory registered under class_name, or nullptr.
  Factory Find(const std::u16string& class_name) const {
    auto it = entries_.find(class_name);
    return it == entries_.end() ? nullptr : it->second;
  }
  const std::map<std::u16string, Factory>& entries() const { return entries_; }
  const char* name() const { return name_; }
  void Remove(const std::u16string& class_name) { entries_.erase(class_name); }

 protected:
  void Set(const std::u16string& class_name, Factory factory) { entries_[class_name] = factory; }

 private:
  const char* name_;
  std::map<std::u16string, Factory> entries_;
};

// The registry of the family F: every factory in it makes an F.
template <class F>
class ClassRegistry : public ClassRegistryBase {
 public:
  using ClassRegistryBase::ClassRegistryBase;

  // Inserts or replaces the entry of class_name; returns true (for use as a
  // static initialiser).
  template <std::derived_from<F> C>
  bool Register(const std::u16string& class_name) {
    Set(class_name, [] { return std::unique_ptr<DS_IOF_Item>(std::make_unique<C>()); });
    return true;
  }
};
