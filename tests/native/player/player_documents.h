#pragma once
// Small scene documents for the player's tests, packed from JSON manifests
// with solid-colour pictures made on the spot.

#include <stb/stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scene_json.h"

namespace player::test {

using scenetool::Json;

inline std::vector<std::uint8_t> SolidPng(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, b});
  std::vector<std::uint8_t> out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
        o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, w, h, 3, rgb.data(), w * 3);
  return out;
}

// A plain picture slide: fades in 1 s, holds 2 s, fades out 1 s.
inline Json Slide(const char* picture, int stamp) {
  return {{"class", "DS_SlideContainer"}, {"version", 1}, {"fadeIn", 1}, {"fadeOut", 1}, {"hold", 2},
          {"fourth", 0}, {"name", picture},
          {"layer", {{"class", "DS_2D_Light"}, {"version", 2}, {"image", {{"name", picture}, {"stamp", stamp}}}}},
          {"constructors", Json::array()}};
}

inline Json Image(const char* name, int stamp, const std::vector<std::uint8_t>& png) {
  return {{"name", name},
          {"stamp", stamp},
          {"files", Json::array({{{"resource_id", 0}, {"library", ""}, {"file_name", name},
                                  {"base64", scenetool::Base64Encode(png)}}})}};
}

// A play-list entry whose recorded path is `path`.
inline Json Audio(const std::string& path) {
  return {{"class", "DS_AudioFile"}, {"version", 1}, {"path", path},
          {"data", {{"file_name", path}, {"base64", scenetool::Base64Encode(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'})}}}};
}

// Packs the slides, pictures and play list into a document file.
inline void WriteDocument(const std::filesystem::path& file, Json slides, Json images, Json audio = Json::array()) {
  const Json manifest = scenetool::ShowManifest(slides, images, audio);
  const auto bytes = scenetool::PackDocument(manifest, file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace player::test
