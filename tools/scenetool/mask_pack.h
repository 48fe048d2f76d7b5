#pragma once
// Brush masks for scenetool pack. A brush in a manifest may name a picture
// as its mask ("mask": "path", relative to the manifest); pack turns the
// picture into the coverage texture brushes read and files it in the
// document's GUID table under the brush's maskId.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "scene_json.h"

namespace scenetool {

constexpr std::uint32_t kMaskSide = 512;

// A DDS file of a kMaskSide x kMaskSide A8 texture with its full mip chain
// (10 levels, each level the 2 x 2 average of the one above): the picture's
// alpha, or its grey level when it has no alpha, resampled to the mask's
// size (averaged where the picture is larger, interpolated where smaller).
// Throws std::runtime_error for data that is no picture stb_image reads.
std::vector<std::uint8_t> MaskDds(std::span<const std::uint8_t> picture);

// The manifest with a GUID table entry (guid = the brush's maskId, name =
// the picture's file name, flag = the brush's maskFlag, file = MaskDds) for
// every stored object that names a "mask"; an entry the table already holds
// under that GUID is replaced. Throws std::runtime_error (with the JSON path)
// for a mask on an object without a maskId or a picture that cannot be read.
Json WithPackedMasks(const Json& manifest, const std::filesystem::path& base_dir);

}  // namespace scenetool
