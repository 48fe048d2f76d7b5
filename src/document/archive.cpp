/*
 * Converts scene document values to and from bytes, and manages the memory of the file records
 * that carry embedded data. On the reading side the cursor moves only in Take, which first checks
 * the request against the bytes left; the larger reads are built from it and from TakeU32. The
 * writer appends the same fields in the same order, with PutU16 and PutU32 for the wider values.
 * Nothing in the bytes names a field, so a change to one read needs the same change in its write,
 * or what follows is misread.
 */
#include "document/archive.h"

#include <cstring>
#include <limits>

#include "core/bytes.h"

EmbeddedFile::EmbeddedFile(const EmbeddedFile& other) : file_name(other.file_name) { SetData(other.bytes()); }

EmbeddedFile& EmbeddedFile::operator=(const EmbeddedFile& other) {
  // The self check matters because SetData frees the current block before it copies, so a
  // self-assignment would read freed memory.
  if (this != &other) {
    file_name = other.file_name;
    SetData(other.bytes());
  }
  return *this;
}

void EmbeddedFile::SetData(std::span<const std::uint8_t> bytes) {
  // Handled apart because AllocateData(0) returns null, which memcpy may not be given even for
  // zero bytes.
  if (bytes.empty()) {
    data_.reset();
    size_ = 0;
    return;
  }
  std::memcpy(AllocateData(static_cast<std::uint32_t>(bytes.size())), bytes.data(), bytes.size());
}

std::uint8_t* EmbeddedFile::AllocateData(std::uint32_t n) {
  // The new block is allocated before reset frees the old one, so a failed allocation throws with
  // the old data and size_ still in place.
  data_.reset(n == 0 ? nullptr : new std::uint8_t[n]);
  size_ = n;
  return data_.get();
}

bool operator==(const EmbeddedFile& a, const EmbeddedFile& b) {
  // Sizes are compared first so that memcmp stays within both blocks; two empty blocks are equal
  // without passing it null pointers.
  return a.file_name == b.file_name && a.size_ == b.size_ &&
         (a.size_ == 0 || std::memcmp(a.data_.get(), b.data_.get(), a.size_) == 0);
}

bool operator==(const LibraryFile& a, const LibraryFile& b) {
  // The casts pick the EmbeddedFile comparison; without them this operator would call itself
  // without end.
  return a.resource_id == b.resource_id && a.library_name == b.library_name &&
         static_cast<const EmbeddedFile&>(a) == static_cast<const EmbeddedFile&>(b);
}

namespace {
std::string FormatMessage(std::size_t offset, const std::string& message) {
  return message + " (at byte offset " + std::to_string(offset) + ")";
}
}  // namespace

// what() ends with the position, as in "document ends inside a string (at byte offset 12)", while
// message() keeps the text without it.
DocumentError::DocumentError(std::size_t offset, const std::string& message, std::u16string class_name)
    : std::runtime_error(FormatMessage(offset, message)),
      offset_(offset),
      message_(message),
      class_name_(std::move(class_name)) {}

DS_IOF_Virtual::~DS_IOF_Virtual() = default;
ArchiveWriter::~ArchiveWriter() = default;

// The 4 is three marker bytes and a one-byte length; longer strings add a 2-byte length, then a
// further 4-byte one. So 254 units take 512 bytes, 255 take 516 and 65535 take 131080. The limits
// must match those in WriteString.
std::size_t StoredStringSize(std::size_t units) {
  if (units < 255) return 4 + 2 * units;
  if (units < 65535) return 6 + 2 * units;
  return 10 + 2 * units;
}

// ---------------------------------------------------------------- reader

const std::uint8_t* DS_IOF_R<ResourceBuffer>::Take(std::size_t n, std::size_t start, const char* what) {
  // Comparing n with what is left, rather than adding it to the cursor, cannot overflow. A failed
  // check does not move the cursor. start is where the whole value began, so an error in a later
  // part still points at its first byte.
  if (n > Remaining()) {
    throw DocumentError(start, std::string("document ends inside ") + what);
  }
  const std::uint8_t* p = source_->data + source_->cursor;
  source_->cursor += n;
  return p;
}

