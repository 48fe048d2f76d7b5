/*
 * Turns a binary scene document into JSON and a JSON manifest back into a document. Both
 * directions pass a reader to TransferSceneDocument: DumpReader takes values from the archive and
 * records them, PackReader takes them from the manifest. Each keeps a stack of frames whose top is
 * the JSON node that field names refer to, so calls that open and close a level, group, array or
 * object must pair up. The value forms written by the dump are the ones the pack side reads, so a
 * change to one needs the same change in the other.
 */
#include "scene_json.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "core/bytes.h"
#include "core/text.h"
#include "document/scene_document.h"
#include "gfx/dds_header.h"
#include "mask_pack.h"

namespace scenetool {

namespace {

// ---------------------------------------------------------------- value forms

Json StringValue(const std::u16string& s) {
  // Keeps UTF-8 only if converting back gives the same text. A string that does not survive, as
  // may happen with a lone surrogate 0xD800, is written as its code units: {"utf16": [55296]}.
  std::string utf8 = core::Utf16ToUtf8(s);
  if (core::Utf8ToUtf16(utf8) == s) return utf8;
  Json units = Json::array();
  for (char16_t c : s) units.push_back(static_cast<int>(c));
  return Json{{"utf16", units}};
}

Json FloatValue(float v) {
  // JSON has no form for infinity or NaN, so those are kept as their bit pattern; positive
  // infinity becomes {"float_bits": 2139095040}. A finite float widens to double exactly, so
  // packing gives back the same float.
  if (std::isfinite(v)) return static_cast<double>(v);
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return Json{{"float_bits", bits}};
}

Json DataValue(const EmbeddedFile& file) {
  Json j;
  // When packing, PackReader takes the name, the size and the base64 text from here; "kind" and
  // "texture" are for the person reading the dump.
  j["file_name"] = StringValue(file.file_name);
  j["size"] = file.size();
  j["kind"] = FileKind(file.bytes());
  // What a DDS file holds: a brush mask shows as A8, 512 x 512, 10 levels.
  gfx::DdsHeader dds;
  if (j["kind"] == "DDS" && gfx::ReadDdsHeader(file.bytes().data(), file.bytes().size(), &dds)) {
    // A8 is the one format shown by name; any other appears as its number after "D3DFMT".
    j["texture"] = {{"format", dds.format == gfx::Format::A8 ? std::string("A8") : "D3DFMT " + std::to_string(static_cast<std::uint32_t>(dds.format))}, {"width", dds.width}, {"height", dds.height},
                    {"levels", dds.mip_levels}};
  }
  j["base64"] = Base64Encode(file.bytes());
  return j;
}

// ---------------------------------------------------------------- dump

// Reads the binary document through the classes' descriptions and records
// every value as stored.
//
// Reading a string, a data block or a library file into an object keeps the
// object's text or data where the stored one is empty. The dump records the
// stored value instead: it reads the same bytes a second time, through the
// archive, into a fresh record, which holds exactly what is stored.
class DumpReader final : public FieldReader {
 public:
  // The buffer must be the one the archive reads from, because Stored copies it to look ahead from
  // the same position. The reader keeps references to the buffer and the output, so both must
  // outlive it.
  DumpReader(DS_IOF_Virtual& archive, const ResourceBuffer& buffer, Json& out)
      : FieldReader(archive), buffer_(buffer) {
    frames_.push_back({&out, false});
  }

  // In these overrides the base class reads first and fills v; only then is there a value to
  // record.
  void Int32(const char* n, std::int32_t& v) override { FieldReader::Int32(n, v); Put(n, v); }
  void UInt32(const char* n, std::uint32_t& v) override { FieldReader::UInt32(n, v); Put(n, v); }
  void ULong(const char* n, std::uint32_t& v) override { FieldReader::ULong(n, v); Put(n, v); }
  void Float(const char* n, float& v) override { FieldReader::Float(n, v); Put(n, FloatValue(v)); }
  void Int64(const char* n, std::int64_t& v) override { FieldReader::Int64(n, v); Put(n, v); }
  void Point(const char* n, ::Point& v) override {
    FieldReader::Point(n, v);
    Put(n, Json{{"x", v.x}, {"y", v.y}});
  }
  // Goes through signed char so that the number lies between -128 and 127 whatever the platform's
  // char is; byte 0xFF is written as -1. PackReader expects this same range.
  void Char(const char* n, char& v) override { FieldReader::Char(n, v); Put(n, static_cast<int>(static_cast<signed char>(v))); }
  void Byte(const char* n, std::uint8_t& v) override { FieldReader::Byte(n, v); Put(n, v); }
  void String(const char* n, std::u16string& v) override {
    // Must come before the base class reads, since that moves the cursor past the string.
    const auto stored = Stored(&DS_IOF_Virtual::ReadString);
    FieldReader::String(n, v);
    Put(n, StringValue(stored));
  }

