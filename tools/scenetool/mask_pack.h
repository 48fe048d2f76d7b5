#pragma once
// Brush masks and lake bump maps for scenetool pack. A brush in a manifest
// may name a picture as its mask ("mask": "path", relative to the
// manifest), a lake a grey height picture ("heightMap": "path"); pack turns
// the picture into the texture the object reads and files it in the
// document's GUID table under the brush's maskId or the lake's lakeId.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "scene_json.h"

namespace scenetool {

constexpr std::uint32_t kMaskSide = 512;
constexpr std::uint32_t kBumpSide = 256;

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

// A DDS file of a kBumpSide x kBumpSide V8U8 texture, one level: for each
// texel the height picture's (grey level, resampled as for masks) fall to
// its right and to its lower neighbour (wrapping around), as signed bytes
// scaled so that the steepest fall is 127. Throws std::runtime_error as
// MaskDds does.
std::vector<std::uint8_t> BumpDds(std::span<const std::uint8_t> picture);

// The manifest with a GUID table entry (guid = the lake's lakeId, flag =
// its lakeFlag, file = BumpDds) for every stored object that names a
// "heightMap", as WithPackedMasks does for masks.
Json WithPackedLakeBumps(const Json& manifest, const std::filesystem::path& base_dir);

}  // namespace scenetool
