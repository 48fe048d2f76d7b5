#pragma once
// The JSON form of a scene document, for scenetool dump and pack.
//
// Both directions run the classes' own Transfer descriptions (FieldIO):
// dump reads the binary document and records every stored value under the
// field's name as it is stored (a stored empty string is "", even where the
// object keeps a default); pack reads the JSON into the objects and writes
// them with the archive writer. Each stored object is a JSON object with
// "class" and "version" of its most-derived level, its fields, and its base
// level nested under "base". pack of a dump reproduces every document that
// is in canonical form (written by our writer) byte for byte.
//
// Value forms:
//   integers, chars, bytes   numbers
//   floats                   numbers; {"float_bits": n} for NaN and infinities
//   points                   {"x": n, "y": n}
//   strings                  UTF-8 text; {"utf16": [units]} when the stored
//                            text is not well-formed UTF-16
//   data blocks              {"file_name", "size", "kind", "base64"}; pack
//                            also takes {"file": path} (relative to the JSON
//                            file) instead of "base64"
//   library files            the same plus "resource_id" and "library"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace scenetool {

using Json = nlohmann::ordered_json;

// The kind of an embedded file from its first bytes: "PNG", "JPEG", "BMP",
// "TGA", "DDS", "x mesh", "compiled effect", "empty" or "other".
std::string FileKind(std::span<const std::uint8_t> bytes);

// Throws DocumentError for a bad document.
Json DumpDocument(std::span<const std::uint8_t> bytes);

// Throws std::runtime_error (with the JSON path) for a bad manifest and
// DocumentError for an unknown class name.
std::vector<std::uint8_t> PackDocument(const Json& manifest, const std::filesystem::path& base_dir);

// The manifest of a document whose slide show has these slides and play
// list and whose resource manager holds these RawImages entries only.
Json ShowManifest(Json slides, Json images, Json audio);

std::string Base64Encode(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> Base64Decode(const std::string& text);

}  // namespace scenetool
