#include "mask_pack.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/text.h"
#include "document/resource_manager.h"
#include "platform/pe_resources.h"

namespace scenetool {
namespace {

// One line of n_src values resampled to n_dst: the average over each
// target texel's footprint when shrinking, linear interpolation between
// texel centres when growing.
void Resample(const float* src, std::size_t n_src, std::size_t src_stride, float* dst, std::size_t n_dst,
              std::size_t dst_stride) {
  const double ratio = static_cast<double>(n_src) / static_cast<double>(n_dst);
  for (std::size_t i = 0; i < n_dst; ++i) {
    double value = 0;
    if (ratio >= 1.0) {
      const double begin = i * ratio, end = (i + 1) * ratio;
      double weight = 0;
      for (auto s = static_cast<std::size_t>(begin); s < n_src && static_cast<double>(s) < end; ++s) {
        const double w = std::min<double>(end, s + 1.0) - std::max<double>(begin, static_cast<double>(s));
        value += w * src[s * src_stride];
        weight += w;
      }
      value = weight > 0 ? value / weight : 0;
    } else {
      const double x = std::clamp((i + 0.5) * ratio - 0.5, 0.0, static_cast<double>(n_src - 1));
      const auto s0 = static_cast<std::size_t>(x);
      const std::size_t s1 = std::min(s0 + 1, n_src - 1);
      const double f = x - static_cast<double>(s0);
      value = src[s0 * src_stride] * (1 - f) + src[s1 * src_stride] * f;
    }
    dst[i * dst_stride] = static_cast<float>(value);
  }
}

using platform::PutLe32;

// The 128-byte header of an A8 texture with `levels` mip levels.
std::vector<std::uint8_t> A8Header(std::uint32_t side, std::uint32_t levels) {
  std::vector<std::uint8_t> h(128, 0);
  h[0] = 'D', h[1] = 'D', h[2] = 'S', h[3] = ' ';
  PutLe32(h, 4, 124);                                   // header size
  PutLe32(h, 8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | 0x20000);  // caps, height, width, pitch, pixel format, mip count
  PutLe32(h, 12, side);                                 // height
  PutLe32(h, 16, side);                                 // width
  PutLe32(h, 20, side);                                 // pitch of the top level
  PutLe32(h, 28, levels);                               // mip levels
  PutLe32(h, 76, 32);                                   // pixel format size
  PutLe32(h, 80, 0x2);                                  // alpha only
  PutLe32(h, 88, 8);                                    // bits per texel
  PutLe32(h, 104, 0xFF);                                // alpha mask
  PutLe32(h, 108, 0x1000 | 0x8 | 0x400000);             // texture, complex, mip map
  return h;
}

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::vector<std::uint8_t> MaskDds(std::span<const std::uint8_t> picture) {
  if (picture.empty() || picture.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw std::runtime_error("the mask picture is empty or too large");
  const auto* data = picture.data();
  const int size = static_cast<int>(picture.size());
  int w = 0, h = 0, components = 0;
  if (!stbi_info_from_memory(data, size, &w, &h, &components) || w <= 0 || h <= 0 || w > 16384 || h > 16384)
    throw std::runtime_error("the mask is no picture this tool reads");
  std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(data, size, &w, &h, &components, 4),
                                                 stbi_image_free);
  if (!rgba) throw std::runtime_error(std::string("the mask picture cannot be decoded: ") + stbi_failure_reason());
  const bool has_alpha = components == 2 || components == 4;
  const std::size_t width = static_cast<std::size_t>(w), height = static_cast<std::size_t>(h);
  std::vector<float> coverage(width * height);
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    const stbi_uc* p = rgba.get() + 4 * i;
    coverage[i] = has_alpha ? p[3] : 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
  }
  // Rows first, then columns.
  std::vector<float> rows(kMaskSide * height), square(std::size_t(kMaskSide) * kMaskSide);
  for (std::size_t y = 0; y < height; ++y) Resample(&coverage[y * width], width, 1, &rows[y * kMaskSide], kMaskSide, 1);
  for (std::size_t x = 0; x < kMaskSide; ++x) Resample(&rows[x], height, kMaskSide, &square[x], kMaskSide, kMaskSide);

