/*
 * Turns the bytes of an executable image into a section list and a flat list of resources, and
 * computes the image checksum. PeImage::Read goes through the headers in file order, each step
 * giving the offset of the next, then hands the section holding the resource tree to TreeReader,
 * whose leaves append to the image's resource list. Sections must be read before the tree, because
 * leaves name their data by RVA and FileOffset translates that through the section table. Bounds
 * are checked in Bytes, whose Failure exceptions end in Read's catch. The results point into the
 * caller's bytes, which must outlive them.
 */
#include "platform/pe_resources.h"

#include <algorithm>
#include <set>

#include "core/text.h"

namespace platform {

namespace {

constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint32_t kMaxSections = 96;  // the most the system loader accepts
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kDirectoryHeaderSize = 16;
constexpr std::uint32_t kDirectoryEntrySize = 8;
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;

// Thrown by the parsing helpers and caught in Read, which copies it into the caller's PeProblem;
// the offset counts from the start of the file.
struct Failure {
  std::string message;
  std::size_t offset;
};

// Little-endian reads that throw Failure when they would leave the bytes.
class Bytes {
 public:
  Bytes(std::span<const std::uint8_t> bytes, std::size_t base) : bytes_(bytes), base_(base) {}

  std::size_t size() const { return bytes_.size(); }

  // Compares count with the space left instead of adding it to offset, so huge values cannot wrap
  // round. With 100 bytes, offset 96 and count 8, 8 exceeds the 4 left and it throws. The reported
  // offset is capped at the end of the bytes.
  void Need(std::uint64_t offset, std::uint64_t count, const char* what) const {
    if (offset > bytes_.size() || count > bytes_.size() - offset) {
      throw Failure{std::string(what) + " lies outside the file", base_ + static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()))};
    }
  }
  std::uint16_t U16(std::uint64_t offset, const char* what) const {
    Need(offset, 2, what);
    return core::ReadLe16(bytes_.data() + offset);
  }
  std::uint32_t U32(std::uint64_t offset, const char* what) const {
    Need(offset, 4, what);
    return core::ReadLe32(bytes_.data() + offset);
  }
  std::span<const std::uint8_t> Span(std::uint64_t offset, std::uint64_t count, const char* what) const {
    Need(offset, count, what);
    return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
  }
  Failure Fail(std::string message, std::uint64_t offset) const { return {std::move(message), base_ + static_cast<std::size_t>(offset)}; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t base_;  // file offset of bytes_[0], for messages
};

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Walks the three levels of the resource tree inside the resource section.
class TreeReader {
 public:
  // Keeps references to the section, image and output list, so all three must outlive the reader.
  TreeReader(const Bytes& section, const PeImage& image, std::span<const std::uint8_t> file, std::vector<PeResource>& out)
      : section_(section), image_(image), file_(file), out_(out) {}

  void Walk() { Directory(0, 0); }

 private:
  // Level 0 lists types, level 1 names and level 2 languages. Offsets count from the root
  // directory, and remembering visited ones stops a directory that points back to itself or is
  // shared by two parents.
  void Directory(std::uint32_t offset, int level) {
    if (!visited_.insert(offset).second) throw section_.Fail("resource directory reached twice", offset);
    // The 64-bit suffix on the constants keeps an offset near the 32-bit limit from wrapping to a
    // small one that would pass the check.
    const std::uint32_t named = section_.U16(offset + 12ull, "resource directory");
    const std::uint32_t numbered = section_.U16(offset + 14ull, "resource directory");
    const std::uint64_t count = std::uint64_t(named) + numbered;
    // Directories of a sound file never share bytes, so all their entries
    // together fit in the section; overlapping ones could multiply the work.
    entries_ += count;
    // The total runs over the whole walk, not just this directory: a section of 800 bytes allows
    // 100 entries in all.
    if (entries_ * kDirectoryEntrySize > section_.size()) throw section_.Fail("resource directory entries exceed the section", offset);
    section_.Need(offset + std::uint64_t(kDirectoryHeaderSize), count * kDirectoryEntrySize, "resource directory entries");
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t entry = offset + kDirectoryHeaderSize + i * kDirectoryEntrySize;
      const std::uint32_t name_field = section_.U32(entry, "resource entry");
      const std::uint32_t target = section_.U32(entry + 4, "resource entry");
      // Siblings overwrite this slot in turn, while the slots of the levels above stay put, so a
      // leaf finds its full type, name and language here.
      path_[level] = Name(name_field);
      const bool subdirectory = (target & kSubdirectoryFlag) != 0;
      const std::uint32_t target_offset = target & ~kSubdirectoryFlag;
      // The first two levels must lead to directories and the third to data, which limits the
      // recursion to three calls deep.
      if (level < 2) {
        if (!subdirectory) throw section_.Fail("resource entry should lead to a directory", entry);
        Directory(target_offset, level + 1);
      } else {
        if (subdirectory) throw section_.Fail("resource tree nested deeper than type, name and language", entry);
        Leaf(target_offset);
      }
    }
  }