  void DataBlock(const char* n, EmbeddedFile& v) override {
    const auto stored = Stored(&DS_IOF_Virtual::ReadDataBlock);
    FieldReader::DataBlock(n, v);
    Put(n, DataValue(stored));
  }

  void LibraryFile(const char* n, ::LibraryFile& v) override {
    const auto stored = Stored(&DS_IOF_Virtual::ReadLibraryFile);
    FieldReader::LibraryFile(n, v);
    Json j;
    j["resource_id"] = stored.resource_id;
    j["library"] = StringValue(stored.library_name);
    Json data = DataValue(stored);
    // Merges the data's keys into the library file's own object, because PackReader looks for all
    // of them in a single node.
    for (auto& [key, value] : data.items()) j[key] = std::move(value);
    Put(n, j);
  }

  void Level(std::u16string& class_name, std::int32_t& version) override {
    // A pending header was read before its class was known, and the class
    // lookup found its name: it is the name as stored.
    const bool pending = HasPendingHeader();
    const std::u16string stored = pending ? std::u16string() : Stored(&DS_IOF_Virtual::ReadString);
    FieldReader::Level(class_name, version);
    Frame& top = frames_.back();
    // A second Level in the same frame belongs to the base class and goes into a nested "base"
    // object. A three-level class gives class, version and base, with another base inside that
    // one. Without the flag the base would overwrite the derived class's name and version.
    if (top.has_level) {
      Json& base = (*top.node)["base"];
      base = Json::object();
      top.node = &base;
    }
    top.has_level = true;
    (*top.node)["class"] = StringValue(pending ? class_name : stored);
    (*top.node)["version"] = version;
  }

  void BeginGroup(const char* n) override { Push(Slot(n) = Json::object()); }
  void EndGroup() override { frames_.pop_back(); }

  void BeginArray(const char* n, std::int32_t& count, std::size_t min_bytes) override {
    FieldReader::BeginArray(n, count, min_bytes);
    Push(Slot(n) = Json::array());
  }
  void BeginElement() override {
    Json& array = *frames_.back().node;
    // Growing the array may move its elements, so a pointer to one must not be in use here;
    // EndElement has already dropped the previous element's frame.
    array.push_back(Json::object());
    Push(array.back());
  }
  void EndElement() override { frames_.pop_back(); }
  void EndArray() override { frames_.pop_back(); }
  // The base level nests under a copy of the current frame; dropping the copy
  // returns to the calling level.
  void BeginBaseLevel() override { frames_.push_back(frames_.back()); }
  void EndBaseLevel() override { frames_.pop_back(); }

 protected:
  std::u16string OpenObject(const char* n) override {
    // The new node becomes the top frame, so the object's Levels write their class and version
    // into it rather than into the parent.
    Push(Slot(n) = Json::object());
    return FieldReader::OpenObject(n);
  }
  void CloseObject() override {
    FieldReader::CloseObject();
    frames_.pop_back();
  }

 private:
  // The JSON node being filled, and whether a Level has already written its class and version
  // there.
  struct Frame {
    Json* node;
    bool has_level;
  };

  Json& Slot(const char* name) {
    Json& node = *frames_.back().node;
    // An empty name stands for the node itself. For an array of plain values, this replaces the
    // empty object that BeginElement appended with the value.
    return *name == '\0' ? node : node[name];
  }
  void Put(const char* name, Json value) { Slot(name) = std::move(value); }
  void Push(Json& node) { frames_.push_back({&node, false}); }

  // The value at the cursor as stored: read through the archive, by a second
  // reader over the same bytes, into a fresh record.
  template <class T>
  T Stored(void (DS_IOF_Virtual::*read)(T&)) const {
    // Reads from a copy of the buffer, so the cursor of the real one stays put and the normal read
    // still finds the value.
    ResourceBuffer look_ahead = buffer_;
    DS_IOF_R<ResourceBuffer> archive(&look_ahead);
    T value{};
    (archive.*read)(value);
    return value;
  }

