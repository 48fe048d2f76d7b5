// scenetool: the scene document as JSON, and the document inside a saver.
//   scenetool dump FILE                   prints the document as JSON; FILE is a
//                                         document or a saver (.scr) holding one
//   scenetool pack JSON -o FILE           writes a document from that JSON
//   scenetool embed DOC IN.scr -o OUT.scr a copy of the saver that plays DOC
//   scenetool resources FILE              lists the resources of an executable:
//                                         type, name, language, size
//   scenetool remove IN TYPE NAME -o OUT  a copy of an executable without that
//                                         resource (TYPE and NAME: a number or
//                                         a text, such as DDS 107)
//   scenetool slideshow PICTURE... [--music FILE]... [--hold SECONDS]
//             [--fade SECONDS] [--saver SAVER.scr] -o OUT
//                                         a slide show of the pictures in their
//                                         order: a document (OUT.scene), or a
//                                         saver playing it when OUT ends in .scr

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <system_error>

#include "core/errors.h"
#include "core/text.h"
#include "document/archive.h"
#include "document/scene_document.h"
#include "pe_embed.h"
#include "platform/pe_resources.h"
#include "scene_json.h"
#include "slideshow.h"

namespace {

int Usage() {
  std::cerr << "usage: scenetool dump FILE\n"
               "       scenetool pack JSON -o FILE\n"
               "       scenetool embed DOC IN.scr -o OUT.scr\n"
               "       scenetool resources FILE\n"
               "       scenetool remove IN TYPE NAME -o OUT\n"
               "       scenetool slideshow PICTURE... [--music FILE]... [--hold SECONDS] [--fade SECONDS]\n"
               "                 [--saver SAVER.scr] -o OUT.scene|OUT.scr\n";
  return 2;
}

// Reads a whole input file; says on standard error why it cannot.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  const char* why = nullptr;
  if (!std::filesystem::exists(path, ec)) {
    why = "no such file";
  } else if (!std::filesystem::is_regular_file(path, ec)) {
    why = "not a file";
  } else {
    std::ifstream in(path, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) why = "the file cannot be read";
  }
  if (why) std::cerr << "scenetool: cannot read " << path << ": " << why << "\n";
  return why == nullptr;
}

// Writes a whole output file through a temporary file beside it: a write
// that fails leaves neither a partial output nor the temporary file, and an
// existing output stays as it was.
bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string temp = path + ".partial";
  std::error_code ec;
  bool written = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out.is_open()) {
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      out.close();
      written = !out.fail();
      if (written) {
        std::filesystem::rename(temp, path, ec);
        written = !ec;
      }
      if (!written) std::filesystem::remove(temp, ec);
    }
  }
  if (!written) std::cerr << "scenetool: cannot write " << path << "\n";
  return written;
}

void ReportDocumentError(const std::string& path, const DocumentError& e) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", e.code());
  std::cerr << path << ": error " << code << ": " << core::ErrorMessage(e.code()) << "\n"
            << "  at byte offset " << e.offset() << ": " << e.message() << "\n";
  if (!e.class_name().empty()) std::cerr << "  class name: " << core::Utf16ToUtf8(e.class_name()) << "\n";
}

// The saver's document: resource "DDS" 107.
const platform::ResourceName kDocumentId = platform::ResourceName::Id(107);

bool IsExecutable(const std::vector<std::uint8_t>& bytes) { return bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z'; }

// The image of an executable's bytes; reports on standard error why not.
std::optional<platform::PeImage> ReadExecutable(const std::string& path, std::span<const std::uint8_t> bytes) {
  platform::PeProblem problem;
  std::optional<platform::PeImage> image = platform::PeImage::Read(bytes, &problem);
  if (!image) {
    std::cerr << path << ": not a readable Windows executable: " << problem.message << "\n"
              << "  at byte offset " << problem.offset << "\n";
  }
  return image;
}

// A resource type or name as the command line gives it: digits are a
// number, anything else a text.
std::optional<platform::ResourceName> ResourceNameOf(const std::string& arg) {
  if (arg.empty()) return std::nullopt;
  if (arg.find_first_not_of("0123456789") == std::string::npos) {
    if (arg.size() > 5 || std::stoul(arg) > 0xFFFF) return std::nullopt;
    return platform::ResourceName::Id(static_cast<std::uint16_t>(std::stoul(arg)));
  }
  return platform::ResourceName::Named(core::Utf8ToUtf16(arg));
}

int Dump(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(path, bytes)) return 1;
  std::span<const std::uint8_t> document = bytes;
  if (IsExecutable(bytes)) {
    const std::optional<platform::PeImage> image = ReadExecutable(path, bytes);
    if (!image) return 1;
    const platform::PeResource* resource = image->Find(platform::DdsResourceType(), kDocumentId);
    if (!resource) {
      std::cerr << path << ": holds no document (resource \"DDS\" 107)\n";
      return 1;
    }
    document = resource->data;
  }
  try {
    std::cout << scenetool::DumpDocument(document).dump(2) << "\n";
    return 0;
  } catch (const DocumentError& e) {
    ReportDocumentError(path, e);
    return 1;
  }
}

int Pack(const std::string& json_path, const std::string& out_path) {
  std::vector<std::uint8_t> text;
  if (!ReadFile(json_path, text)) return 1;
  try {
    const scenetool::Json manifest = scenetool::Json::parse(text.begin(), text.end());
    const auto base_dir = std::filesystem::absolute(json_path).parent_path();
    return WriteFile(out_path, scenetool::PackDocument(manifest, base_dir)) ? 0 : 1;
  } catch (const DocumentError& e) {
    ReportDocumentError(json_path, e);
    return 1;
  } catch (const std::exception& e) {
    std::cerr << json_path << ": " << e.what() << "\n";
    return 1;
  }
}

