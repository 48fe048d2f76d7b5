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

// The 128-byte header of a square texture of `levels` mip levels whose
// pixel format has the given flags, bits per texel and channel masks.
std::vector<std::uint8_t> DdsHeader(std::uint32_t side, std::uint32_t levels, std::uint32_t format_flags,
                                    std::uint32_t bits, std::uint32_t mask_offset, std::uint32_t mask0,
                                    std::uint32_t mask1 = 0) {
  std::vector<std::uint8_t> h(128, 0);
  h[0] = 'D', h[1] = 'D', h[2] = 'S', h[3] = ' ';
  PutLe32(h, 4, 124);                                   // header size
  PutLe32(h, 8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | 0x20000);  // caps, height, width, pitch, pixel format, mip count
  PutLe32(h, 12, side);                                 // height
  PutLe32(h, 16, side);                                 // width
  PutLe32(h, 20, side * bits / 8);                      // pitch of the top level
  PutLe32(h, 28, levels);                               // mip levels
  PutLe32(h, 76, 32);                                   // pixel format size
  PutLe32(h, 80, format_flags);
  PutLe32(h, 88, bits);                                 // bits per texel
  PutLe32(h, mask_offset, mask0);
  if (mask1) PutLe32(h, mask_offset + 4, mask1);
  PutLe32(h, 108, 0x1000 | (levels > 1 ? 0x8 | 0x400000 : 0));  // texture (complex, mip map)
  return h;
}

// An A8 texture with `levels` mip levels: alpha only, its mask at offset 104.
std::vector<std::uint8_t> A8Header(std::uint32_t side, std::uint32_t levels) {
  return DdsHeader(side, levels, 0x2, 8, 104, 0xFF);
}

// The picture's values (0..255) resampled to side x side: its alpha when
// use_alpha is set and it has one, else its grey level; averaged where the
// picture is larger, interpolated where smaller. Throws std::runtime_error
// for data that is no picture stb_image reads.
std::vector<float> SquareValues(std::span<const std::uint8_t> picture, std::size_t side, bool use_alpha) {
  if (picture.empty() || picture.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw std::runtime_error("the picture is empty or too large");
  const auto* data = picture.data();
  const int size = static_cast<int>(picture.size());
  int w = 0, h = 0, components = 0;
  if (!stbi_info_from_memory(data, size, &w, &h, &components) || w <= 0 || h <= 0 || w > 16384 || h > 16384)
    throw std::runtime_error("no picture this tool reads");
  std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(data, size, &w, &h, &components, 4),
                                                 stbi_image_free);
  if (!rgba) throw std::runtime_error(std::string("the picture cannot be decoded: ") + stbi_failure_reason());
  const bool alpha = use_alpha && (components == 2 || components == 4);
  const std::size_t width = static_cast<std::size_t>(w), height = static_cast<std::size_t>(h);
  std::vector<float> values(width * height);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const stbi_uc* p = rgba.get() + 4 * i;
    values[i] = alpha ? p[3] : 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
  }
  // Rows first, then columns.
  std::vector<float> rows(side * height), square(side * side);
  for (std::size_t y = 0; y < height; ++y) Resample(&values[y * width], width, 1, &rows[y * side], side, 1);
  for (std::size_t x = 0; x < side; ++x) Resample(&rows[x], height, side, &square[x], side, side);
  return square;
}

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::vector<std::uint8_t> MaskDds(std::span<const std::uint8_t> picture) {
  const std::vector<float> square = SquareValues(picture, kMaskSide, true);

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

std::vector<std::uint8_t> BumpDds(std::span<const std::uint8_t> picture) {
  constexpr std::size_t n = kBumpSide;
  const std::vector<float> height = SquareValues(picture, n, false);
  // Slopes to the right and lower neighbour, wrapping (the map repeats
  // across the water), scaled so that the steepest fills the signed byte.
  std::vector<float> du(n * n), dv(n * n);
  float steepest = 0;
  for (std::size_t y = 0; y < n; ++y)
    for (std::size_t x = 0; x < n; ++x) {
      const float h = height[y * n + x];
      du[y * n + x] = h - height[y * n + (x + 1) % n];
      dv[y * n + x] = h - height[((y + 1) % n) * n + x];
      steepest = std::max({steepest, std::abs(du[y * n + x]), std::abs(dv[y * n + x])});
    }
  const float scale = steepest > 0 ? 127.0f / steepest : 0.0f;
  std::vector<std::uint8_t> out = DdsHeader(kBumpSide, 1, 0x80000, 16, 92, 0x00FF, 0xFF00);
  out.reserve(out.size() + n * n * 2);
  for (std::size_t i = 0; i < n * n; ++i) {
    out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(du[i] * scale))));
    out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(dv[i] * scale))));
  }
  return out;
}

