#pragma once
// DS_IOF_Item, the base of every stored item, and ClassHeader.
//
// A stored class implements Transfer(FieldIO&) once (see field_io.h); it
// opens its level with its ClassHeader, transfers its own fields and then
// calls its base level's Transfer. Reading, writing and the JSON forms all go
// through it. The 2D layer's level, whose image link is stored from version 2
// on (layers/layer_2d.cpp):
//
//   void DS_2D_Light::Transfer(FieldIO& io) {
//     Header(io, layerHeader);  // "DS_2D_Light", version
//     if (layerHeader.version > 1) image.Transfer(io, "image");
//     // no base level of its own: DS_ABRender stores nothing
//   }
//
// Classes without a stored level of their own (DS_IOF_Item, DS_ABRender)
// contribute no header.
//
// Copies of stored items go through the same description: the item is
// written into memory and read back into the copy (CopyStoredFields,
// CloneStored), so a field that a Transfer names is copied without a second
// list of fields to keep in step. What a class derives from its fields where
// reading stores them without telling its controls is recomputed by the one
// hook DeriveAfterCopy.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/archive.h"
#include "document/field_io.h"

// The header that opens every stored class level: a string class name and an
// int32 version that belongs to that level alone. Each class level keeps one
// as a member, initialised by its constructor to the class's name and current
// version; reading replaces them with what the document holds.
struct ClassHeader {
  std::u16string class_name;
  std::int32_t version = 0;
};

inline void Header(FieldIO& io, ClassHeader& header) { io.Level(header.class_name, header.version); }

class DS_IOF_Item {
 public:
  virtual ~DS_IOF_Item();

  // Writes the item (its headers and fields, most-derived level first) at the
  // versions it holds; returns true. Implemented once, through Transfer.
  virtual bool WriteTo(ArchiveWriter& ar);

  // Describes the item's stored record, level by level (field_io.h).
  virtual void Transfer(FieldIO& io) = 0;

  // Runs on a copy once all its levels have been read from the original's
  // stored form: recomputes what the class derives from fields that reading
  // stores directly (a direction from a stored angle). A class that derives
  // nothing leaves it empty; one that does calls its base's hook too.
  virtual void DeriveAfterCopy() {}
};

// The item's record as DS_IOF_W writes it. Writing leaves the item as it is.
std::vector<std::uint8_t> StoredForm(const DS_IOF_Item& item);

// Reads the stored form of `from` into `to` (an item of the same class) as a
// document is read, then runs to's DeriveAfterCopy. `to` keeps its own
// controls and bindings; values it holds that the record does not store stay.
// A stored form that does not read back throws std::logic_error.
void CopyStoredFields(const DS_IOF_Item& from, DS_IOF_Item& to);

// A new item of the class of `from`, made by `registry` from the class name
// of the stored form as a document read makes it, read from that form, then
// DeriveAfterCopy. Throws std::logic_error when the registry does not make an
// object of exactly that class (or the stored form does not read back).
std::unique_ptr<DS_IOF_Item> CloneStored(const DS_IOF_Item& from, const ClassRegistryBase& registry);