// Writes a copy of the saver that plays the document; 0, or 1 with the
// reason on standard error.
int WriteSaver(const std::string& saver_path, std::span<const std::uint8_t> saver,
               std::span<const std::uint8_t> document, const std::string& out_path) {
  std::vector<std::uint8_t> out;
  try {
    out = scenetool::ReplaceResource(saver, platform::DdsResourceType(), kDocumentId, document);
  } catch (const scenetool::PeWriteError& e) {
    std::cerr << saver_path << ": " << e.what() << "\n";
    return 1;
  }
  return WriteFile(out_path, out) ? 0 : 1;
}

int Embed(const std::string& document_path, const std::string& saver_path, const std::string& out_path) {
  std::vector<std::uint8_t> document, saver;
  if (!ReadFile(document_path, document) || !ReadFile(saver_path, saver)) return 1;
  // The saver would show an error instead of a document it cannot load.
  try {
    LoadSceneDocument(document);
  } catch (const DocumentError& e) {
    ReportDocumentError(document_path, e);
    return 1;
  }
  return WriteSaver(saver_path, saver, document, out_path);
}

int Resources(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(path, bytes)) return 1;
  const std::optional<platform::PeImage> image = ReadExecutable(path, bytes);
  if (!image) return 1;
  for (const platform::PeResource& r : image->resources())
    std::cout << r.type.Describe() << " " << r.name.Describe() << " " << r.language << " " << r.data.size() << "\n";
  return 0;
}

int Remove(const std::string& in_path, const std::string& type_arg, const std::string& name_arg,
           const std::string& out_path) {
  const std::optional<platform::ResourceName> type = ResourceNameOf(type_arg), name = ResourceNameOf(name_arg);
  if (!type || !name) return Usage();
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(in_path, bytes)) return 1;
  std::vector<std::uint8_t> out;
  try {
    out = scenetool::RemoveResource(bytes, *type, *name);
  } catch (const scenetool::PeWriteError& e) {
    std::cerr << in_path << ": " << e.what() << "\n";
    return 1;
  }
  return WriteFile(out_path, out) ? 0 : 1;
}

// The saver a slide show saver copies: the one named, else the installed
// one beside the installed tools, else the one this tree builds.
std::string SaverToCopy(const std::string& named) {
  if (!named.empty()) return named;
  std::error_code ec;
  std::vector<std::filesystem::path> candidates;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) candidates.push_back(program.parent_path() / GLIMMER_DATA_FROM_BIN / "glimmersaver.scr");
  candidates.push_back(GLIMMER_BUILT_SAVER);
  for (const auto& path : candidates)
    if (std::filesystem::is_regular_file(path, ec)) return path.string();
  return {};
}

int Slideshow(const std::vector<std::string>& args) {
  scenetool::SlideshowRequest request;
  std::string error;
  if (!scenetool::ParseSlideshowArgs(args, &request, &error)) {
    std::cerr << "scenetool slideshow: " << error << "\n";
    Usage();
    return 2;
  }
  std::string extension = std::filesystem::path(request.out).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool saver = extension == ".scr";
  // Everything is read and checked before anything is written.
  std::vector<scenetool::SlidePicture> pictures;
  for (const std::string& path : request.pictures) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) return 1;
    scenetool::SlidePicture picture;
    if (!scenetool::PrepareSlidePicture(path, bytes, &picture, &error)) {
      std::cerr << "scenetool slideshow: " << error << "\n";
      return 1;
    }
    if (picture.scaled)
      std::cerr << "scenetool slideshow: " << path << ": scaled down to fit the largest texture\n";
    pictures.push_back(std::move(picture));
  }
  std::vector<std::string> music_names;
  std::vector<std::vector<std::uint8_t>> music;
  for (const std::string& path : request.music) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) return 1;
    if (!scenetool::IsMusicFile(bytes)) {
      std::cerr << "scenetool slideshow: " << path << ": not a music file the players play (OGG, MP3, FLAC, WAV)\n";
      return 1;
    }
    music_names.push_back(std::filesystem::path(path).filename().string());
    music.push_back(std::move(bytes));
  }
  std::vector<std::uint8_t> document;
  try {
    document = scenetool::PackDocument(
        scenetool::SlideshowManifest(pictures, music_names, music, request.hold, request.fade), ".");
    LoadSceneDocument(document);
  } catch (const DocumentError& e) {
    ReportDocumentError(request.out, e);
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "scenetool slideshow: " << e.what() << "\n";
    return 1;
  }
  if (!saver) return WriteFile(request.out, document) ? 0 : 1;
  const std::string saver_path = SaverToCopy(request.saver);
  if (saver_path.empty()) {
    std::cerr << "scenetool slideshow: " << request.out
              << " is a saver, and no built glimmersaver.scr was found: name one with --saver\n";
    return 1;
  }
  std::vector<std::uint8_t> image;
  if (!ReadFile(saver_path, image)) return 1;
  return WriteSaver(saver_path, image, document, request.out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  if (args.size() == 4 && args[0] == "pack" && args[2] == "-o") return Pack(args[1], args[3]);
  if (args.size() == 5 && args[0] == "embed" && args[3] == "-o") return Embed(args[1], args[2], args[4]);
  if (args.size() == 2 && args[0] == "resources") return Resources(args[1]);
  if (args.size() == 6 && args[0] == "remove" && args[4] == "-o") return Remove(args[1], args[2], args[3], args[5]);
  if (!args.empty() && args[0] == "slideshow") return Slideshow({args.begin() + 1, args.end()});
  return Usage();
}
