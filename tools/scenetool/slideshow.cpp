/*
 * Turns command-line words, picture bytes and music bytes into the JSON manifest of a slide show.
 * ParseSlideshowArgs sorts the words into a request and opens no files. PrepareSlidePicture and
 * IsMusicFile judge bytes the caller has already loaded, and SlideshowManifest embeds picture and
 * music bytes as base64. The steps share no state, so the caller carries each result to the next.
 * Pictures have to be prepared before the manifest is built, because their names and bytes go into
 * it as they stand.
 */
#include "slideshow.h"

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "gfx/image_decode.h"
#include "gfx/image_header.h"

namespace scenetool {
namespace {

// Accepts plain decimal digits from low up to 86400, the seconds of one day. *value is written
// only on success, so a rejected text leaves the earlier setting alone.
bool WholeSeconds(const std::string& text, std::uint32_t low, std::uint32_t* value) {
  // The digit test rules out signs, spaces and fractions, which strtoul would partly accept. Six
  // digits at most keep the number far from overflow, but also refuse padded forms such as
  // "0000010".
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6) return false;
  const unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
  if (v < low || v > 86400) return false;
  *value = static_cast<std::uint32_t>(v);
  return true;
}

bool EndsWith(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.rbegin(), end.rend(), text.rbegin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Write callback for stb_image_write, which may hand over one image in many pieces. Each piece is
// appended, so context must point to a vector that starts empty.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

}  // namespace

// Starts from a fresh request, so options not given keep the defaults of SlideshowRequest. --music
// adds a file each time, while for the other options the last use wins. Whether the files exist is
// not looked at here.
bool ParseSlideshowArgs(const std::vector<std::string>& args, SlideshowRequest* r, std::string* error) {
  *r = SlideshowRequest{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the word after the current option and moves i past it, so the loop does not read it
    // again as a picture. The word is taken even when it starts with '-'. The reference a still
    // names the option afterwards, as args does not change.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--music") {
      if (!value(&v)) return false;
      r->music.push_back(v);
    } else if (a == "--hold" || a == "--fade") {
      if (!value(&v)) return false;
      const bool hold = a == "--hold";
      // A hold needs at least 1 second, but a fade may be 0.
      if (!WholeSeconds(v, hold ? 1 : 0, hold ? &r->hold : &r->fade)) {
        *error = a + ": whole seconds, " + (hold ? "1" : "0") + " to 86400, not \"" + v + "\"";
        return false;
      }
    } else if (a == "-o") {
      if (!value(&r->out)) return false;
    } else if (a == "--saver") {
      if (!value(&r->saver)) return false;
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option " + a;
      return false;
    } else {
      r->pictures.push_back(a);
    }
  }
  if (r->pictures.empty()) {
    *error = "no pictures: name one or more picture files";
    return false;
  }
  if (r->out.empty()) {
    *error = "no output: -o OUT.scene or -o OUT.scr";
    return false;
  }
  return true;
}