std::uint32_t DS_IOF_R<ResourceBuffer>::TakeU32(std::size_t start, const char* what) {
  const std::uint8_t* p = Take(4, start, what);
  return core::ReadLe32(p);
}

void DS_IOF_R<ResourceBuffer>::ReadString(std::u16string& v) {
  const std::size_t start = Offset();
  Take(3, start, "a string");  // marker bytes, not checked
  std::size_t length = *Take(1, start, "a string");
  // 0xFF and then 0xFFFF are escapes to the next wider length: the bytes FF 2C 01 after the marker
  // give 300 units.
  if (length == 0xFF) {
    const std::uint8_t* w = Take(2, start, "a string");
    length = core::ReadLe16(w);
    if (length == 0xFFFF) length = TakeU32(start, "a string");
  }
  if (length == 0) return;  // an empty stored string keeps the destination's text
  // Halving the remainder avoids computing 2 * length before it is known to fit: with 7 bytes
  // left, 3 units pass and 4 throw.
  if (length > Remaining() / 2) {
    throw DocumentError(start, "a string of " + std::to_string(length) + " UTF-16 units needs more than the remaining " +
                                   std::to_string(Remaining()) + " bytes");
  }
  const std::uint8_t* p = Take(2 * length, start, "a string");
  // A unit ends the text only when both its bytes are zero, so U+0100, stored as 00 01, does not.
  std::size_t end = 0;
  while (end < length && (p[2 * end] | p[2 * end + 1]) != 0) ++end;
  std::u16string text(end, u'\0');
  for (std::size_t i = 0; i < end; ++i) {
    text[i] = static_cast<char16_t>(core::ReadLe16(p + 2 * i));
  }
  v = std::move(text);
}

void DS_IOF_R<ResourceBuffer>::ReadDataBlock(EmbeddedFile& v) {
  const std::size_t start = Offset();
  const auto count = static_cast<std::int32_t>(TakeU32(start, "a data block"));
  if (count < 0) throw DocumentError(start, "negative data block size " + std::to_string(count));
  if (count != 0) {
    const auto n = static_cast<std::size_t>(count);
    if (n > Remaining()) {
      throw DocumentError(start, "data block size " + std::to_string(n) + " exceeds the remaining " +
                                     std::to_string(Remaining()) + " bytes");
    }
    // Allocate only after the check; a zero count leaves the block as it was.
    std::uint8_t* block = v.AllocateData(static_cast<std::uint32_t>(n));
    std::memcpy(block, Take(n, start, "a data block"), n);
  }
  // The block is already replaced here, so a throw from this read leaves v with the new data and
  // the old file name.
  ReadString(v.file_name);
}

void DS_IOF_R<ResourceBuffer>::ReadLibraryFile(LibraryFile& v) {
  v.resource_id = static_cast<std::int32_t>(TakeU32(Offset(), "a library file"));
  ReadString(v.library_name);
  ReadDataBlock(v);
}

void DS_IOF_R<ResourceBuffer>::ReadInt64(std::int64_t& v) {
  const std::size_t start = Offset();
  // Separate statements fix the order, since the operands of | may be evaluated either way round
  // and the low half is stored first. A low half of 1 and a high half of 2 give 0x200000001.
  const std::uint64_t low = TakeU32(start, "an int64");
  const std::uint64_t high = TakeU32(start, "an int64");
  v = static_cast<std::int64_t>(low | high << 32);
}

void DS_IOF_R<ResourceBuffer>::ReadFloat(float& v) {
  // The bit pattern is copied, not converted as a number: 0x3F800000 becomes 1.0.
  const std::uint32_t bits = TakeU32(Offset(), "a float");
  std::memcpy(&v, &bits, sizeof v);
}

void DS_IOF_R<ResourceBuffer>::ReadPoint(Point& v) {
  const std::size_t start = Offset();
  const auto x = static_cast<std::int32_t>(TakeU32(start, "a point"));
  const auto y = static_cast<std::int32_t>(TakeU32(start, "a point"));
  v = {x, y};
}

