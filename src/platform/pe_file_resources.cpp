/*
 * Serves resources from image files on disk by reading and parsing their bytes. PeFile::Open loads
 * a whole file and parses it, and Resource then looks entries up by type and id.
 * PeFileModuleResources holds the program's file, which may be null, and a cache of libraries that
 * OpenLibrary fills; the cached PeFile pointers are the handles LibraryResource accepts.
 */
#include "platform/pe_file_resources.h"

#include <fstream>
#include <system_error>

namespace platform {
namespace {

// Changes A to Z only, so the result does not depend on the locale.
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = LowerAscii(c);
  return out;
}

ResourceName NameOf(ResourceType type) {
  // An empty name selects the number: kRcDataResource becomes id 10, kDdsResource the name "DDS".
  return type.name.empty() ? ResourceName::Id(type.number) : ResourceName::Named(std::u16string(type.name));
}

// The file of the folder whose name equals `name` ignoring ASCII case.
std::optional<std::filesystem::path> FindInFolder(const std::filesystem::path& folder, std::u16string_view name) {
  std::error_code error;
  const std::filesystem::path exact = folder / std::filesystem::path(std::u16string(name));
  // An exact match wins; the scan below matters where the file system distinguishes case, so that
  // "Art.dll" still finds "art.DLL".
  if (std::filesystem::is_regular_file(exact, error)) return exact;
  const std::u16string wanted = Lower(name);
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (Lower(it->path().filename().u16string()) == wanted && it->is_regular_file(error)) return it->path();
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<PeFile> PeFile::Open(const std::filesystem::path& path, PeProblem* problem) {
  auto fail = [&](const std::string& message) -> std::unique_ptr<PeFile> {
    if (problem) *problem = {message, 0};
    return nullptr;
  };
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return fail("cannot read the file");
  // Checked before the buffer is sized, so the limit also bounds the allocation.
  if (size == 0 || size > kMaxImageFileBytes) return fail("the file is empty or too large for an image");
  auto file = std::unique_ptr<PeFile>(new PeFile);
  file->bytes_.resize(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(file->bytes_.data()), static_cast<std::streamsize>(size)))
    return fail("cannot read the file");
  // Parses the object's own buffer, so the bytes live as long as the image does.
  file->image_ = PeImage::Read(file->bytes_, problem);
  if (!file->image_) return nullptr;
  return file;
}

std::span<const std::uint8_t> PeFile::Resource(ResourceType type, std::int64_t id) const {
  if (!IsResourceId(id)) return {};
  const PeResource* r = image_->Find(NameOf(type), ResourceName::Id(static_cast<std::uint16_t>(id)));
  return r ? r->data : std::span<const std::uint8_t>{};
}

PeFileModuleResources::PeFileModuleResources(std::unique_ptr<PeFile> program, std::filesystem::path library_folder)
    : program_(std::move(program)), folder_(std::move(library_folder)) {}

std::span<const std::uint8_t> PeFileModuleResources::ProgramResource(ResourceType type, std::int64_t id) {
  return program_ ? program_->Resource(type, id) : std::span<const std::uint8_t>{};
}

LibraryHandle PeFileModuleResources::OpenLibrary(std::u16string_view file_name) {
  if (!IsBareFileName(file_name)) return nullptr;
  // "Art.dll" and "ART.DLL" share one entry and therefore one handle.
  const std::u16string key = Lower(file_name);
  auto it = libraries_.find(key);
  if (it == libraries_.end()) {
    std::unique_ptr<PeFile> file;
    if (auto path = FindInFolder(folder_, file_name)) file = PeFile::Open(*path);
    // A failed open is stored as null too, so later requests for that name return null without
    // another look at the disk.
    it = libraries_.emplace(key, std::move(file)).first;
  }
  return it->second.get();
}

std::span<const std::uint8_t> PeFileModuleResources::LibraryResource(LibraryHandle library, ResourceType type,
                                                                     std::int64_t id) {
  if (!library) return {};
  // The handle is only compared with the cached pointers, never dereferenced, so an unknown one
  // finds nothing. Null entries cannot match because a null handle has already returned.
  for (const auto& [name, file] : libraries_)
    if (file.get() == library) return file->Resource(type, id);
  return {};
}

}  // namespace platform
