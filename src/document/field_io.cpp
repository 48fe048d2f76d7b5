#include "document/field_io.h"

#include "core/text.h"
#include "document/item.h"
#include "document/registry.h"

FieldIO::~FieldIO() = default;

void FieldIO::Nested(const char* name, DS_IOF_Item& item) {
  BeginGroup(name);
  item.Transfer(*this);
  EndGroup();
}

void ThrowWrongFamily(const FieldIO& io, const DS_IOF_Item& item, const char* family) {
  // Only a class registered in the wrong registry gets here.
  throw DocumentError(io.Offset(), std::string("object of class ") + typeid(item).name() + " is not a " + family);
}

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

void FieldReader::SetPendingHeader(std::u16string class_name, std::int32_t version) {
  pending_ = true;
  pending_name_ = std::move(class_name);
  pending_version_ = version;
}

void FieldReader::Level(std::u16string& class_name, std::int32_t& version) {
  if (pending_) {
    pending_ = false;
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
  if (static_cast<std::size_t>(count) > ar_.Remaining() / min_bytes) {
    throw DocumentError(start, "count " + std::to_string(count) + " of elements of at least " +
                                   std::to_string(min_bytes) + " bytes exceeds the remaining " +
                                   std::to_string(ar_.Remaining()) + " bytes");
  }
}

std::unique_ptr<DS_IOF_Item> FieldReader::ReadObject(const char*, const ClassRegistry& registry) {
  const std::size_t start = ar_.Offset();
  std::u16string class_name;
  std::int32_t version = 0;
  ar_.ReadString(class_name);
  ar_.ReadInt32(version);
  const IOF_ItemFactory* entry = registry.Find(class_name);
  if (entry == nullptr) {
    throw DocumentError(start, "unknown class name \"" + core::Utf16ToUtf8(class_name) + "\" in " + registry.name(),
                        class_name);
  }
  if (depth_ >= kMaxObjectDepth) throw DocumentError(start, "objects nested too deeply", class_name);
  std::unique_ptr<DS_IOF_Item> item = entry->Create();
  ++depth_;
  try {
    SetPendingHeader(std::move(class_name), version);
    item->Transfer(*this);
  } catch (...) {
    --depth_;
    pending_ = false;
    throw;
  }
  --depth_;
  pending_ = false;
  return item;
}

void FieldReader::WriteObject(const char*, DS_IOF_Item&) {
  throw std::logic_error("FieldReader cannot write objects");
}

// ---------------------------------------------------------------- writing

void FieldWriter::Level(std::u16string& class_name, std::int32_t& version) {
  ar_.WriteString(class_name);
  ar_.WriteInt32(version);
}

void FieldWriter::BeginArray(const char*, std::int32_t& count, std::size_t) { ar_.WriteInt32(count); }

std::unique_ptr<DS_IOF_Item> FieldWriter::ReadObject(const char*, const ClassRegistry&) {
  throw std::logic_error("FieldWriter cannot read objects");
}

void FieldWriter::WriteObject(const char*, DS_IOF_Item& item) { item.Transfer(*this); }