namespace {

// The level of a stored object's JSON (through its "base" chain) that holds
// the key field.
const Json* KeyLevel(const Json& object, const std::string& key) {
  for (const Json* level = &object; level && level->is_object();
       level = level->contains("base") ? &(*level)["base"] : nullptr) {
    if (level->contains(key)) return level;
  }
  return nullptr;
}

void Collect(const Json& node, const std::string& field, const std::string& path,
             std::vector<std::pair<const Json*, std::string>>& found) {
  if (node.is_object()) {
    if (node.contains(field) && node.contains("class")) found.emplace_back(&node, path);
    for (const auto& [key, value] : node.items()) Collect(value, field, path + "." + key, found);
  } else if (node.is_array()) {
    for (std::size_t i = 0; i < node.size(); ++i) Collect(node[i], field, path + "[" + std::to_string(i) + "]", found);
  }
}

// A picture an object names in the manifest and the GUID file pack makes of
// it: the naming field, the fields of the object's key and flag, and the
// conversion.
struct GuidPicture {
  const char* field;
  const char* key;
  const char* flag;
  std::vector<std::uint8_t> (*make)(std::span<const std::uint8_t>);
};

Json WithPackedPictures(const Json& manifest, const std::filesystem::path& base_dir, const GuidPicture& kind) {
  std::vector<std::pair<const Json*, std::string>> objects;
  Collect(manifest, kind.field, "$", objects);
  if (objects.empty()) return manifest;
  const std::string field = kind.field;
  std::vector<Json> entries;
  for (const auto& [object, path] : objects) {
    const Json& name = (*object)[field];
    if (!name.is_string()) throw std::runtime_error(path + "." + field + ": not a file name");
    const Json* key = KeyLevel(*object, kind.key);
    if (!key || !(*key)[kind.key].is_string())
      throw std::runtime_error(path + "." + field + ": the object has no " + kind.key);
    const std::filesystem::path file = base_dir / std::filesystem::u8path(name.get<std::string>());
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(path + "." + field + ": cannot read " + file.string());
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::uint8_t> dds;
    try {
      dds = kind.make(bytes);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(path + "." + field + ": " + Utf8(file) + ": " + e.what());
    }
    Json entry = Json::object();
    entry["guid"] = (*key)[kind.key];
    entry["name"] = Utf8(file.filename());
    entry["flag"] = key->contains(kind.flag) ? (*key)[kind.flag] : Json(1);
    Json data = Json::object();
    data["file_name"] = Utf8(file.stem()) + ".dds";
    data["base64"] = Base64Encode(dds);
    entry["file"] = std::move(data);
    entries.push_back(std::move(entry));
  }
  Json out = manifest;
  if (!out.contains("resources") || !out["resources"].is_object())
    throw std::runtime_error("$.resources: a manifest with pictures to pack needs the resource manager");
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

}  // namespace

Json WithPackedMasks(const Json& manifest, const std::filesystem::path& base_dir) {
  return WithPackedPictures(manifest, base_dir, {"mask", "maskId", "maskFlag", MaskDds});
}

Json WithPackedLakeBumps(const Json& manifest, const std::filesystem::path& base_dir) {
  return WithPackedPictures(manifest, base_dir, {"heightMap", "lakeId", "lakeFlag", BumpDds});
}

}  // namespace scenetool
