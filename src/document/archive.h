#pragma once
// The scene document's byte-level archive.
//
// A document is a plain little-endian concatenation of primitive values in the
// order in which the class readers ask for them: no padding, no record
// lengths, no checksums. DS_IOF_Virtual is the abstract archive every stored
// class reads from and ArchiveWriter the one it is written to;
// DS_IOF_R<ResourceBuffer> reads from an in-memory byte block, DS_IOF_W
// writes into a byte vector.
//
// A scene document is outside input. The reader bounds every read by the
// data: a read past the end, a length or count that cannot fit in the bytes
// that remain (checked before anything is allocated) or a negative count
// throws DocumentError with the code of a missing document
// (core::kErrMissingMedia), never a crash or an allocation larger than the
// document.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/point.h"

// A file held in memory: the result of ReadDataBlock. The data block is a heap
// block of exactly size bytes owned by the record (null when size is 0);
// copying the record copies the block.
class EmbeddedFile {
 public:
  EmbeddedFile() = default;
  EmbeddedFile(const EmbeddedFile& other);
  EmbeddedFile(EmbeddedFile&&) noexcept = default;
  EmbeddedFile& operator=(const EmbeddedFile& other);
  EmbeddedFile& operator=(EmbeddedFile&&) noexcept = default;
  virtual ~EmbeddedFile() = default;

  std::u16string file_name;

  const std::uint8_t* data() const { return data_.get(); }
  std::uint32_t size() const { return size_; }
  std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
  // Replaces the data block by a copy of bytes (no block for an empty span).
  void SetData(std::span<const std::uint8_t> bytes);
  // Replaces the data block by an uninitialised block of n bytes and returns it.
  std::uint8_t* AllocateData(std::uint32_t n);

  friend bool operator==(const EmbeddedFile& a, const EmbeddedFile& b);

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::uint32_t size_ = 0;
};

// The result of ReadLibraryFile: an EmbeddedFile that may stand for resource
// resource_id of the resource library library_name ("shared_assets.dll"); the
// library name is empty for data stored in the document itself. For a library
// file the data is the copy the authoring tool embedded (possibly empty).
class LibraryFile : public EmbeddedFile {
 public:
  std::int32_t resource_id = 0;
  std::u16string library_name;

  friend bool operator==(const LibraryFile& a, const LibraryFile& b);
};

// A malformed or truncated document. code() is always core::kErrMissingMedia
// for document faults; offset() is the byte offset (from the start of the
// document) where the failing read began; class_name() is set when an
// unknown or misplaced class name stopped the load.
class DocumentError : public std::runtime_error {
 public:
  DocumentError(std::size_t offset, const std::string& message, std::u16string class_name = {});
  core::HResult code() const { return core::kErrMissingMedia; }
  std::size_t offset() const { return offset_; }
  const std::string& message() const { return message_; }
  const std::u16string& class_name() const { return class_name_; }

 private:
  std::size_t offset_;
  std::string message_;
  std::u16string class_name_;
};

// The abstract archive that every stored class reads from: one operation per
// primitive encoding, in the stored format's order of the read operations.
// Offset and Remaining are this system's additions, used for bounds checks
// and error reports. Writing has an interface of its own (ArchiveWriter):
// a reader cannot be written to, nor a writer read from.
class DS_IOF_Virtual {
 public:
  virtual ~DS_IOF_Virtual();

  virtual void ReadLibraryFile(LibraryFile& v) = 0;
  virtual void ReadDataBlock(EmbeddedFile& v) = 0;
  virtual void ReadString(std::u16string& v) = 0;
  virtual void ReadInt64(std::int64_t& v) = 0;
  virtual void ReadFloat(float& v) = 0;
  virtual void ReadPoint(Point& v) = 0;
  virtual void ReadInt32(std::int32_t& v) = 0;
  virtual void ReadUInt32(std::uint32_t& v) = 0;
  virtual void ReadChar(char& v) = 0;
  virtual void ReadByte(std::uint8_t& v) = 0;
  virtual void ReadULong(std::uint32_t& v) = 0;

  // Bytes consumed so far.
  virtual std::size_t Offset() const = 0;
  // Bytes that may still be consumed.
  virtual std::size_t Remaining() const = 0;
};