  const ResourceBuffer& buffer_;
  std::vector<Frame> frames_;
};

// ---------------------------------------------------------------- pack

class PackReader final : public FieldIO {
 public:
  // Frames hold pointers into the manifest, so it must outlive the reader. The "$" is the root of
  // the paths shown in error messages.
  PackReader(const Json& manifest, std::filesystem::path base_dir) : base_dir_(std::move(base_dir)) {
    frames_.push_back({&manifest, false, 0, "$"});
  }

  bool Reading() const override { return true; }
  void Int32(const char* n, std::int32_t& v) override { v = Integer<std::int32_t>(Get(n), n); }
  void UInt32(const char* n, std::uint32_t& v) override { v = Integer<std::uint32_t>(Get(n), n); }
  void ULong(const char* n, std::uint32_t& v) override { v = Integer<std::uint32_t>(Get(n), n); }
  void Int64(const char* n, std::int64_t& v) override { v = Integer<std::int64_t>(Get(n), n); }
  // Accepts -128 to 127, as the dump writes it; 200 is refused as out of range even though it
  // would fit in a byte.
  void Char(const char* n, char& v) override { v = static_cast<char>(Integer<std::int8_t>(Get(n), n)); }
  void Byte(const char* n, std::uint8_t& v) override { v = Integer<std::uint8_t>(Get(n), n); }
  void Float(const char* n, float& v) override {
    const Json& j = Get(n);
    // An object here is the dump's form for infinity and NaN, and its bits are copied back
    // unchanged.
    if (j.is_object()) {
      const auto bits = Integer<std::uint32_t>(Field(j, "float_bits"), "float_bits");
      std::memcpy(&v, &bits, sizeof v);
    } else if (j.is_number()) {
      v = static_cast<float>(j.get<double>());
    } else {
      Fail(std::string("\"") + n + "\" is not a number");
    }
  }
  void Point(const char* n, ::Point& v) override {
    const Json& j = Get(n);
    v.x = Integer<std::int32_t>(Field(j, "x"), "x");
    v.y = Integer<std::int32_t>(Field(j, "y"), "y");
  }
  void String(const char* n, std::u16string& v) override { v = Text(Get(n), n); }
  void DataBlock(const char* n, EmbeddedFile& v) override { Data(Get(n), v); }
  void LibraryFile(const char* n, ::LibraryFile& v) override {
    const Json& j = Get(n);
    v.resource_id = Integer<std::int32_t>(Field(j, "resource_id"), "resource_id");
    v.library_name = Text(Field(j, "library"), "library");
    // The name and bytes are in the same object as the resource id, so the whole node is passed
    // on.
    Data(j, v);
  }

  void Level(std::u16string& class_name, std::int32_t& version) override {
    Frame& top = frames_.back();
    // Follows the nesting that the dump produces: the first Level reads from the node itself, each
    // later one steps into "base" and extends the error path to match.
    if (top.has_level) {
      top.node = &Field(*top.node, "base");
      top.path += ".base";
    }
    top.has_level = true;
    class_name = Text(Field(*top.node, "class"), "class");
    version = Integer<std::int32_t>(Field(*top.node, "version"), "version");
  }

  void BeginGroup(const char* n) override { Push(Get(n), n); }
  void EndGroup() override { frames_.pop_back(); }
  void BeginArray(const char* n, std::int32_t& count, std::size_t) override {
    const Json& array = Get(n);
    if (!array.is_array()) Fail(std::string("\"") + n + "\" is not an array");
    // The count handed back is a signed 32-bit number, so a longer array could not be stated in
    // it.
    if (array.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) Fail("array too long");
    count = static_cast<std::int32_t>(array.size());
    Push(array, n);
  }
  void BeginElement() override {
    Frame& array = frames_.back();
    // The index is not checked against the array, so a caller must begin no more elements than
    // BeginArray counted.
    const std::size_t index = array.next_element++;
    // Adding a frame may move the stack, so the reference to the array's frame must not be used
    // after this line.
    frames_.push_back({&(*array.node)[index], false, 0, array.path + "[" + std::to_string(index) + "]"});
  }
  void EndElement() override { frames_.pop_back(); }
  void EndArray() override { frames_.pop_back(); }
  // The copy carries has_level, which makes the next Level step into "base". Dropping it returns
  // to the derived class's node, where its remaining fields are.
  void BeginBaseLevel() override { frames_.push_back(frames_.back()); }
  void EndBaseLevel() override { frames_.pop_back(); }

