#pragma once
// The class registries: stored objects name their class by text, and one of
// three registries maps the name to a factory.
//
//   LightRegistry        2D layers (family DS_2D_Light)
//   SlideRegistry        slides (family DS_SlideContainer)
//   ConstructorRegistry  object constructors and shader brushes
//
// Registration lives next to each class, in its .cpp file, as a static
// initialiser:
//
//   static const bool registered =
//       Register(ConstructorRegistry(), u"DS_FlowConstructor",
//                IOF_Virtual_ReaderT<DS_FlowConstructor>::entry);
//   static const bool registered =
//       Register(LightRegistry(), u"DS_FlameLight",
//                IOF_Virtual_ReaderT_II<DS_FlameLight, DS_2D_Light>::entry);
//
// The registries know no scene class; the classes register themselves.
// Static initialisers of a static library run only when its object file is
// linked in, so libraries holding registered classes are linked whole
// (glimmer_class_library in cmake/Glimmer.cmake). Lookups are exact,
// case-sensitive, code unit by code unit. Registering a name twice keeps the
// second entry.
//
// Unknown class names: records carry no length, so the fields of an object
// of unknown class cannot be skipped. ReadObjectRecord therefore stops the
// load with a DocumentError carrying the name and the offset of its header.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "document/archive.h"
#include "document/item.h"

// What every registry entry can do: make a default-constructed object.
class IOF_ItemFactory {
 public:
  constexpr IOF_ItemFactory() = default;
  virtual ~IOF_ItemFactory() = default;
  virtual std::unique_ptr<DS_IOF_Item> Create() const = 0;

  // Creates an object and reads its fields from ar; the class header (name
  // and version) has already been consumed by the caller.
  std::unique_ptr<DS_IOF_Item> CreateAndRead(DS_IOF_Virtual& ar, std::int32_t version,
                                             const std::u16string& class_name) const;
};

// Entries of the constructor registry.
class IOF_Virtual_Reader : public IOF_ItemFactory {
 public:
  constexpr IOF_Virtual_Reader() = default;
};

template <class C>
class IOF_Virtual_ReaderT final : public IOF_Virtual_Reader {
 public:
  static_assert(std::is_base_of_v<DS_IOF_Item, C>);
  constexpr IOF_Virtual_ReaderT() = default;
  std::unique_ptr<DS_IOF_Item> Create() const override { return std::make_unique<C>(); }
  static const IOF_Virtual_ReaderT entry;
};
template <class C>
const IOF_Virtual_ReaderT<C> IOF_Virtual_ReaderT<C>::entry{};

// Entries of the family registries (F = DS_2D_Light or DS_SlideContainer).
template <class F>
class IOF_Virtual_ReaderII : public IOF_ItemFactory {
 public:
  constexpr IOF_Virtual_ReaderII() = default;
};

template <class C, class F>
class IOF_Virtual_ReaderT_II final : public IOF_Virtual_ReaderII<F> {
 public:
  static_assert(std::is_base_of_v<F, C> && std::is_base_of_v<DS_IOF_Item, C>);
  constexpr IOF_Virtual_ReaderT_II() = default;
  std::unique_ptr<DS_IOF_Item> Create() const override { return std::make_unique<C>(); }
  static const IOF_Virtual_ReaderT_II entry;
};
template <class C, class F>
const IOF_Virtual_ReaderT_II<C, F> IOF_Virtual_ReaderT_II<C, F>::entry{};

class ClassRegistry {
 public:
  explicit ClassRegistry(const char* name) : name_(name) {}
  // The entry registered under class_name, or nullptr.
  const IOF_ItemFactory* Find(const std::u16string& class_name) const;
  const std::map<std::u16string, const IOF_ItemFactory*>& entries() const { return entries_; }
  const char* name() const { return name_; }

  // Inserts or replaces the entry of class_name.
  void Set(const std::u16string& class_name, const IOF_ItemFactory& entry) { entries_[class_name] = &entry; }
  void Remove(const std::u16string& class_name) { entries_.erase(class_name); }

 private:
  const char* name_;
  std::map<std::u16string, const IOF_ItemFactory*> entries_;
};

// Each registry is created on first use; the static registrations are its
// first users.
ClassRegistry& LightRegistry();
ClassRegistry& SlideRegistry();
ClassRegistry& ConstructorRegistry();

// Inserts or replaces the entry for class_name; returns true (for use as a
// static initialiser).
bool Register(ClassRegistry& registry, const std::u16string& class_name, const IOF_ItemFactory& entry);

// Reads one polymorphic object: its class header, the lookup, the object's
// fields. Throws DocumentError for an unknown class name.
std::unique_ptr<DS_IOF_Item> ReadObjectRecord(DS_IOF_Virtual& ar, const ClassRegistry& registry);
std::unique_ptr<DS_IOF_Item> ReadLight(DS_IOF_Virtual& ar);
std::unique_ptr<DS_IOF_Item> ReadSlide(DS_IOF_Virtual& ar);
std::unique_ptr<DS_IOF_Item> ReadConstructor(DS_IOF_Virtual& ar);
