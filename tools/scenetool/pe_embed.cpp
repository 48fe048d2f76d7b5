/*
 * Copies a Windows executable with one resource taken out and, if data is given, put back holding
 * that data. Both public functions go through RewriteResources, which parses the image, gathers
 * the resources to keep as leaves, chooses an address for the new tree, has BuildResourceTree lay
 * it out for that address, and then fills an output buffer and patches its headers. The address
 * must be settled before the tree is built, because the tree's data entries contain it. The
 * checksum is written last, after the other patches. Leaves are views into the input or the
 * caller's data, so both must stay alive during the call.
 */
#include "pe_embed.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace scenetool {

namespace {

using platform::PeImage;
using platform::PeLayout;
using platform::PeResource;
using platform::PeSection;
using platform::ResourceName;

// Positions in the optional header's data directory, whose entries take 8 bytes: an address, then
// a size. The certificate entry is the exception: it holds a file offset, so it is compared with
// file positions further down.
constexpr std::uint32_t kCertificateDirectory = 4;
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kDebugDirectory = 6;
constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kInitializedReadData = 0x40000040;  // initialised data, readable

// Divides instead of masking, so the alignment need not be a power of two; 0 leaves the value as
// it is. With value 513 and alignment 512, (513 + 511) / 512 * 512 gives 1024, while 512 stays
// 512.
std::uint64_t AlignUp(std::uint64_t value, std::uint32_t alignment) {
  return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

using platform::GetLe32;
using platform::PutLe16;
using platform::PutLe32;

// Layout totals are summed in 64 bits and pass through here before they reach 32-bit fields, so a
// total above 0xFFFFFFFF throws instead of wrapping round.
std::uint32_t Narrow(std::uint64_t v, const char* what) {
  if (v > 0xFFFFFFFFu) throw PeWriteError(std::string(what) + " would exceed 4 GiB");
  return static_cast<std::uint32_t>(v);
}

// The order of entries in a resource directory: names (compared in upper
// case) before numbers, numbers ascending.
bool NameBefore(const ResourceName& a, const ResourceName& b) {
  // When just one of the two has a name, a comes first exactly if it is the named one.
  if (a.named != b.named) return a.named;
  if (!a.named) return a.id < b.id;
  // Folds the letters a to z only; other characters compare by code unit. "icon" and "ICON" are
  // therefore neither before the other and count as one name.
  auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end(),
                                      [&](char16_t x, char16_t y) { return upper(x) < upper(y); });
}

// One resource in one language. The data is a view, so its bytes must live until BuildResourceTree
// has copied them.
struct Leaf {
  ResourceName type;
  ResourceName name;
  std::uint16_t language;
  std::uint32_t code_page;
  std::span<const std::uint8_t> data;
};

// The resource tree's bytes for a section loaded at `rva`: directories,
// data entries, names, then the data, each piece 8-byte aligned.
std::vector<std::uint8_t> BuildResourceTree(std::vector<Leaf> leaves, std::uint32_t rva) {
  // Brings equal types, and equal names within a type, next to each other, which the grouping
  // below relies on. Leaves equal in type, name and language keep the order they came in.
  std::stable_sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) {
    if (NameBefore(a.type, b.type)) return true;
    if (NameBefore(b.type, a.type)) return false;
    if (NameBefore(a.name, b.name)) return true;
    if (NameBefore(b.name, a.name)) return false;
    return a.language < b.language;
  });
  // Equality derived from the sort order, so grouping and sorting agree about case; comparing the
  // text directly would split names that the sort treats as equal.
  auto same = [](const ResourceName& a, const ResourceName& b) { return !NameBefore(a, b) && !NameBefore(b, a); };

  // Group the sorted leaves: types, their names, their languages.
  struct NameGroup { std::size_t first, count; };
  struct TypeGroup { std::size_t first_name, name_count; };
  std::vector<NameGroup> names;
  std::vector<TypeGroup> types;
  // Leaves with type/name 3/1, 3/2 and 14/1 give the name groups {0,1}, {1,1}, {2,1} and the type
  // groups {0,2}, {2,1}: each a first index and a count.
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    const bool new_type = i == 0 || !same(leaves[i].type, leaves[i - 1].type);
    if (new_type) types.push_back({names.size(), 0});
    if (new_type || !same(leaves[i].name, leaves[i - 1].name)) {
      names.push_back({i, 0});
      ++types.back().name_count;
    }
    ++names.back().count;
  }

  // A directory is a 16-byte header followed by 8 bytes for each entry.
  auto directory_size = [](std::size_t entries) { return 16 + 8 * entries; };
  // Every position is worked out before a byte is written, since directories point forward to
  // pieces that come later. The order is root, type directories, name directories, data entries,
  // texts, data.
  std::uint64_t pos = directory_size(types.size());
  std::vector<std::uint64_t> type_dir(types.size()), name_dir(names.size()), entry_at(leaves.size()), data_at(leaves.size());
  // Adds the directory's size first and takes it off again to get its start. With one type holding
  // one name the root takes 24 bytes, pos moves on to 48 and type_dir[0] becomes 24.
  for (std::size_t t = 0; t < types.size(); ++t) pos += directory_size(types[t].name_count), type_dir[t] = pos - directory_size(types[t].name_count);
  for (std::size_t n = 0; n < names.size(); ++n) name_dir[n] = pos, pos += directory_size(names[n].count);
  for (std::size_t i = 0; i < leaves.size(); ++i) entry_at[i] = pos, pos += 16;
  std::vector<std::uint64_t> type_text(types.size()), name_text(names.size());
  for (std::size_t t = 0; t < types.size(); ++t) {
    const ResourceName& type = leaves[names[types[t].first_name].first].type;
    // A text is a 2-byte length and 2 bytes per character, with no terminator. Numbered keys keep
    // position 0, which the entry writer ignores for them.
    if (type.named) type_text[t] = pos, pos += 2 + 2 * type.text.size();
  }
  for (std::size_t n = 0; n < names.size(); ++n) {
    const ResourceName& name = leaves[names[n].first].name;
    if (name.named) name_text[n] = pos, pos += 2 + 2 * name.text.size();
  }
  for (std::size_t i = 0; i < leaves.size(); ++i) pos = AlignUp(pos, 8), data_at[i] = pos, pos += leaves[i].data.size();
  const std::uint32_t size = Narrow(AlignUp(pos, 8), "the resource section");
  // Checks the end address as well as the size, so the casts of offsets and of rva plus offset
  // below lose no bits.
  Narrow(std::uint64_t(rva) + size, "the image");

  std::vector<std::uint8_t> out(size, 0);
  // Only the two entry counts are filled in; the rest of the 16-byte header stays zero from the
  // buffer's initial fill.
  auto directory = [&](std::uint64_t at, std::size_t named, std::size_t numbered) {
    PutLe16(out, at + 12, static_cast<std::uint32_t>(named));
    PutLe16(out, at + 14, static_cast<std::uint32_t>(numbered));
  };
  // The top bit of the first word says that the rest is the offset of a text and not a number. In
  // the target, the top bit is set by the caller and means a further directory; without it the
  // target is a data entry.
  auto entry = [&](std::uint64_t at, const ResourceName& key, std::uint64_t text_at, std::uint32_t target) {
    PutLe32(out, at, key.named ? 0x80000000u | static_cast<std::uint32_t>(text_at) : key.id);
    PutLe32(out, at + 4, target);
  };
  auto text = [&](std::uint64_t at, const ResourceName& key) {
    PutLe16(out, at, static_cast<std::uint32_t>(key.text.size()));
    for (std::size_t k = 0; k < key.text.size(); ++k) PutLe16(out, at + 2 + 2 * k, key.text[k]);
  };
  // Named entries come first thanks to the sort, but the header states named and numbered entries
  // separately, so they are counted here.
  auto named_count = [&](auto first, auto count, auto key_of) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < count; ++k) n += key_of(first + k).named ? 1 : 0;
    return n;
  };

  const auto type_key = [&](std::size_t t) -> const ResourceName& { return leaves[names[types[t].first_name].first].type; };
  const std::size_t named_types = named_count(std::size_t{0}, types.size(), type_key);
  directory(0, named_types, types.size() - named_types);
  for (std::size_t t = 0; t < types.size(); ++t) {
    entry(16 + 8 * t, type_key(t), type_text[t], 0x80000000u | static_cast<std::uint32_t>(type_dir[t]));
    if (type_key(t).named) text(type_text[t], type_key(t));
    const auto name_key = [&](std::size_t n) -> const ResourceName& { return leaves[names[n].first].name; };
    const std::size_t named_names = named_count(types[t].first_name, types[t].name_count, name_key);
    directory(type_dir[t], named_names, types[t].name_count - named_names);
    for (std::size_t k = 0; k < types[t].name_count; ++k) {
      const std::size_t n = types[t].first_name + k;
      entry(type_dir[t] + 16 + 8 * k, name_key(n), name_text[n], 0x80000000u | static_cast<std::uint32_t>(name_dir[n]));
      if (name_key(n).named) text(name_text[n], name_key(n));
      directory(name_dir[n], 0, names[n].count);
      for (std::size_t j = 0; j < names[n].count; ++j) {
        const std::size_t i = names[n].first + j;
        // The third level is keyed by language number, and its target lacks the top bit because it
        // leads to a data entry.
        entry(name_dir[n] + 16 + 8 * j, ResourceName::Id(leaves[i].language), 0, static_cast<std::uint32_t>(entry_at[i]));
        // Directory offsets count from the start of the tree, but a data entry holds an address
        // within the loaded image. A tree built for one rva is therefore wrong at any other.
        PutLe32(out, entry_at[i], rva + static_cast<std::uint32_t>(data_at[i]));
        PutLe32(out, entry_at[i] + 4, static_cast<std::uint32_t>(leaves[i].data.size()));
        PutLe32(out, entry_at[i] + 8, leaves[i].code_page);
        // An empty last leaf can have a position equal to the buffer's size, so indexing the
        // buffer for it would go out of bounds.
        if (!leaves[i].data.empty()) std::memcpy(&out[data_at[i]], leaves[i].data.data(), leaves[i].data.size());
      }
    }
  }
  return out;
}