 protected:
  // The object's node; its Levels read "class" and "version" from it.
  std::u16string OpenObject(const char* n) override {
    const Json& j = Get(n);
    Push(j, n);
    // Reading JSON uses nothing up, so Level can read the same class name from this node again.
    return Text(Field(j, "class"), "class");
  }
  void CloseObject() override { frames_.pop_back(); }
  std::string Location() const override { return frames_.back().path; }

 private:
  // A position in the manifest. The element counter matters for arrays only, and the path serves
  // error messages.
  struct Frame {
    const Json* node;
    bool has_level;
    std::size_t next_element;
    std::string path;
  };

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("pack: " + what + " at " + frames_.back().path);
  }
  const Json& Field(const Json& object, const char* name) const {
    if (!object.is_object()) Fail(std::string("expected an object holding \"") + name + "\"");
    auto it = object.find(name);
    if (it == object.end()) Fail(std::string("missing \"") + name + "\"");
    return *it;
  }
  const Json& Get(const char* name) const {
    const Json& node = *frames_.back().node;
    // An empty name means the node itself, which is how array elements that are plain values are
    // read.
    return *name == '\0' ? node : Field(node, name);
  }
  void Push(const Json& node, const char* name) {
    std::string path = frames_.back().path;
    if (*name != '\0') path += std::string(".") + name;
    frames_.push_back({&node, false, 0, path});
  }

  template <class T>
  T Integer(const Json& j, const char* name) const {
    // The JSON library keeps unsigned and signed integers as separate kinds, so each has its own
    // range check. For an 8-bit unsigned field, 300 fails the first and -1 the second, and both
    // end at the range error. A number such as 1.0 is no integer and is refused.
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(v);
    } else if (j.is_number_integer()) {
      const auto v = j.get<std::int64_t>();
      if (v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
          (v < 0 || static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
        return static_cast<T>(v);
      }
    } else {
      Fail(std::string("\"") + name + "\" is not an integer");
    }
    Fail(std::string("\"") + name + "\" is out of range");
  }

  std::u16string Text(const Json& j, const char* name) const {
    if (j.is_string()) return core::Utf8ToUtf16(j.get<std::string>());
    if (j.is_object() && j.contains("utf16")) {
      std::u16string s;
      // Units are appended as they come, without pairing surrogates, so text that UTF-8 could not
      // carry returns intact.
      for (const Json& unit : j["utf16"]) s += static_cast<char16_t>(Integer<std::uint16_t>(unit, "utf16"));
      return s;
    }
    Fail(std::string("\"") + name + "\" is not a string");
  }