void DS_IOF_R<ResourceBuffer>::ReadInt32(std::int32_t& v) { v = static_cast<std::int32_t>(TakeU32(Offset(), "an int32")); }
void DS_IOF_R<ResourceBuffer>::ReadUInt32(std::uint32_t& v) { v = TakeU32(Offset(), "a uint32"); }
void DS_IOF_R<ResourceBuffer>::ReadULong(std::uint32_t& v) { v = TakeU32(Offset(), "a ulong"); }
void DS_IOF_R<ResourceBuffer>::ReadChar(char& v) { v = static_cast<char>(*Take(1, Offset(), "a char")); }
void DS_IOF_R<ResourceBuffer>::ReadByte(std::uint8_t& v) { v = *Take(1, Offset(), "a byte"); }

// ---------------------------------------------------------------- writer

void DS_IOF_W::PutU16(std::uint16_t v) {
  // Shifting puts the low byte first whatever the host's byte order. PutU32 builds on this, so
  // 0x01020304 goes out as 04 03 02 01.
  bytes_.push_back(static_cast<std::uint8_t>(v));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void DS_IOF_W::PutU32(std::uint32_t v) {
  PutU16(static_cast<std::uint16_t>(v));
  PutU16(static_cast<std::uint16_t>(v >> 16));
}

void DS_IOF_W::WriteString(const std::u16string& v) {
  bytes_.push_back(0xFF);  // marker: 0xFF, then 0xFFFE
  PutU16(0xFFFE);
  const std::size_t length = v.size();
  // A length of 255 must take the wider form because a length byte of 0xFF is the escape; for the
  // same reason 65535 takes the 4-byte form.
  if (length < 0xFF) {
    bytes_.push_back(static_cast<std::uint8_t>(length));
  } else if (length < 0xFFFF) {
    bytes_.push_back(0xFF);
    PutU16(static_cast<std::uint16_t>(length));
  } else {
    bytes_.push_back(0xFF);
    PutU16(0xFFFF);
    PutU32(static_cast<std::uint32_t>(length));
  }
  bytes_.reserve(bytes_.size() + 2 * length);
  for (char16_t c : v) PutU16(c);
}

void DS_IOF_W::WriteDataBlock(const EmbeddedFile& v) {
  // Count, bytes, then name, as ReadDataBlock takes them. An empty block is just a count of 0
  // before the name.
  PutU32(v.size());
  bytes_.insert(bytes_.end(), v.bytes().begin(), v.bytes().end());
  WriteString(v.file_name);
}

void DS_IOF_W::WriteLibraryFile(const LibraryFile& v) {
  PutU32(static_cast<std::uint32_t>(v.resource_id));
  WriteString(v.library_name);
  // Passes v as its EmbeddedFile part, so the block and file name close the record as
  // ReadLibraryFile expects.
  WriteDataBlock(v);
}

void DS_IOF_W::WriteInt64(const std::int64_t& v) {
  PutU32(static_cast<std::uint32_t>(v));
  // The high half goes second, as ReadInt64 expects: -2 is stored as FE followed by seven FF
  // bytes.
  PutU32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
}

void DS_IOF_W::WriteFloat(const float& v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(bits);
}

void DS_IOF_W::WritePoint(const Point& v) {
  PutU32(static_cast<std::uint32_t>(v.x));
  PutU32(static_cast<std::uint32_t>(v.y));
}

void DS_IOF_W::WriteInt32(const std::int32_t& v) { PutU32(static_cast<std::uint32_t>(v)); }
void DS_IOF_W::WriteUInt32(const std::uint32_t& v) { PutU32(v); }
void DS_IOF_W::WriteULong(const std::uint32_t& v) { PutU32(v); }
void DS_IOF_W::WriteChar(const char& v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
void DS_IOF_W::WriteByte(const std::uint8_t& v) { bytes_.push_back(v); }