// A copy of `file` with every language of the resource `type`/`name` left
// out and, when `data` is given, that resource holding it.
std::vector<std::uint8_t> RewriteResources(std::span<const std::uint8_t> file, const ResourceName& type,
                                           const ResourceName& name, const std::span<const std::uint8_t>* data) {
  platform::PeProblem problem;
  const std::optional<PeImage> image = PeImage::Read(file, &problem);
  if (!image) throw PeWriteError("not a readable Windows executable: " + problem.message + " (at byte offset " + std::to_string(problem.offset) + ")");
  const PeLayout& l = image->layout();
  const std::vector<PeSection>& sections = image->sections();
  // The resource slot is overwritten further down, so the directory must be long enough to contain
  // it.
  if (l.data_directory_count <= kResourceDirectory) throw PeWriteError("the executable has no slot for a resource directory");
  // The format's own limits; they also bound the padding this adds.
  auto power_of_two = [](std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; };
  if (!power_of_two(l.file_alignment) || !power_of_two(l.section_alignment) || l.file_alignment < 512 ||
      l.file_alignment > 65536 || l.section_alignment < l.file_alignment) {
    throw PeWriteError("the executable states an invalid file or section alignment");
  }
  if (l.size_of_headers > file.size()) throw PeWriteError("the executable's headers are larger than the file");
  // Sound images store each byte once: sections and resources that share
  // bytes would multiply the size of the copy.
  std::uint64_t stored = 0;
  // Resources normally lie inside a section, so a stored byte may count twice, once for its
  // section and once for its resource. That is why the limit is twice the file's size.
  for (const PeSection& s : sections) stored += s.raw_size;
  for (const PeResource& r : image->resources()) stored += r.data.size();
  if (stored > 2 * std::uint64_t(file.size())) throw PeWriteError("the executable's sections or resources share bytes");

  // The new resource list: ours in place of every language of the old one.
  std::vector<Leaf> leaves;
  // Takes the language of the first match, so a replaced resource keeps it; the other languages of
  // that resource are left out. Still unset after the loop, it means that nothing matched.
  std::optional<std::uint16_t> language;
  for (const PeResource& r : image->resources()) {
    if (r.type.Matches(type) && r.name.Matches(name)) {
      if (!language) language = r.language;
      continue;
    }
    leaves.push_back({r.type, r.name, r.language, r.code_page, r.data});
  }
  if (!data) {
    if (!language) throw PeWriteError("the executable holds no such resource");
  } else {
    // A resource that is new to the image takes the language of the first one there, or 0 when the
    // image has none.
    if (!language) language = image->resources().empty() ? 0 : image->resources().front().language;
    leaves.push_back({type, name, *language, 0, *data});
  }

  // The old tree's section gives up its bytes when it holds nothing else
  // (a ".rsrc" section that starts with the tree); when it is also the last
  // section it takes the new tree in place, otherwise a new section follows
  // all others.
  const int old = image->resource_section();
  const std::uint32_t old_rva = GetLe32(file, l.data_directory_offset + 8 * kResourceDirectory);
  const bool drop_old = old >= 0 && sections[old].name == ".rsrc" && sections[old].virtual_address == old_rva;
  std::uint64_t virtual_end = 0;
  // Either size may be the larger, so the greater one counts. A section at 0x3000 with virtual
  // size 0x1200 and stored size 0x1400 ends at 0x4400, and with an alignment of 0x1000 a new
  // section would start at 0x5000.
  for (const PeSection& s : sections) virtual_end = std::max<std::uint64_t>(virtual_end, std::uint64_t(s.virtual_address) + std::max(s.virtual_size, s.raw_size));
  bool reuse = drop_old && old + 1 == static_cast<int>(sections.size());
  // Last in the header table need not mean last in memory. The old section is reused only if the
  // others end at or before its address, as a larger tree could otherwise run into them.
  for (std::size_t i = 0; reuse && i + 1 < sections.size(); ++i) {
    reuse = std::uint64_t(sections[i].virtual_address) + std::max(sections[i].virtual_size, sections[i].raw_size) <= sections[old].virtual_address;
  }
  if (!reuse && sections.size() >= 96) throw PeWriteError("the executable has as many sections as the loader accepts");
  const std::uint32_t tree_rva = reuse ? sections[old].virtual_address : Narrow(AlignUp(virtual_end, l.section_alignment), "the image");
  const std::vector<std::uint8_t> tree = BuildResourceTree(std::move(leaves), tree_rva);

  // Room for one more section header, in bytes the headers do not use.
  const std::size_t count = sections.size() + (reuse ? 0 : 1);
  const std::uint64_t table_end = l.section_table_offset + std::uint64_t(kSectionHeaderSize) * count;
  std::uint32_t lowest_rva = 0xFFFFFFFFu;
  for (const PeSection& s : sections) lowest_rva = std::min(lowest_rva, s.virtual_address);
  // With headers of 0x400 bytes, a section table ending at 0x410 and an alignment of 0x200, the
  // headers grow to 0x600. They are mapped at the start of the image, so they must end no later
  // than the lowest section address.
  const std::uint64_t headers_size = AlignUp(std::max<std::uint64_t>(l.size_of_headers, table_end), l.file_alignment);
  if (headers_size > lowest_rva) {
    throw PeWriteError("no room in the headers for another section");
  }
  const std::size_t old_table_end = l.section_table_offset + kSectionHeaderSize * sections.size();
  // Bytes right after the table may be in use, and a new header would overwrite them, so anything
  // but zero stops the rewrite. When the old section is reused the range is empty.
  for (std::size_t at = old_table_end; at < table_end; ++at) {
    if (at < file.size() && file[at] != 0) throw PeWriteError("no free room in the headers for another section");
  }

  // Stored bytes in file order: kept sections, the new tree, then what
  // followed the last section (symbols, other trailing data).
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].raw_size > 0 && !(drop_old && static_cast<int>(i) == old)) order.push_back(i);
  }
  // Stored order can differ from the order of the header table; sorting keeps the sections in the
  // sequence they had in the file.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sections[a].raw_offset < sections[b].raw_offset; });
  std::uint64_t tail_start = std::min<std::uint64_t>(l.size_of_headers, file.size());
  // The old resource section counts here even when it is dropped; otherwise its bytes would be
  // carried along as trailing data.
  for (const PeSection& s : sections) {
    if (s.raw_size > 0) tail_start = std::max<std::uint64_t>(tail_start, std::uint64_t(s.raw_offset) + s.raw_size);
  }
  std::uint64_t tail_end = file.size();
  const std::size_t certificate = l.data_directory_offset + 8 * kCertificateDirectory;
  if (l.data_directory_count > kCertificateDirectory) {
    const std::uint32_t at = GetLe32(file, certificate);
    // When the signature starts within the trailing data, the copy ends there, so everything from
    // that point on is left out.
    if (at >= tail_start && at < tail_end) tail_end = at;
  }

  std::vector<std::uint64_t> new_raw(sections.size(), 0);
  std::uint64_t pos = headers_size;
  // Each section starts at a multiple of the file alignment: after one at 0x400 with 0x350 bytes,
  // the next goes to 0x800 for an alignment of 0x200.
  for (std::size_t i : order) new_raw[i] = pos, pos = AlignUp(pos + sections[i].raw_size, l.file_alignment);
  const std::uint64_t tree_raw = pos;
  pos = AlignUp(pos + tree.size(), l.file_alignment);
  const std::uint64_t new_tail = pos;
  pos += tail_end - tail_start;
  std::vector<std::uint8_t> out(Narrow(pos, "the executable"), 0);

  // Translates an offset in the old file into one in the copy. With tail_start 0x2000 and new_tail
  // 0x2600, 0x2010 becomes 0x2610. An offset found in neither the tail nor a kept section comes
  // back unchanged, as suits the headers, which do not move.
  auto map_offset = [&](std::uint64_t at) -> std::uint64_t {
    if (at >= tail_start) return new_tail + (at - tail_start);
    for (std::size_t i : order) {
      if (at >= sections[i].raw_offset && at < std::uint64_t(sections[i].raw_offset) + sections[i].raw_size) return new_raw[i] + (at - sections[i].raw_offset);
    }
    return at;
  };

  // Headers and the old section table are copied whole and then patched in place, so fields not
  // touched below keep their old values.
  std::copy_n(file.begin(), std::min<std::size_t>(file.size(), std::max<std::size_t>(l.size_of_headers, old_table_end)), out.begin());
  for (std::size_t i : order) std::copy_n(file.begin() + sections[i].raw_offset, sections[i].raw_size, out.begin() + new_raw[i]);
  std::copy(tree.begin(), tree.end(), out.begin() + tree_raw);
  std::copy(file.begin() + tail_start, file.begin() + tail_end, out.begin() + new_tail);

  // Section headers.
  std::uint64_t initialized_change = 0;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::size_t h = sections[i].header_offset;
    if (drop_old && static_cast<int>(i) == old) {
      initialized_change -= sections[i].raw_size;
      PutLe32(out, h + 16, 0);
      PutLe32(out, h + 20, 0);
      // The old section stays in the table to hold its address range, and the new name leaves
      // ".rsrc" to the new section. The eight characters fill the name field exactly, without a
      // terminator.
      if (!reuse) std::memcpy(&out[h], ".oldrsrc", 8);
    } else if (sections[i].raw_size > 0) {
      // The stored size stays (but for a section cut short by the end of
      // the file): growing it could reach into the next section's addresses.
      PutLe32(out, h + 16, sections[i].raw_size);
      PutLe32(out, h + 20, static_cast<std::uint32_t>(new_raw[i]));
    } else {
      // No stored bytes (or none inside the file): none in the copy either.
      PutLe32(out, h + 16, 0);
      PutLe32(out, h + 20, 0);
    }
  }
  // Comes after the loop above, which has just zeroed the stored size and offset of a reused
  // section; the lines below fill them in again.
  const std::size_t tree_header = reuse ? sections[old].header_offset : old_table_end;
  if (!reuse) {
    // The fields of the new header that are not set here are zero already, because its bytes were
    // checked to be zero before.
    std::memcpy(&out[tree_header], ".rsrc\0\0\0", 8);
    PutLe32(out, tree_header + 12, tree_rva);
    PutLe32(out, tree_header + 36, kInitializedReadData);
  }
  const std::uint32_t tree_stored = static_cast<std::uint32_t>(AlignUp(tree.size(), l.file_alignment));
  // The size in memory is the exact tree size, while the stored size is rounded up to the file
  // alignment.
  PutLe32(out, tree_header + 8, static_cast<std::uint32_t>(tree.size()));
  PutLe32(out, tree_header + 16, tree_stored);
  PutLe32(out, tree_header + 20, static_cast<std::uint32_t>(tree_raw));
  initialized_change += tree_stored;

  // File and optional headers.
  PutLe16(out, l.coff_offset + 2, static_cast<std::uint32_t>(count));
  const std::uint32_t symbols = GetLe32(out, l.coff_offset + 8);
  // Zero means that there is no symbol table and must stay zero, so it is not mapped.
  if (symbols) PutLe32(out, l.coff_offset + 8, Narrow(map_offset(symbols), "the symbol table"));
  PutLe32(out, l.optional_offset + 8, GetLe32(out, l.optional_offset + 8) + static_cast<std::uint32_t>(initialized_change));
  // The tree lies at the highest address whether the old section was reused or not, so its aligned
  // end is the image size.
  PutLe32(out, l.optional_offset + 56, Narrow(AlignUp(std::uint64_t(tree_rva) + tree.size(), l.section_alignment), "the image"));
  PutLe32(out, l.optional_offset + 60, static_cast<std::uint32_t>(headers_size));
  PutLe32(out, l.data_directory_offset + 8 * kResourceDirectory, tree_rva);
  PutLe32(out, l.data_directory_offset + 8 * kResourceDirectory + 4, static_cast<std::uint32_t>(tree.size()));
  if (l.data_directory_count > kCertificateDirectory) {
    // The signature's bytes are not carried over, so an entry left standing would point at
    // unrelated data.
    PutLe32(out, certificate, 0);
    PutLe32(out, certificate + 4, 0);
  }
  // Debug records name the file offset of their data.
  if (l.data_directory_count > kDebugDirectory) {
    const std::uint32_t rva = GetLe32(out, l.data_directory_offset + 8 * kDebugDirectory);
    const std::uint32_t size = GetLe32(out, l.data_directory_offset + 8 * kDebugDirectory + 4);
    // The directory gives an address; FileOffset turns it into an offset in the old file, which
    // map_offset then moves to the copy.
    if (const auto at = image->FileOffset(rva, size); at && size >= 28) {
      const std::uint64_t moved = map_offset(*at);
      // Records are 28 bytes long and hold the file offset of their data at byte 24. A size of 60
      // covers two records, and the 4 bytes left over are ignored.
      for (std::uint64_t e = moved; e + 28 <= moved + size; e += 28) {
        const std::uint32_t data_at = GetLe32(out, e + 24);
        if (data_at) PutLe32(out, e + 24, Narrow(map_offset(data_at), "debug data"));
      }
    }
  }
  // Must remain the last write, as the checksum is computed from the finished buffer.
  PutLe32(out, l.checksum_offset, platform::PeChecksum(out, l.checksum_offset));
  return out;
}

}  // namespace

// The data goes on as a pointer to the span, so empty data still means a resource of zero bytes
// and is not mistaken for removal.
std::vector<std::uint8_t> ReplaceResource(std::span<const std::uint8_t> image, const ResourceName& type,
                                          const ResourceName& name, std::span<const std::uint8_t> data) {
  return RewriteResources(image, type, name, &data);
}

// The null pointer selects removal, where finding no match is an error; a replacement adds the
// resource instead.
std::vector<std::uint8_t> RemoveResource(std::span<const std::uint8_t> image, const ResourceName& type,
                                         const ResourceName& name) {
  return RewriteResources(image, type, name, nullptr);
}

}  // namespace scenetool
