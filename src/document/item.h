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

#include <cstdint>
#include <string>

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
  virtual bool WriteTo(DS_IOF_Virtual& ar);

  // Describes the item's stored record, level by level (field_io.h).
  virtual void Transfer(FieldIO& io) = 0;
};
