/*
 * Connects media parameters to the stored primitives, converting where a parameter's signedness
 * differs from that of its stored form. The Direct functions put a read value straight into the
 * parameter, while the Set functions pass it through SetValue; when writing, both only take the
 * value.
 */
#include "document/param_io.h"

namespace params {

namespace {

template <typename T>
std::uint32_t Bits(T v) {
  // Keeps the bit pattern of a negative value: -1 becomes 4294967295, and the cast back after
  // reading gives -1 again.
  return static_cast<std::uint32_t>(v);
}

}  // namespace

void UInt32Direct(FieldIO& io, const char* name, MediaParamTB<std::uint32_t>& p) { io.UInt32(name, p.value); }

void UInt32Set(FieldIO& io, const char* name, MediaParamTB<std::uint32_t>& p) {
  std::uint32_t v = p.value;
  io.UInt32(name, v);
  // Skipped when writing, so that saving a document does not trigger the setter.
  if (io.Reading()) p.SetValue(v);
}

void ULongDirect(FieldIO& io, const char* name, MediaParamTB<std::int32_t>& p) {
  std::uint32_t v = Bits(p.value);
  io.ULong(name, v);
  if (io.Reading()) p.value = static_cast<std::int32_t>(v);
}

void ULongSet(FieldIO& io, const char* name, MediaParamTB<std::int32_t>& p) {
  std::uint32_t v = Bits(p.value);
  io.ULong(name, v);
  if (io.Reading()) p.SetValue(static_cast<std::int32_t>(v));
}

void ULongDirect(FieldIO& io, const char* name, MediaParamTB<std::uint32_t>& p) { io.ULong(name, p.value); }

void Int32Direct(FieldIO& io, const char* name, MediaParamTB<std::int32_t>& p) { io.Int32(name, p.value); }

void Int32Direct(FieldIO& io, const char* name, MediaParamTB<std::uint32_t>& p) {
  std::int32_t v = static_cast<std::int32_t>(p.value);
  io.Int32(name, v);
  if (io.Reading()) p.value = static_cast<std::uint32_t>(v);
}

void PointDirect(FieldIO& io, const char* name, MediaParamTB<tagPOINT>& p) { io.Point(name, p.value); }

void StringDirect(FieldIO& io, const char* name, MediaParamTB<ds_string>& p) { io.String(name, p.value); }

void RectangleDirect(FieldIO& io, const char* name, MediaRectangle& r) {
  io.BeginGroup(name);
  // The record holds both x values before the y values; this order is the stored layout and must
  // stay.
  ULongDirect(io, "x1", r.x1);
  ULongDirect(io, "x2", r.x2);
  ULongDirect(io, "y1", r.y1);
  ULongDirect(io, "y2", r.y2);
  ULongDirect(io, "extra1", r.extra1);
  ULongDirect(io, "extra2", r.extra2);
  io.EndGroup();
}

}  // namespace params