  // The high bit selects a string, stored as a 16-bit length followed by that many UTF-16 units. A
  // field of 0x80000120 reads the length at 0x120 and the text from 0x122. Without the bit, the
  // low 16 bits are the number.
  ResourceName Name(std::uint32_t field) const {
    if (!(field & kSubdirectoryFlag)) return ResourceName::Id(static_cast<std::uint16_t>(field));
    const std::uint32_t at = field & ~kSubdirectoryFlag;
    const std::uint16_t length = section_.U16(at, "resource name");
    const std::span<const std::uint8_t> units = section_.Span(at + 2ull, 2ull * length, "resource name");
    std::u16string text(length, u'\0');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char16_t>(core::ReadLe16(units.data() + 2 * i));
    return ResourceName::Named(std::move(text));
  }

  void Leaf(std::uint32_t offset) {
    const std::uint32_t rva = section_.U32(offset, "resource data entry");
    const std::uint32_t size = section_.U32(offset + 4ull, "resource data entry");
    const std::uint32_t code_page = section_.U32(offset + 8ull, "resource data entry");
    // The entry itself is addressed from the tree's root, but its data by an RVA of the whole
    // image, so the data may lie in a different section from the tree.
    const std::optional<std::uint32_t> at = image_.FileOffset(rva, size);
    if (!at) throw section_.Fail("resource data lies outside the stored sections", offset);
    // Each resource keeps its own copy of its type and name: bound the copies
    // by the section's size as the entries are.
    name_units_ += path_[0].text.size() + path_[1].text.size();
    // Lengths are in UTF-16 units, hence the doubling to bytes; numeric types and names have empty
    // text and add nothing.
    if (name_units_ * 2 > section_.size()) throw section_.Fail("resource names repeat beyond the section's size", offset);
    PeResource resource;
    resource.type = path_[0];
    resource.name = path_[1];
    // A language given as a string has no number to keep and is recorded as 0.
    resource.language = path_[2].named ? 0 : path_[2].id;
    resource.code_page = code_page;
    resource.rva = rva;
    resource.data = file_.subspan(*at, size);
    out_.push_back(std::move(resource));
  }

  const Bytes& section_;
  const PeImage& image_;
  std::span<const std::uint8_t> file_;
  std::vector<PeResource>& out_;
  std::set<std::uint32_t> visited_;
  std::uint64_t entries_ = 0;
  std::uint64_t name_units_ = 0;
  ResourceName path_[3];
};

}  // namespace

// A number never matches a string, so id 107 differs from the text "107", while "dds" matches
// "DDS".
bool ResourceName::Matches(const ResourceName& other) const {
  if (named != other.named) return false;
  if (!named) return id == other.id;
  if (text.size() != other.text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (UpperAscii(text[i]) != UpperAscii(other.text[i])) return false;
  }
  return true;
}