  std::uint32_t levels = 0;
  for (std::uint32_t s = kMaskSide; s >= 1; s /= 2) ++levels;
  std::vector<std::uint8_t> out = A8Header(kMaskSide, levels);
  std::vector<std::uint8_t> level(square.size());
  for (std::size_t i = 0; i < square.size(); ++i)
    level[i] = static_cast<std::uint8_t>(std::clamp(std::lround(square[i]), 0L, 255L));
  std::uint32_t side = kMaskSide;
  for (;;) {
    out.insert(out.end(), level.begin(), level.end());
    if (side == 1) break;
    const std::uint32_t half = side / 2;
    std::vector<std::uint8_t> next(std::size_t(half) * half);
    for (std::uint32_t y = 0; y < half; ++y)
      for (std::uint32_t x = 0; x < half; ++x) {
        const std::size_t a = std::size_t(2 * y) * side + 2 * x;
        next[std::size_t(y) * half + x] =
            static_cast<std::uint8_t>((level[a] + level[a + 1] + level[a + side] + level[a + side + 1] + 2) / 4);
      }
    level = std::move(next);
    side = half;
  }
  return out;
}

namespace {

// The level of a stored object's JSON (through its "base" chain) that holds
// the brush's mask key.
const Json* MaskKeyLevel(const Json& object) {
  for (const Json* level = &object; level && level->is_object();
       level = level->contains("base") ? &(*level)["base"] : nullptr) {
    if (level->contains("maskId")) return level;
  }
  return nullptr;
}

void Collect(const Json& node, const std::string& path, std::vector<std::pair<const Json*, std::string>>& found) {
  if (node.is_object()) {
    if (node.contains("mask") && node.contains("class")) found.emplace_back(&node, path);
    for (const auto& [key, value] : node.items()) Collect(value, path + "." + key, found);
  } else if (node.is_array()) {
    for (std::size_t i = 0; i < node.size(); ++i) Collect(node[i], path + "[" + std::to_string(i) + "]", found);
  }
}

}  // namespace

Json WithPackedMasks(const Json& manifest, const std::filesystem::path& base_dir) {
  std::vector<std::pair<const Json*, std::string>> brushes;
  Collect(manifest, "$", brushes);
  if (brushes.empty()) return manifest;
  std::vector<Json> entries;
  for (const auto& [brush, path] : brushes) {
    const Json& mask = (*brush)["mask"];
    if (!mask.is_string()) throw std::runtime_error(path + ".mask: not a file name");
    const Json* key = MaskKeyLevel(*brush);
    if (!key || !(*key)["maskId"].is_string()) throw std::runtime_error(path + ".mask: the object has no maskId");
    const std::filesystem::path file = base_dir / std::filesystem::u8path(mask.get<std::string>());
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(path + ".mask: cannot read " + file.string());
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::uint8_t> dds;
    try {
      dds = MaskDds(bytes);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(path + ".mask: " + Utf8(file) + ": " + e.what());
    }
    Json entry = Json::object();
    entry["guid"] = (*key)["maskId"];
    entry["name"] = Utf8(file.filename());
    entry["flag"] = key->contains("maskFlag") ? (*key)["maskFlag"] : Json(1);
    Json data = Json::object();
    data["file_name"] = Utf8(file.stem()) + ".dds";
    data["base64"] = Base64Encode(dds);
    entry["file"] = std::move(data);
    entries.push_back(std::move(entry));
  }
  Json out = manifest;
  if (!out.contains("resources") || !out["resources"].is_object())
    throw std::runtime_error("$.resources: a manifest with masks needs the resource manager");
  Json& table = out["resources"]["GuidFiles"];
  if (!table.is_array()) table = Json::array();
  for (Json& entry : entries) {
    const std::u16string guid = core::Utf8ToUtf16(entry["guid"].get<std::string>());
    auto same = [&](const Json& e) {
      if (!e.is_object() || !e.contains("guid") || !e["guid"].is_string()) return false;
      const std::u16string other = core::Utf8ToUtf16(e["guid"].get<std::string>());
      return !GuidTextLess()(guid, other) && !GuidTextLess()(other, guid);
    };
    Json kept = Json::array();
    for (Json& e : table)
      if (!same(e)) kept.push_back(std::move(e));
    kept.push_back(std::move(entry));
    table = std::move(kept);
  }
  return out;
}

}  // namespace scenetool
