#pragma once
// FieldIO: the one description of a stored class level.
//
// Every stored class describes its record once, in its Transfer(FieldIO&)
// (item.h), by calling the operations below in the order of its record. The
// same description then drives reading a document (FieldReader), writing one
// (FieldWriter), dumping a document as JSON and packing one from JSON
// (tools/scenetool), so a writer is the mirror of its reader by construction.
//
// Conventions for a Transfer:
//  - Field names are the names of the members in the code ("speed",
//    "image"); they become the JSON keys and never reach the binary form.
//  - A class level opens with Header(io, header) on a ClassHeader member of
//    its own (item.h), which holds the level's stored name and version:
//    reading fills it (an empty stored name keeps the default, as every
//    string does), writing writes it back, so a document is written again at
//    the versions and with the base-level names it was read with.
//    Constructors set the class's own name and current version. Then the
//    level's fields, then the base level's Transfer.
//  - Reading stores the value into the reference; writing takes it from there.
//    Where a field is set through a parameter's notifying setter, read into a
//    local and set it when Reading() (params/param_io.cpp):
//        std::uint32_t v = p.value; io.UInt32(name, v);
//        if (io.Reading()) p.SetValue(v);
//  - Counts of repeated elements: Array() below (a stored ReadInt32 count).
//    Reading rejects a negative count, and a count whose elements (each at
//    least min_element_bytes long in the stored form) cannot fit in the bytes
//    that remain, before anything is allocated.
//  - Polymorphic children (a slide's layer, its constructors): Object()
//    below with the registry of their family (registry.h).
//  - Nested groups of fields without a header of their own (a file link, a
//    rectangle parameter): Group() below; only JSON sees the grouping.
//
// Inside an array element the empty name "" stands for the element itself
// (an array of floats, an array of polymorphic objects).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/archive.h"
#include "document/registry.h"

class DS_IOF_Item;

class FieldIO {
 public:
  virtual ~FieldIO();

  // True when values flow from the stored form into the objects.
  virtual bool Reading() const = 0;

  // Primitives, one per primitive encoding of the archive (DS_IOF_Virtual
  // reads them, ArchiveWriter writes them).
  virtual void Int32(const char* name, std::int32_t& v) = 0;
  virtual void UInt32(const char* name, std::uint32_t& v) = 0;
  virtual void ULong(const char* name, std::uint32_t& v) = 0;
  virtual void Float(const char* name, float& v) = 0;
  virtual void Int64(const char* name, std::int64_t& v) = 0;
  virtual void Point(const char* name, ::Point& v) = 0;
  virtual void Char(const char* name, char& v) = 0;
  virtual void Byte(const char* name, std::uint8_t& v) = 0;
  virtual void String(const char* name, std::u16string& v) = 0;
  virtual void DataBlock(const char* name, EmbeddedFile& v) = 0;
  virtual void LibraryFile(const char* name, ::LibraryFile& v) = 0;

  // The class header that opens a stored class level: a string class name and
  // an int32 version. The first Level of an object is its most-derived level;
  // each further Level is the next base level (JSON nests it under "base").
  virtual void Level(std::u16string& class_name, std::int32_t& version) = 0;

  // A named group of fields (no stored bytes of its own; only JSON sees it).
  virtual void BeginGroup(const char* name) {}
  virtual void EndGroup() {}

  // A stored int32 count and its elements. Reading sets count (validated as
  // described above); writing takes it. Each element is bracketed by
  // BeginElement/EndElement, which, like EndArray, only JSON needs.
  virtual void BeginArray(const char* name, std::int32_t& count, std::size_t min_element_bytes) = 0;
  virtual void BeginElement() {}
  virtual void EndElement() {}
  virtual void EndArray() {}

  // Bracket a base level that a record stores in the middle of its own level
  // (see BaseLevel() below); only JSON sees the difference.
  virtual void BeginBaseLevel() {}
  virtual void EndBaseLevel() {}

  // Reads a polymorphic child object; the one path of every reader (Object()
  // below is the typed way to call it): the stored class name, its lookup in
  // the registry (an unknown name stops the load with a DocumentError that
  // carries the name and the offset of the header), a default-constructed
  // object of that class and its Transfer, whose first Level receives the
  // header. Nesting is bounded so that a hostile document cannot exhaust the
  // stack.
  static constexpr int kMaxObjectDepth = 64;
  std::unique_ptr<DS_IOF_Item> ReadObject(const char* name, const ClassRegistryBase& registry);

  // The byte offset in the stored form, for error reports (0 where there is
  // no byte stream, as in JSON).
  virtual std::size_t Offset() const { return 0; }

  // A non-polymorphic stored object that its owner creates and reads
  // directly (the root, the resource manager, an audio file of the slide
  // show): a group whose Levels belong to that object. Its class header is
  // read into the object's ClassHeader and not checked.
  void Nested(const char* name, DS_IOF_Item& item);

 protected:
  // Opens a child object for ReadObject and returns its stored class name.
  // Only readers implement it: the binary reader reads the whole class
  // header and keeps it for the object's first Level; a JSON reader enters
  // the child's node.
  virtual std::u16string OpenObject(const char* name);
  // Closes what OpenObject opened, also when reading the object failed.
  virtual void CloseObject() {}
  // Where a reader without byte offsets stands, for error messages.
  virtual std::string Location() const { return {}; }

 private:
  int object_depth_ = 0;
};

// A named group: Group(io, "image", [&] { io.String("name", n); ... });
template <class Body>
void Group(FieldIO& io, const char* name, Body&& body) {
  io.BeginGroup(name);
  body();
  io.EndGroup();
}