// The abstract archive that stored classes are written to: the mirror of
// DS_IOF_Virtual, operation for operation; each write stores exactly what the
// matching read reads.
class ArchiveWriter {
 public:
  virtual ~ArchiveWriter();

  virtual void WriteLibraryFile(const LibraryFile& v) = 0;
  virtual void WriteDataBlock(const EmbeddedFile& v) = 0;
  virtual void WriteString(const std::u16string& v) = 0;
  virtual void WriteInt64(const std::int64_t& v) = 0;
  virtual void WriteFloat(const float& v) = 0;
  virtual void WritePoint(const Point& v) = 0;
  virtual void WriteInt32(const std::int32_t& v) = 0;
  virtual void WriteUInt32(const std::uint32_t& v) = 0;
  virtual void WriteChar(const char& v) = 0;
  virtual void WriteByte(const std::uint8_t& v) = 0;
  virtual void WriteULong(const std::uint32_t& v) = 0;

  // Bytes written so far.
  virtual std::size_t Offset() const = 0;
};

// The byte source of a reader: a read-only memory block it does not own and a
// cursor that each read advances. size bounds every read.
struct ResourceBuffer {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t cursor = 0;

  ResourceBuffer() = default;
  explicit ResourceBuffer(std::span<const std::uint8_t> bytes, std::size_t start = 0)
      : data(bytes.data()), size(bytes.size()), cursor(start) {}
};

template <class Source>
class DS_IOF_R;

// The reader over an in-memory document. It holds only a pointer to its
// ResourceBuffer, which outlives it.
//
// ReadString follows the stored format exactly: the three marker bytes are
// skipped unchecked; a stored length of 0 leaves the destination unchanged (so
// a default set by a constructor survives); a text holding a zero unit yields
// the text before it while the cursor moves past all units.
template <>
class DS_IOF_R<ResourceBuffer> final : public DS_IOF_Virtual {
 public:
  explicit DS_IOF_R(ResourceBuffer* source) : source_(source) {}

  void ReadLibraryFile(LibraryFile& v) override;
  void ReadDataBlock(EmbeddedFile& v) override;
  void ReadString(std::u16string& v) override;
  void ReadInt64(std::int64_t& v) override;
  void ReadFloat(float& v) override;
  void ReadPoint(Point& v) override;
  void ReadInt32(std::int32_t& v) override;
  void ReadUInt32(std::uint32_t& v) override;
  void ReadChar(char& v) override;
  void ReadByte(std::uint8_t& v) override;
  void ReadULong(std::uint32_t& v) override;

  std::size_t Offset() const override { return source_->cursor; }
  std::size_t Remaining() const override { return source_->size - source_->cursor; }

 private:
  // Returns the next n bytes and advances the cursor; throws DocumentError
  // (at offset `start`) when fewer than n remain.
  const std::uint8_t* Take(std::size_t n, std::size_t start, const char* what);
  std::uint32_t TakeU32(std::size_t start, const char* what);

  ResourceBuffer* source_;
};

// The writer: the mirror of every read, appending to a byte vector.
class DS_IOF_W final : public ArchiveWriter {
 public:
  void WriteLibraryFile(const LibraryFile& v) override;
  void WriteDataBlock(const EmbeddedFile& v) override;
  void WriteString(const std::u16string& v) override;
  void WriteInt64(const std::int64_t& v) override;
  void WriteFloat(const float& v) override;
  void WritePoint(const Point& v) override;
  void WriteInt32(const std::int32_t& v) override;
  void WriteUInt32(const std::uint32_t& v) override;
  void WriteChar(const char& v) override;
  void WriteByte(const std::uint8_t& v) override;
  void WriteULong(const std::uint32_t& v) override;

  std::size_t Offset() const override { return bytes_.size(); }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  void PutU16(std::uint16_t v);
  void PutU32(std::uint32_t v);
  std::vector<std::uint8_t> bytes_;
};

// Stored size of a string of `units` UTF-16 code units: 4 + 2L below 255
// units, 6 + 2L below 65535, 10 + 2L above.
std::size_t StoredStringSize(std::size_t units);
