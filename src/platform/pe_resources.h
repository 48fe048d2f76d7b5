#pragma once
// A portable reader of the resources of a Windows executable image (PE32 and
// PE32+) held in memory: the tools read the document inside a saver with it,
// and native tests and players read a resource library with it.
//
// The image is outside input. Every offset, size and count is checked
// against the bytes before it is used, the resource tree may be no deeper
// than its three levels (type, name, language), and a directory reached
// twice is an error, so a hostile file ends in a PeProblem, never in a
// crash, a loop or an allocation larger than the file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/bytes.h"

namespace platform {

// A resource type or name: a 16-bit number or a UTF-16 string.
struct ResourceName {
  bool named = false;
  std::uint16_t id = 0;
  std::u16string text;

  static ResourceName Id(std::uint16_t id) { return {false, id, {}}; }
  static ResourceName Named(std::u16string text) { return {true, 0, std::move(text)}; }

  // Numbers match exactly; strings match ignoring the case of ASCII letters,
  // as the system's resource lookup does.
  bool Matches(const ResourceName& other) const;
  // "107" or "\"DDS\"", for messages and listings.
  std::string Describe() const;
};

// One resource: a leaf of the tree, its bytes inside the image.
struct PeResource {
  ResourceName type;
  ResourceName name;
  std::uint16_t language = 0;
  std::uint32_t code_page = 0;
  std::uint32_t rva = 0;  // where the loader maps the bytes
  std::span<const std::uint8_t> data;
};

struct PeSection {
  std::string name;  // as stored, at most 8 characters
  std::uint32_t virtual_address = 0;
  std::uint32_t virtual_size = 0;
  std::uint32_t raw_offset = 0;  // file offset of the section's bytes
  std::uint32_t raw_size = 0;
  std::uint32_t characteristics = 0;
  std::uint32_t header_offset = 0;  // file offset of its 40-byte header
};

// Where the fields that a writer of the image must update lie in the file.
struct PeLayout {
  bool pe32_plus = false;
  std::uint32_t coff_offset = 0;             // the file header after "PE\0\0"
  std::uint32_t optional_offset = 0;         // the optional header
  std::uint32_t optional_size = 0;
  std::uint32_t section_table_offset = 0;
  std::uint32_t data_directory_offset = 0;
  std::uint32_t data_directory_count = 0;    // entries present, at most 16
  std::uint32_t section_alignment = 0;
  std::uint32_t file_alignment = 0;
  std::uint32_t size_of_headers = 0;
  std::uint32_t size_of_image = 0;
  std::uint32_t checksum_offset = 0;
};

struct PeProblem {
  std::string message;
  std::size_t offset = 0;  // file offset where the reader found it
};

class PeImage {
 public:
  // Reads the headers, the section table and the whole resource tree.
  // Returns nothing, and fills `problem` if given, for a malformed image.
  static std::optional<PeImage> Read(std::span<const std::uint8_t> file, PeProblem* problem = nullptr);

  const PeLayout& layout() const { return layout_; }
  const std::vector<PeSection>& sections() const { return sections_; }
  const std::vector<PeResource>& resources() const { return resources_; }
  // The section whose data holds the resource tree, or -1 without resources.
  int resource_section() const { return resource_section_; }

  // The first resource of that type and name (in any language), or null.
  const PeResource* Find(const ResourceName& type, const ResourceName& name) const;

  // The file offset of `size` bytes at `rva` when they lie wholly in one
  // section's stored bytes.
  std::optional<std::uint32_t> FileOffset(std::uint32_t rva, std::uint32_t size) const;

 private:
  PeLayout layout_;
  std::vector<PeSection> sections_;
  std::vector<PeResource> resources_;
  int resource_section_ = -1;
  std::size_t file_size_ = 0;
};

// Little-endian fields of an image, for code that patches one. The caller
// has checked that the bytes exist.
inline std::uint32_t GetLe32(std::span<const std::uint8_t> b, std::size_t at) {
  return core::ReadLe32(b.data() + at);
}
inline void PutLe16(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  PutLe16(b, at, v);
  PutLe16(b, at + 2, v >> 16);
}

// The image checksum over the file, with the stored checksum taken as zero.
std::uint32_t PeChecksum(std::span<const std::uint8_t> file, std::uint32_t checksum_offset);

// The program's own resource type for scene documents and pictures.
inline ResourceName DdsResourceType() { return ResourceName::Named(u"DDS"); }

}  // namespace platform
