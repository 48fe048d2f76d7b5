/*
 * Moves stored fields between objects and a binary archive, one call per field. For a polymorphic
 * child, ReadObject opens the object, looks its class name up in the registry, creates it and
 * hands control to its Transfer. By then FieldReader has already consumed the class header to
 * learn the name, so it parks name and version in its pending members. The object's first Level
 * takes them from there, and later Levels read from the archive.
 */
#include "document/field_io.h"

#include "core/text.h"
#include "document/item.h"

FieldIO::~FieldIO() = default;

void FieldIO::Nested(const char* name, DS_IOF_Item& item) {
  BeginGroup(name);
  item.Transfer(*this);
  EndGroup();
}

std::unique_ptr<DS_IOF_Item> FieldIO::ReadObject(const char* name, const ClassRegistryBase& registry) {
  // Taken before the header is read, so that errors point at the start of the object.
  const std::size_t start = Offset();
  std::u16string class_name = OpenObject(name);
  // Closes the object and leaves its nesting level however reading ends.
  struct Scope {
    FieldIO& io;
    ~Scope() {
      --io.object_depth_;
      io.CloseObject();
    }
  } scope{*this};
  // Follows the guard's construction directly, so its decrement is matched; if OpenObject throws,
  // neither happens.
  ++object_depth_;
  const std::string location = Location().empty() ? std::string() : " at " + Location();
  const ClassRegistryBase::Factory create = registry.Find(class_name);
  if (create == nullptr) {
    throw DocumentError(start,
                        "unknown class name \"" + core::Utf16ToUtf8(class_name) + "\" in " + registry.name() + location,
                        class_name);
  }
  // With the limit of 64, the 64th nested object is still read and the 65th throws before it is
  // created.
  if (object_depth_ > kMaxObjectDepth) throw DocumentError(start, "objects nested too deeply" + location, class_name);
  std::unique_ptr<DS_IOF_Item> item = create();
  item->Transfer(*this);
  return item;
}

std::u16string FieldIO::OpenObject(const char*) { throw std::logic_error("only a reader reads objects"); }

void ThrowNullChild(const char* name) {
  throw std::logic_error(std::string("cannot write the missing child object \"") + name + "\"");
}

// ---------------------------------------------------------------- reading

void FieldReader::Int32(const char*, std::int32_t& v) { ar_.ReadInt32(v); }
void FieldReader::UInt32(const char*, std::uint32_t& v) { ar_.ReadUInt32(v); }
void FieldReader::ULong(const char*, std::uint32_t& v) { ar_.ReadULong(v); }
void FieldReader::Float(const char*, float& v) { ar_.ReadFloat(v); }
void FieldReader::Int64(const char*, std::int64_t& v) { ar_.ReadInt64(v); }
void FieldReader::Point(const char*, ::Point& v) { ar_.ReadPoint(v); }
void FieldReader::Char(const char*, char& v) { ar_.ReadChar(v); }
void FieldReader::Byte(const char*, std::uint8_t& v) { ar_.ReadByte(v); }
void FieldReader::String(const char*, std::u16string& v) { ar_.ReadString(v); }
void FieldReader::DataBlock(const char*, EmbeddedFile& v) { ar_.ReadDataBlock(v); }
void FieldReader::LibraryFile(const char*, ::LibraryFile& v) { ar_.ReadLibraryFile(v); }

void FieldReader::Level(std::u16string& class_name, std::int32_t& version) {
  if (pending_) {
    pending_ = false;
    // An empty stored name leaves the caller's default in place, while the version is taken either
    // way.
    if (!pending_name_.empty()) class_name = std::move(pending_name_);
    version = pending_version_;
    return;
  }
  ar_.ReadString(class_name);
  ar_.ReadInt32(version);
}

void FieldReader::BeginArray(const char*, std::int32_t& count, std::size_t min_element_bytes) {
  const std::size_t start = ar_.Offset();
  ar_.ReadInt32(count);
  if (count < 0) throw DocumentError(start, "negative count " + std::to_string(count));
  // Every element stores at least one byte; the check runs before the caller
  // allocates the elements.
  const std::size_t min_bytes = min_element_bytes == 0 ? 1 : min_element_bytes;
  // Dividing the remaining bytes avoids the overflow that multiplying the count could cause. With
  // 79 bytes left and a minimum of 8, 79 / 8 gives 9, so a count of 9 passes and 10 throws.
  if (static_cast<std::size_t>(count) > ar_.Remaining() / min_bytes) {
    throw DocumentError(start, "count " + std::to_string(count) + " of elements of at least " +
                                   std::to_string(min_bytes) + " bytes exceeds the remaining " +
                                   std::to_string(ar_.Remaining()) + " bytes");
  }
}

std::u16string FieldReader::OpenObject(const char*) {
  std::u16string class_name;
  ar_.ReadString(class_name);
  ar_.ReadInt32(pending_version_);
  pending_name_ = class_name;
  // Stays set until a Level takes the header or CloseObject clears it, so an unused header is not
  // mistaken for that of a later level.
  pending_ = true;
  return class_name;
}

// ---------------------------------------------------------------- writing

void FieldWriter::Level(std::u16string& class_name, std::int32_t& version) {
  ar_.WriteString(class_name);
  ar_.WriteInt32(version);
}

void FieldWriter::BeginArray(const char*, std::int32_t& count, std::size_t) { ar_.WriteInt32(count); }