std::string ResourceName::Describe() const {
  return named ? "\"" + core::Utf16ToUtf8(text) + "\"" : std::to_string(id);
}

// With a section at address 0x2000 storing 0x400 bytes from file offset 0x600, RVA 0x2010 and size
// 0x20 give 0x610. A range that runs past one section's stored bytes is tried against the later
// ones. Sums are 64-bit so that a large size cannot wrap.
std::optional<std::uint32_t> PeImage::FileOffset(std::uint32_t rva, std::uint32_t size) const {
  for (const PeSection& s : sections_) {
    if (rva < s.virtual_address) continue;
    const std::uint64_t into = rva - s.virtual_address;
    if (into + size > s.raw_size) continue;
    const std::uint64_t at = std::uint64_t(s.raw_offset) + into;
    if (at + size > file_size_) return std::nullopt;
    return static_cast<std::uint32_t>(at);
  }
  return std::nullopt;
}

// Searches in tree order, so the first language listed wins. The pointer refers into this image's
// own list.
const PeResource* PeImage::Find(const ResourceName& type, const ResourceName& name) const {
  for (const PeResource& r : resources_) {
    if (r.type.Matches(type) && r.name.Matches(name)) return &r;
  }
  return nullptr;
}

std::optional<PeImage> PeImage::Read(std::span<const std::uint8_t> file, PeProblem* problem) {
  const Bytes bytes(file, 0);
  PeImage image;
  image.file_size_ = file.size();
  PeLayout& l = image.layout_;
  try {
    // The size test comes first because file[0] and file[1] are read without Bytes.
    if (bytes.size() < 2 || file[0] != 'M' || file[1] != 'Z') throw Failure{"not a Windows executable (no MZ header)", 0};
    if (bytes.size() < 64) throw Failure{"too short for an executable's headers", bytes.size()};
    const std::uint32_t pe = bytes.U32(0x3C, "PE header offset");
    if (bytes.U32(pe, "PE signature") != 0x00004550u) throw Failure{"no PE signature", pe};
    l.coff_offset = pe + 4;
    const std::uint32_t section_count = bytes.U16(l.coff_offset + 2ull, "file header");
    l.optional_size = bytes.U16(l.coff_offset + 16ull, "file header");
    l.optional_offset = l.coff_offset + 20;
    const std::uint16_t magic = bytes.U16(l.optional_offset, "optional header");
    if (magic != kMagicPe32 && magic != kMagicPe32Plus) throw Failure{"unknown optional header kind", l.optional_offset};
    l.pe32_plus = magic == kMagicPe32Plus;
    // Where the data directories start within the optional header; the wider fields of PE32+ push
    // them back by 16 bytes. Their count is the four bytes just before.
    const std::uint32_t directories_at = l.pe32_plus ? 112 : 96;
    if (l.optional_size < directories_at) throw Failure{"optional header too short", l.coff_offset + 16ull};
    bytes.Need(l.optional_offset, l.optional_size, "optional header");
    const std::uint32_t o = l.optional_offset;
    l.section_alignment = bytes.U32(o + 32ull, "optional header");
    l.file_alignment = bytes.U32(o + 36ull, "optional header");
    l.size_of_image = bytes.U32(o + 56ull, "optional header");
    l.size_of_headers = bytes.U32(o + 60ull, "optional header");
    l.checksum_offset = o + 64;
    const std::uint32_t stated = bytes.U32(o + directories_at - 4ull, "optional header");
    l.data_directory_offset = o + directories_at;
    // Takes the smallest of the stated count, 16 and what the header has room for: a PE32 header
    // of 136 bytes holds (136 - 96) / 8 = 5, whatever it states.
    l.data_directory_count = std::min<std::uint32_t>({stated, 16u, (l.optional_size - directories_at) / 8});

    if (section_count > kMaxSections) throw Failure{"too many sections", l.coff_offset + 2ull};
    l.section_table_offset = l.optional_offset + l.optional_size;
    bytes.Need(l.section_table_offset, 40ull * section_count, "section table");
    for (std::uint32_t i = 0; i < section_count; ++i) {
      const std::uint32_t at = l.section_table_offset + 40 * i;
      PeSection s;
      const std::span<const std::uint8_t> name = bytes.Span(at, 8, "section table");
      // A name that fills all 8 bytes has no terminating zero, so the search ends at the field's
      // end.
      s.name.assign(name.begin(), std::find(name.begin(), name.end(), std::uint8_t{0}));
      s.virtual_size = bytes.U32(at + 8ull, "section table");
      s.virtual_address = bytes.U32(at + 12ull, "section table");
      s.raw_size = bytes.U32(at + 16ull, "section table");
      s.raw_offset = bytes.U32(at + 20ull, "section table");
      s.characteristics = bytes.U32(at + 36ull, "section table");
      s.header_offset = at;
      // A section's stored bytes may end inside the last file-alignment
      // block; clip them to the file rather than reject the image.
      if (s.raw_offset > file.size()) s.raw_size = 0;
      // In a file of 1000 bytes, a section at 800 claiming 512 keeps 200. The subspan taken for
      // the resource tree below relies on this clipping.
      s.raw_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(s.raw_size, file.size() - std::min<std::uint64_t>(s.raw_offset, file.size())));
      image.sections_.push_back(std::move(s));
    }

    // An image without resources is still valid: it returns with an empty list and
    // resource_section_ at -1.
    if (l.data_directory_count <= kResourceDirectory) return image;
    const std::uint64_t entry = l.data_directory_offset + 8ull * kResourceDirectory;
    const std::uint32_t rsrc_rva = bytes.U32(entry, "data directory");
    const std::uint32_t rsrc_size = bytes.U32(entry + 4, "data directory");
    if (rsrc_rva == 0 && rsrc_size == 0) return image;
    for (std::size_t i = 0; i < image.sections_.size(); ++i) {
      const PeSection& s = image.sections_[i];
      // Tested against the stored size rather than the virtual size, since the tree must be read
      // from the file. The first comparison keeps the subtraction from wrapping.
      if (rsrc_rva >= s.virtual_address && rsrc_rva - s.virtual_address < s.raw_size) {
        image.resource_section_ = static_cast<int>(i);
        break;
      }
    }
    if (image.resource_section_ < 0) throw Failure{"resource directory lies outside the stored sections", entry};
    const PeSection& s = image.sections_[image.resource_section_];
    const std::uint32_t into = rsrc_rva - s.virtual_address;
    // The view begins at the tree's root, not at the section's start, because offsets inside the
    // tree count from the root. It runs to the end of the section's stored bytes, and its base
    // turns positions back into file offsets for messages.
    const Bytes section(file.subspan(s.raw_offset + std::size_t(into), s.raw_size - into), s.raw_offset + std::size_t(into));
    TreeReader(section, image, file, image.resources_).Walk();
  } catch (const Failure& f) {
    if (problem) *problem = {f.message, f.offset};
    return std::nullopt;
  }
  return image;
}

// Adds the file as little-endian 16-bit words, an odd last byte counting as a word with a zero
// high byte. Skipping works by whole words, so checksum_offset must be even to leave out exactly
// the four stored bytes.
std::uint32_t PeChecksum(std::span<const std::uint8_t> file, std::uint32_t checksum_offset) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < file.size(); i += 2) {
    if (i >= checksum_offset && i < std::size_t(checksum_offset) + 4) continue;
    std::uint32_t word = file[i];
    if (i + 1 < file.size()) word |= static_cast<std::uint32_t>(file[i + 1]) << 8;
    sum += word;
    // Folds the carry back into the low 16 bits: 0x1FFFE becomes 0xFFFE + 1 = 0xFFFF.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  // The file length is added unfolded, so the result can exceed 16 bits: a sum of 0x1234 over
  // 0x400 bytes gives 0x1634.
  return static_cast<std::uint32_t>(sum + file.size());
}

}  // namespace platform
