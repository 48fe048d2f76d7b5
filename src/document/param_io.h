#pragma once
// How scene records store parameters, for use in Transfer (FieldIO). Each
// record says, field by field, whether a read value is stored straight into
// the parameter (a direct store: no control is told, so derived values and
// owner state keep what they had) or set through SetValue (attached controls
// recompute when the value really changes). Writing always writes the value.
// The stored primitive is part of the name: a MediaParamT<int> may be stored
// as ReadInt32 or as ReadULong (4 bytes either way).

#include <cstdint>

#include "document/field_io.h"
#include "params/media_param.h"
#include "params/media_rectangle.h"

namespace params {

// ReadUInt32 into an unsigned parameter.
void UInt32Direct(FieldIO& io, const char* name, MediaParamTB<std::uint32_t>& p);
void UInt32Set(FieldIO& io, const char* name, MediaParamTB<std::uint32_t>& p);

// ReadULong into an int parameter (flags, modes) or an unsigned one.
void ULongDirect(FieldIO& io, const char* name, MediaParamTB<std::int32_t>& p);
void ULongSet(FieldIO& io, const char* name, MediaParamTB<std::int32_t>& p);
void ULongDirect(FieldIO& io, const char* name, MediaParamTB<std::uint32_t>& p);

// ReadInt32 into an int parameter or into an unsigned one (colours).
void Int32Direct(FieldIO& io, const char* name, MediaParamTB<std::int32_t>& p);
void Int32Direct(FieldIO& io, const char* name, MediaParamTB<std::uint32_t>& p);

// ReadPoint and ReadString: always direct stores (an empty stored string
// keeps the previous text).
void PointDirect(FieldIO& io, const char* name, MediaParamTB<tagPOINT>& p);
void StringDirect(FieldIO& io, const char* name, MediaParamTB<ds_string>& p);

// Six ReadULong values x1, x2, y1, y2, extra1, extra2, stored directly.
void RectangleDirect(FieldIO& io, const char* name, MediaRectangle& r);

}  // namespace params