  void Data(const Json& j, EmbeddedFile& file) const {
    file.file_name = Text(Field(j, "file_name"), "file_name");
    std::vector<std::uint8_t> bytes;
    // Inline base64 wins over a named file when both are present. With neither, the block is
    // empty.
    if (j.contains("base64")) {
      bytes = Base64Decode(Field(j, "base64").get<std::string>());
    } else if (j.contains("file")) {
      // The path is read as UTF-8 and taken relative to base_dir.
      const std::filesystem::path path = base_dir_ / std::filesystem::u8path(Field(j, "file").get<std::string>());
      std::ifstream in(path, std::ios::binary);
      if (!in) Fail("cannot read " + path.string());
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The size is optional, but when stated it must match. Whoever swaps the data in a dumped
    // manifest has to correct or delete "size" too.
    if (j.contains("size") && Integer<std::uint32_t>(j["size"], "size") != bytes.size()) {
      Fail("\"size\" does not match the data (" + std::to_string(bytes.size()) + " bytes)");
    }
    // Keeps the length within a signed 32-bit number.
    if (bytes.size() > std::numeric_limits<std::int32_t>::max()) Fail("data block too large");
    file.SetData(bytes);
  }

  std::filesystem::path base_dir_;
  std::vector<Frame> frames_;
};

// A character's position is its 6-bit value; the ranges in Base64Decode must agree with this
// order.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// The order of the tests matters: fixed signatures come first, and the loose TGA header test comes
// last because data of another kind could pass it.
std::string FileKind(std::span<const std::uint8_t> b) {
  auto starts = [&](std::initializer_list<std::uint8_t> prefix) {
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
  };
  if (b.empty()) return "empty";
  if (starts({0x89, 'P', 'N', 'G'})) return "PNG";
  if (starts({0xFF, 0xD8, 0xFF})) return "JPEG";
  if (starts({'D', 'D', 'S', ' '})) return "DDS";
  if (starts({'x', 'o', 'f', ' '})) return "x mesh";
  if (starts({0x01, 0x09, 0xFF, 0xFE})) return "compiled effect";
  if (starts({'B', 'M'}) && b.size() >= 26) return "BMP";
  // TGA has no magic at its start: a footer signature, or a plausible header.
  static constexpr char kTgaFooter[] = "TRUEVISION-XFILE.";
  // The footer takes 26 bytes and its last 18 are the signature with its closing zero. The
  // comparison covers the 17 visible characters and leaves that zero out.
  if (b.size() >= 26 && std::memcmp(b.data() + b.size() - 18, kTgaFooter, 17) == 0) return "TGA";
  // Without a footer the header has to be plausible: colour map flag 0 or 1, a known image type
  // and pixel depth, and a width and height that are not zero.
  if (b.size() >= 18 && b[1] <= 1) {
    const int type = b[2];
    const int depth = b[16];
    const bool type_ok = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool depth_ok = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    if (type_ok && depth_ok && core::ReadLe16(b.data() + 12) != 0 && core::ReadLe16(b.data() + 14) != 0) return "TGA";
  }
  return "other";
}

Json DumpDocument(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) throw DocumentError(0, "the document is empty");
  ResourceBuffer buffer(bytes);
  DS_IOF_R<ResourceBuffer> archive(&buffer);
  Json out = Json::object();
  DumpReader reader(archive, buffer, out);
  // Serves as the target the fields are read into and is then discarded; the result is what the
  // reader records in out.
  SceneDocument document;
  TransferSceneDocument(reader, document);
  return out;
}

std::vector<std::uint8_t> PackDocument(const Json& manifest, const std::filesystem::path& base_dir) {
  // Masks named by brushes and lakes' bump maps join the GUID table first.
  const Json complete = WithPackedLakeBumps(WithPackedMasks(manifest, base_dir), base_dir);
  PackReader reader(complete, base_dir);
  SceneDocument document;
  TransferSceneDocument(reader, document);
  return WriteSceneDocument(document);
}

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups of three bytes, with four characters each: 4 bytes reserve 8
  // characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form 24 bits, which are cut into four 6-bit values. "Man" is 0x4D616E, giving
    // 19, 22, 5 and 46, or "TWFu".
    const std::uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One byte left over gives two characters and "==", two bytes give three and "=". A lone "M"
  // becomes "TQ==".
  if (i < bytes.size()) {
    std::uint32_t v = bytes[i] << 16;
    if (i + 1 < bytes.size()) v |= bytes[i + 1] << 8;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Padding, spaces and line breaks are skipped wherever they stand, so wrapped or unpadded text
// decodes too. Any other character outside the alphabet throws.
std::vector<std::uint8_t> Base64Decode(const std::string& text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=' || c == '\n' || c == '\r' || c == ' ') continue;
    else throw std::runtime_error("pack: invalid base64 character");
    bits = bits << 6 | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out.push_back(static_cast<std::uint8_t>(bits >> 16));
      out.push_back(static_cast<std::uint8_t>(bits >> 8));
      out.push_back(static_cast<std::uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  // A single character left over carries just 6 bits, too few for a byte.
  if (count == 1) throw std::runtime_error("pack: truncated base64 data");
  // Two characters carry 12 bits, of which the low 4 are filler: "TQ" gives 19 * 64 + 16 = 1232,
  // and 1232 >> 4 is 77, the letter M.
  if (count == 2) out.push_back(static_cast<std::uint8_t>(bits >> 4));
  // Three characters carry 18 bits; the low 2 are filler and the rest make two bytes.
  if (count == 3) {
    out.push_back(static_cast<std::uint8_t>(bits >> 10));
    out.push_back(static_cast<std::uint8_t>(bits >> 2));
  }
  return out;
}

// Puts the caller's slides, images and audio into a manifest whose other resource tables are
// empty. Each inner list is a pair starting with a string, which makes the JSON library build an
// object and not an array, so new keys need the same shape.
Json ShowManifest(Json slides, Json images, Json audio) {
  return {{"header", "QTZ v 4.0.0"},
          {"root", {{"class", "DS_SlideShow_Light"}, {"version", 1}, {"slides", slides}, {"audio", audio}}},
          {"resources",
           {{"class", "DS_DocResManager"},
            {"version", 3},
            {"RawImages", images},
            {"FrameDurations", Json::array()},
            {"RawModels", Json::array()},
            {"GuidFiles", Json::array()}}}};
}

}  // namespace scenetool