// Most levels end with their base level. One whose own fields continue after
// it wraps the base level's transfer, so that those fields stay with it:
//   BaseLevel(io, [&] { DS_ViewObjCtrl::Transfer(io); });
template <class Body>
void BaseLevel(FieldIO& io, Body&& body) {
  io.BeginBaseLevel();
  body();
  io.EndBaseLevel();
}

// A stored count followed by its elements:
//   Array(io, "slides", slides, kMinObjectBytes,
//         [&](auto& slide) { Object(io, "", slide, SlideRegistry()); });
// Reading replaces the vector's contents: it appends count default-
// constructed elements one by one, each filled by element() before the next
// is made, so memory grows with what the document really holds, not with
// the count it claims.
template <class T, class Element>
void Array(FieldIO& io, const char* name, std::vector<T>& items, std::size_t min_element_bytes, Element&& element) {
  std::int32_t count = static_cast<std::int32_t>(items.size());
  io.BeginArray(name, count, min_element_bytes);
  if (io.Reading()) {
    items.clear();
    for (std::int32_t i = 0; i < count; ++i) {
      io.BeginElement();
      element(items.emplace_back());
      io.EndElement();
    }
  } else {
    for (auto& item : items) {
      io.BeginElement();
      element(item);
      io.EndElement();
    }
  }
  io.EndArray();
}

// Reports an attempt to write a missing child (std::logic_error).
[[noreturn]] void ThrowNullChild(const char* name);

// A polymorphic child of family F (DS_2D_Light, DS_SlideContainer,
// DS_ABObj_Constructor, ...) named by the family's class registry. The
// stored form has no way to say "none", so writing a null child is a
// programming error (std::logic_error): containers keep null entries out.
template <class F>
void Object(FieldIO& io, const char* name, std::unique_ptr<F>& object, const ClassRegistry<F>& registry) {
  if (io.Reading()) {
    // Every factory of a ClassRegistry<F> makes an F.
    object.reset(static_cast<F*>(io.ReadObject(name, registry).release()));
  } else {
    if (!object) ThrowNullChild(name);
    object->Transfer(io);
  }
}

// The smallest stored size of a few common elements, for Array().
constexpr std::size_t kMinStringBytes = 4;                    // FF FE FF 00
constexpr std::size_t kMinHeaderBytes = kMinStringBytes + 4;  // class name + version
constexpr std::size_t kMinObjectBytes = kMinHeaderBytes;      // a polymorphic object
constexpr std::size_t kMinDataBlockBytes = 4 + kMinStringBytes;
constexpr std::size_t kMinLibraryFileBytes = 4 + kMinStringBytes + kMinDataBlockBytes;

// FieldIO that reads from an archive.
class FieldReader : public FieldIO {
 public:
  explicit FieldReader(DS_IOF_Virtual& archive) : ar_(archive) {}

  bool Reading() const override { return true; }
  void Int32(const char* name, std::int32_t& v) override;
  void UInt32(const char* name, std::uint32_t& v) override;
  void ULong(const char* name, std::uint32_t& v) override;
  void Float(const char* name, float& v) override;
  void Int64(const char* name, std::int64_t& v) override;
  void Point(const char* name, ::Point& v) override;
  void Char(const char* name, char& v) override;
  void Byte(const char* name, std::uint8_t& v) override;
  void String(const char* name, std::u16string& v) override;
  void DataBlock(const char* name, EmbeddedFile& v) override;
  void LibraryFile(const char* name, ::LibraryFile& v) override;
  void Level(std::u16string& class_name, std::int32_t& version) override;
  void BeginArray(const char* name, std::int32_t& count, std::size_t min_element_bytes) override;
  std::size_t Offset() const override { return ar_.Offset(); }

 protected:
  // Reads the object's class header before its class is known; the next
  // Level() takes it instead of reading one.
  std::u16string OpenObject(const char* name) override;
  void CloseObject() override { pending_ = false; }
  bool HasPendingHeader() const { return pending_; }

  DS_IOF_Virtual& ar_;

 private:
  bool pending_ = false;
  std::u16string pending_name_;
  std::int32_t pending_version_ = 0;
};

// FieldIO that writes to an archive: the mirror of FieldReader.
class FieldWriter : public FieldIO {
 public:
  explicit FieldWriter(ArchiveWriter& archive) : ar_(archive) {}

  bool Reading() const override { return false; }
  void Int32(const char* name, std::int32_t& v) override { ar_.WriteInt32(v); }
  void UInt32(const char* name, std::uint32_t& v) override { ar_.WriteUInt32(v); }
  void ULong(const char* name, std::uint32_t& v) override { ar_.WriteULong(v); }
  void Float(const char* name, float& v) override { ar_.WriteFloat(v); }
  void Int64(const char* name, std::int64_t& v) override { ar_.WriteInt64(v); }
  void Point(const char* name, ::Point& v) override { ar_.WritePoint(v); }
  void Char(const char* name, char& v) override { ar_.WriteChar(v); }
  void Byte(const char* name, std::uint8_t& v) override { ar_.WriteByte(v); }
  void String(const char* name, std::u16string& v) override { ar_.WriteString(v); }
  void DataBlock(const char* name, EmbeddedFile& v) override { ar_.WriteDataBlock(v); }
  void LibraryFile(const char* name, ::LibraryFile& v) override { ar_.WriteLibraryFile(v); }
  void Level(std::u16string& class_name, std::int32_t& version) override;
  void BeginArray(const char* name, std::int32_t& count, std::size_t min_element_bytes) override;
  std::size_t Offset() const override { return ar_.Offset(); }

 private:
  ArchiveWriter& ar_;
};