// A picture within the size limit keeps its bytes exactly; only a larger one is encoded again. The
// type is judged by content, never by the extension of path, which serves only for names and
// messages.
bool PrepareSlidePicture(const std::string& path, const std::vector<std::uint8_t>& bytes, SlidePicture* picture,
                         std::string* error) {
  *picture = SlidePicture{};
  const std::string kind = FileKind(bytes);
  const bool decodable = kind == "PNG" || kind == "JPEG" || kind == "BMP" || kind == "TGA";
  gfx::ImageInfo info;
  // The header gives the size without decoding any pixels. Zero sides are refused here, before the
  // size is used as a divisor below.
  if ((!decodable && kind != "DDS") || !gfx::ReadImageHeader(bytes.data(), bytes.size(), &info) ||
      info.width == 0 || info.height == 0) {
    *error = path + ": not a picture the saver reads (PNG, JPEG, BMP, TGA or DDS)";
    return false;
  }
  const std::string stem = std::filesystem::path(path).stem().string();
  picture->file_name = std::filesystem::path(path).filename().string();
  if (info.width <= gfx::kMaxImageSide && info.height <= gfx::kMaxImageSide) {
    // The loader takes the picture as it is, unless its pixels are broken.
    if (decodable) {
      int w = 0, h = 0, channels = 0;
      // Decoded only to prove that it can be; the pixels are dropped and the original bytes kept.
      // A DDS picture skips this and is judged by its header alone.
      stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 0);
      if (!pixels) {
        *error = path + ": not a picture the saver reads (its " + kind + " data does not decode)";
        return false;
      }
      stbi_image_free(pixels);
    }
    picture->bytes = bytes;
    return true;
  }
  if (!decodable) {
    *error = path + ": a DDS picture larger than " + std::to_string(gfx::kMaxImageSide) +
             " pixels a side cannot be scaled down; make it smaller";
    return false;
  }
  // Larger than any texture of the saver: scaled down to fit, keeping its
  // proportions, and stored as JPEG (PNG when it has alpha).
  int w = 0, h = 0, channels = 0;
  // The final 0 keeps the file's own channel count, which later decides between PNG and JPEG.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 0);
  if (!pixels) {
    *error = path + ": not a picture the saver reads (its " + kind + " data does not decode)";
    return false;
  }
  // The longer side sets the scale for both. If the limit were 4096, a picture of 8192 x 4096
  // would get 0.5 and become 4096 x 2048.
  const double scale = static_cast<double>(gfx::kMaxImageSide) / std::max(w, h);
  const int sw = std::clamp(static_cast<int>(w * scale), 1, static_cast<int>(gfx::kMaxImageSide));
  // Truncation could turn a very thin side into 0: at a scale of 0.5, a height of 1 gives 0, which
  // the clamp raises to 1.
  const int sh = std::clamp(static_cast<int>(h * scale), 1, static_cast<int>(gfx::kMaxImageSide));
  // Widening the first factor makes the whole product size_t arithmetic instead of int.
  std::vector<std::uint8_t> scaled(std::size_t(sw) * sh * channels);
  const bool resized = stbir_resize_uint8(pixels, w, h, 0, scaled.data(), sw, sh, 0, channels) != 0;
  // Freed before the result is tested, so the failure return below needs no cleanup of its own.
  stbi_image_free(pixels);
  // stb counts grey with alpha as 2 channels and RGBA as 4; 1 and 3 carry no alpha.
  const bool alpha = channels == 2 || channels == 4;
  std::vector<std::uint8_t> out;
  // After a failed resize neither encoder runs. PNG also needs the row stride in bytes, sw *
  // channels, as the rows are tightly packed; 92 is the JPEG quality.
  const bool written = resized && (alpha ? stbi_write_png_to_func(AppendBytes, &out, sw, sh, channels,
                                                                  scaled.data(), sw * channels)
                                         : stbi_write_jpg_to_func(AppendBytes, &out, sw, sh, channels,
                                                                  scaled.data(), 92));
  if (!written) {
    *error = path + ": the picture could not be scaled down";
    return false;
  }
  // The extension follows the new encoding, so an oversized "a.bmp" without alpha becomes "a.jpg".
  picture->file_name = stem + (alpha ? ".png" : ".jpg");
  picture->bytes = std::move(out);
  picture->scaled = true;
  return true;
}

bool IsMusicFile(const std::vector<std::uint8_t>& b) {
  // The length is tested first, so short or empty input simply fails to match.
  auto at = [&](std::size_t offset, std::string_view text) {
    return b.size() >= offset + text.size() && std::equal(text.begin(), text.end(), b.begin() + offset);
  };
  // RIFF is a container for other kinds of data too, so the form type at offset 8 must also say
  // WAVE.
  if (at(0, "OggS") || at(0, "fLaC") || at(0, "ID3") || (at(0, "RIFF") && at(8, "WAVE"))) return true;
  // An MP3 without a tag starts with a frame's sync bits.
  return b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0;
}

// music_names and music run in parallel: music_names needs an entry for every index of music. The
// same fade is used for both ends of every slide.
Json SlideshowManifest(const std::vector<SlidePicture>& pictures, const std::vector<std::string>& music_names,
                       const std::vector<std::vector<std::uint8_t>>& music, std::uint32_t hold, std::uint32_t fade) {
  Json slides = Json::array(), images = Json::array(), audio = Json::array();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // Two pictures of the same file name stay apart: the stamp tells them.
    const int stamp = static_cast<int>(i) + 1;
    const std::string name = pictures[i].file_name;
    slides.push_back({{"class", "DS_SlideContainer"},
                      {"version", 1},
                      {"fadeIn", fade},
                      {"fadeOut", fade},
                      {"hold", hold},
                      {"fourth", 0},
                      {"name", std::filesystem::path(name).stem().string()},
                      {"layer",
                       {{"class", "DS_2D_Light"}, {"version", 2}, {"image", {{"name", name}, {"stamp", stamp}}}}},
                      {"constructors", Json::array()}});
    // Name and stamp must equal the pair in the slide's layer above, since that pair is how the
    // slide refers to its picture.
    images.push_back({{"name", name},
                      {"stamp", stamp},
                      {"files",
                       {{{"resource_id", 0},
                         {"library", ""},
                         {"file_name", name},
                         {"base64", Base64Encode(pictures[i].bytes)}}}}});
  }
  for (std::size_t i = 0; i < music.size(); ++i) {
    audio.push_back({{"class", "DS_AudioFile"},
                     {"version", 1},
                     {"path", music_names[i]},
                     {"data", {{"file_name", music_names[i]}, {"base64", Base64Encode(music[i])}}}});
  }
  return ShowManifest(slides, images, audio);
}

}  // namespace scenetool
