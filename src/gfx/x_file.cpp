#include "gfx/x_file.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace gfx {
namespace {

constexpr std::uint32_t kMaxVertices = 65535;  // 16-bit indices
constexpr std::uint32_t kMaxPolygonSides = 64;
// Triangles of all meshes together: polygons of many sides give many
// triangles from few bytes; this keeps the indices of a small file small.
constexpr std::size_t kMaxTriangles = std::size_t(1) << 20;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// What the object structure of either form is made of. Separators (',' and
// ';') carry no information for the data read here and never show.
enum class Kind { End, Name, Open, Close, Value, Other, Bad };
struct Token {
  Kind kind = Kind::End;
  std::string_view name;  // of a Name
};

// The tokens of one form. Next() gives the structure (object types and
// names, braces; data it passes over as Value; End at the end of the data,
// Bad for bytes that make no token); Unsigned() and Float() read the data
// of an object in order. An opening brace takes the optional class GUID
// after it along.
class Tokens {
 public:
  virtual ~Tokens() = default;
  virtual Token Next() = 0;
  virtual bool Unsigned(std::uint32_t* out) = 0;
  virtual bool Float(float* out) = 0;
  // Bytes left, and the fewest bytes one number takes: counts read from the
  // file are checked against these before anything is reserved.
  virtual std::size_t Remaining() const = 0;
  virtual std::size_t MinNumberBytes() const = 0;

  // Skips the rest of a block whose '{' was read.
  bool SkipBlock() {
    int depth = 1;
    while (depth > 0) {
      const Token t = Next();
      if (t.kind == Kind::End || t.kind == Kind::Bad) return false;
      if (t.kind == Kind::Open) ++depth;
      if (t.kind == Kind::Close) --depth;
    }
    return true;
  }
};

// The text form: names, numbers and braces; comments ('//' or '#') run to
// the end of the line.
class TextTokens final : public Tokens {
 public:
  explicit TextTokens(std::string_view text) : text_(text) {}

  std::size_t Remaining() const override { return text_.size() - pos_; }
  std::size_t MinNumberBytes() const override { return 2; }  // "0;"

  Token Next() override {
    const std::string_view w = Word();
    if (w.empty()) return {};
    if (w == "{") {
      Skip();
      if (pos_ < text_.size() && text_[pos_] == '<') Word();  // <class GUID>
      return {Kind::Open, w};
    }
    if (w == "}") return {Kind::Close, w};
    return {Kind::Name, w};
  }

  bool Unsigned(std::uint32_t* out) override {
    const std::string_view t = Word();
    if (t.empty() || t.size() > 10) return false;
    std::uint64_t v = 0;
    for (char c : t) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      v = v * 10 + (c - '0');
    }
    if (v > 0xFFFFFFFFu) return false;
    *out = static_cast<std::uint32_t>(v);
    return true;
  }

  bool Float(float* out) override {
    const std::string_view t = Word();
    if (t.empty() || t.size() > 64) return false;
    const std::string s(t);
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (*end || !std::isfinite(v)) return false;
    *out = v;
    return true;
  }

 private:
  // The next word or brace, empty at the end.
  std::string_view Word() {
    Skip();
    if (pos_ >= text_.size()) return {};
    const std::size_t start = pos_;
    const char c = text_[pos_];
    if (c == '{' || c == '}') {
      ++pos_;
      return text_.substr(start, 1);
    }
    while (pos_ < text_.size()) {
      const char d = text_[pos_];
      if (std::isspace(static_cast<unsigned char>(d)) || d == ';' || d == ',' || d == '{' || d == '}' || d == '#' ||
          (d == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/'))
        break;
      ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }

  void Skip() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',') {
        ++pos_;
      } else if (c == '#' || (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/')) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The binary form: 16-bit token codes, each followed by its own data. Names
// and strings carry a 32-bit length; the data of objects comes as single
// integers or as lists of integers or floats (a list may run on across
// several members of an object).
class BinaryTokens final : public Tokens {
 public:
  BinaryTokens(const std::uint8_t* data, std::size_t size, std::size_t float_bytes)
      : data_(data), size_(size), float_bytes_(float_bytes) {}

  std::size_t Remaining() const override { return size_ - pos_; }
  std::size_t MinNumberBytes() const override { return 4; }

  Token Next() override {
    // Data of a list not read is passed over (it was checked to lie inside
    // the file when the list began).
    if (list_left_) {
      pos_ += std::size_t(list_left_) * (list_of_floats_ ? float_bytes_ : 4);
      list_left_ = 0;
      return {Kind::Value, {}};
    }
    constexpr Token kBad{Kind::Bad, {}};
    for (;;) {
      std::uint16_t code;
      std::uint32_t n;
      if (Remaining() == 0) return {};
      if (!Read(&code)) return kBad;
      switch (code) {
        case kName:
          if (!Read(&n) || n > Remaining()) return kBad;
          pos_ += n;
          return {Kind::Name, std::string_view(reinterpret_cast<const char*>(data_ + pos_ - n), n)};
        case kString:  // length, characters, then the separator that ends it
          if (!Read(&n) || n > Remaining() || !Pass(std::size_t(n) + 2)) return kBad;
          return {Kind::Value, {}};
        case kInteger:
          return Pass(4) ? Token{Kind::Value, {}} : kBad;
        case kGuid:
          return Pass(16) ? Token{Kind::Value, {}} : kBad;
        case kIntegerList:
        case kFloatList: {
          const std::size_t each = code == kFloatList ? float_bytes_ : 4;
          if (!Read(&n) || n > Remaining() / each) return kBad;
          pos_ += std::size_t(n) * each;
          return {Kind::Value, {}};
        }
        case kOpenBrace:
          if (Remaining() >= 18 && Peek() == kGuid) pos_ += 18;  // the class GUID
          return {Kind::Open, {}};
        case kCloseBrace:
          return {Kind::Close, {}};
        case kComma:
        case kSemicolon:
          continue;
        case kTemplate:
          return {Kind::Name, "template"};
        default:
          // Other punctuation and the type names of template definitions.
          if ((code >= 12 && code <= 18) || (code >= 40 && code <= 52)) return {Kind::Other, {}};
          return kBad;
      }
    }
  }

  bool Unsigned(std::uint32_t* out) override {
    if (!Element(false)) return false;
    return Read(out);
  }

  bool Float(float* out) override {
    if (!Element(true)) return false;
    double v;
    if (float_bytes_ == 4) {
      float f;
      if (!Read(&f)) return false;
      v = f;
    } else if (!Read(&v)) {
      return false;
    }
    if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
    *out = static_cast<float>(v);
    return true;
  }

 private:
  static constexpr std::uint16_t kName = 1, kString = 2, kInteger = 3, kGuid = 5, kIntegerList = 6, kFloatList = 7,
                                 kOpenBrace = 10, kCloseBrace = 11, kComma = 19, kSemicolon = 20, kTemplate = 31;

  template <typename T>
  bool Read(T* out) {
    if (Remaining() < sizeof(T)) return false;
    std::memcpy(out, data_ + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool Pass(std::size_t n) {
    if (Remaining() < n) return false;
    pos_ += n;
    return true;
  }
  std::uint16_t Peek() const {
    return core::ReadLe16(data_ + pos_);
  }

  // Positions the reader on the next number of the wanted kind: the next
  // element of the current list, or a new list (or a single integer).
  bool Element(bool want_float) {
    if (list_left_) {
      if (list_of_floats_ != want_float) return false;
      --list_left_;
      return true;
    }
    for (;;) {
      std::uint16_t code;
      if (!Read(&code)) return false;
      if (code == kComma || code == kSemicolon) continue;
      if (code == kInteger && !want_float) return true;
      if (code != (want_float ? kFloatList : kIntegerList)) return false;
      std::uint32_t n;
      const std::size_t each = want_float ? float_bytes_ : 4;
      if (!Read(&n) || n > Remaining() / each) return false;
      if (n == 0) continue;
      list_left_ = n - 1;
      list_of_floats_ = want_float;
      return true;
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::size_t float_bytes_;
  std::uint32_t list_left_ = 0;  // elements of the current list not read yet
  bool list_of_floats_ = false;
};

// The blocks of a compressed file (after its 16-byte header): the size of
// the whole file once inflated (header included), then blocks of
// [inflated size (16 bits), stored size (16 bits), "CK", deflate data].
// Each block inflates to at most 32 KiB and may refer back to the 32 KiB
// before it. The declared size is bounded before anything is reserved, the
// blocks may not inflate past it, and they must fill it exactly.
bool InflateBlocks(const std::uint8_t* in, std::size_t size, std::size_t file_size, std::vector<std::uint8_t>* out) {
  constexpr std::size_t kWindow = 32768;
  if (size < 4) return false;
  const std::uint32_t declared = core::ReadLe32(in);
  const std::size_t limit = std::min(kMaxInflatedXFile, file_size * kMaxXFileInflation);
  if (declared < 16 || declared - 16 > limit) return false;
  const std::size_t want = declared - 16;
  out->clear();
  out->reserve(want);

  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  bool ok = true;
  std::size_t pos = 4;
  while (ok && pos < size) {
    if (size - pos < 6) {
      ok = false;
      break;
    }
    const std::uint16_t block_size = core::ReadLe16(in + pos);
    const std::uint16_t stored_size = core::ReadLe16(in + pos + 2);
    pos += 4;
    if (block_size > kWindow || stored_size < 2 || stored_size > size - pos || in[pos] != 'C' || in[pos + 1] != 'K' ||
        block_size > want - out->size()) {
      ok = false;
      break;
    }
    inflateReset(&z);
    const std::size_t history = std::min(kWindow, out->size());
    if (history && inflateSetDictionary(&z, out->data() + out->size() - history, static_cast<uInt>(history)) != Z_OK) {
      ok = false;
      break;
    }
    const std::size_t start = out->size();
    out->resize(start + block_size);
    z.next_in = const_cast<Bytef*>(in + pos + 2);
    z.avail_in = stored_size - 2u;
    z.next_out = out->data() + start;
    z.avail_out = block_size;
    const int rc = inflate(&z, Z_FINISH);
    // A block ends with the end of its deflate stream, or with its data
    // used up exactly (a block closed by a flush rather than a last block).
    ok = z.avail_out == 0 && (rc == Z_STREAM_END || ((rc == Z_OK || rc == Z_BUF_ERROR) && z.avail_in == 0));
    pos += stored_size;
  }
  inflateEnd(&z);
  return ok && out->size() == want;
}

// The point through the matrix, divided by its w; false when that leaves
// no finite point.
bool Place(const core::Matrix& m, core::Vec3* p) {
  const core::Vec4 t = core::Transform(*p, m);
  if (t.w == 0) return false;
  *p = {t.x / t.w, t.y / t.w, t.z / t.w};
  return std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z);
}

// Normals that are the same vector.
bool Same(const core::Vec3& a, const core::Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// An object's head after its type: an optional name, then '{'.
bool OpenObject(Tokens& in) {
  Token t = in.Next();
  if (t.kind == Kind::Name) t = in.Next();
  return t.kind == Kind::Open;
}

// The faces of a mesh as read: the polygon sizes and every corner's vertex.
struct Polygons {
  std::vector<std::uint8_t> sides;
  std::vector<std::uint32_t> corners;
};

// Gives each corner the vertex for its normal: the first normal a vertex
// meets stays with it; a corner naming a different normal vector goes to a
// copy of the vertex made for that normal (copies numbered after the
// vertices, in the order they are first needed).
bool SplitByNormals(const std::vector<core::Vec3>& normals, const std::vector<std::uint32_t>& corner_normals, Polygons* faces,
                    std::vector<std::uint32_t>* source_of) {
  const std::size_t vertex_count = source_of->size();
  std::vector<std::uint32_t> normal_of(vertex_count, kNone);
  std::vector<std::uint32_t> next_copy(vertex_count, kNone);
  for (std::size_t i = 0; i < faces->corners.size(); ++i) {
    std::uint32_t v = faces->corners[i];
    const std::uint32_t n = corner_normals[i];
    if (normal_of[v] == kNone) {
      normal_of[v] = n;
      continue;
    }
    while (!Same(normals[normal_of[v]], normals[n]) && next_copy[v] != kNone) v = next_copy[v];
    if (!Same(normals[normal_of[v]], normals[n])) {
      if (source_of->size() >= kMaxVertices) return false;
      const auto copy = static_cast<std::uint32_t>(source_of->size());
      source_of->push_back((*source_of)[v]);
      normal_of.push_back(n);
      next_copy.push_back(kNone);
      next_copy[v] = copy;
      v = copy;
    }
    faces->corners[i] = v;
  }
  return true;
}

// Reads one mesh ("Mesh [name] {" has been read) and adds it to `out`,
// placed by `place`.
bool ReadMesh(Tokens& in, const core::Matrix& place, XFileMeshes* out) {
  std::uint32_t vertex_count;
  if (!in.Unsigned(&vertex_count) || vertex_count > kMaxVertices ||
      vertex_count > in.Remaining() / (3 * in.MinNumberBytes()))
    return false;
  if (vertex_count == 0) {
    // A mesh without vertices (and so without faces) adds nothing.
    std::uint32_t face_count;
    return in.Unsigned(&face_count) && face_count == 0 && in.SkipBlock();
  }
  std::vector<core::Vec3> positions(vertex_count);
  for (auto& p : positions)
    if (!in.Float(&p.x) || !in.Float(&p.y) || !in.Float(&p.z)) return false;
  std::uint32_t face_count;
  // A face takes at least four numbers: its size and three indices.
  if (!in.Unsigned(&face_count) || face_count == 0 || face_count > in.Remaining() / (4 * in.MinNumberBytes()))
    return false;
  Polygons faces;
  faces.sides.reserve(face_count);
  faces.corners.reserve(std::size_t(face_count) * 3);
  for (std::uint32_t f = 0; f < face_count; ++f) {
    std::uint32_t sides;
    if (!in.Unsigned(&sides) || sides < 3 || sides > kMaxPolygonSides) return false;
    faces.sides.push_back(static_cast<std::uint8_t>(sides));
    for (std::uint32_t k = 0; k < sides; ++k) {
      std::uint32_t v;
      if (!in.Unsigned(&v) || v >= vertex_count) return false;
      faces.corners.push_back(v);
    }
  }
  std::vector<float> uv(std::size_t(vertex_count) * 2, 0.0f);
  std::vector<core::Vec3> normals;
  std::vector<std::uint32_t> corner_normals;
  // Objects inside the mesh up to its closing brace.
  for (;;) {
    const Token t = in.Next();
    if (t.kind == Kind::Close) break;
    if (t.kind == Kind::Open) {
      if (!in.SkipBlock()) return false;  // a reference to another object
      continue;
    }
    if (t.kind != Kind::Name || !OpenObject(in)) return false;
    if (t.name == "MeshTextureCoords") {
      std::uint32_t n;
      if (!in.Unsigned(&n) || n != vertex_count) return false;
      for (auto& c : uv)
        if (!in.Float(&c)) return false;
      if (in.Next().kind != Kind::Close) return false;
    } else if (t.name == "MeshNormals") {
      // The vectors only tell which corners share a normal; the normals
      // themselves are computed again below.
      std::uint32_t n;
      if (!in.Unsigned(&n) || n == 0 || n > in.Remaining() / (3 * in.MinNumberBytes())) return false;
      normals.assign(n, core::Vec3{});
      for (auto& v : normals) {
        if (!in.Float(&v.x) || !in.Float(&v.y) || !in.Float(&v.z)) return false;
        v = core::Normalize(v);
      }
      std::uint32_t normal_faces;
      if (!in.Unsigned(&normal_faces) || normal_faces != face_count) return false;
      corner_normals.clear();
      corner_normals.reserve(faces.corners.size());
      for (std::uint32_t f = 0; f < face_count; ++f) {
        std::uint32_t sides;
        if (!in.Unsigned(&sides) || sides != faces.sides[f]) return false;
        for (std::uint32_t k = 0; k < sides; ++k) {
          std::uint32_t i;
          if (!in.Unsigned(&i) || i >= n) return false;
          corner_normals.push_back(i);
        }
      }
      if (in.Next().kind != Kind::Close) return false;
    } else if (!in.SkipBlock()) {
      return false;
    }
  }

  // The vertices after splitting by normals: the file's, then the copies.
  std::vector<std::uint32_t> source_of(vertex_count);
  for (std::uint32_t i = 0; i < vertex_count; ++i) source_of[i] = i;
  if (!normals.empty() && !SplitByNormals(normals, corner_normals, &faces, &source_of)) return false;
  const std::size_t first = out->points.size();
  if (source_of.size() > kMaxVertices - first) return false;
  for (std::uint32_t s : source_of) {
    core::Vec3 p = positions[s];
    if (!Place(place, &p)) return false;
    out->points.push_back(p);
    out->uv.push_back(uv[2 * s]);
    out->uv.push_back(uv[2 * s + 1]);
    out->mesh_of.push_back(out->meshes);
  }
  ++out->meshes;
  // Polygons into fans of triangles.
  std::size_t triangles = 0;
  for (std::uint8_t sides : faces.sides) triangles += sides - 2u;
  if (triangles > kMaxTriangles - out->indices.size() / 3) return false;
  const std::uint32_t* corner = faces.corners.data();
  for (std::uint8_t sides : faces.sides) {
    for (std::uint32_t k = 1; k + 1 < sides; ++k)
      for (std::uint32_t c : {corner[0], corner[k], corner[k + 1]})
        out->indices.push_back(static_cast<std::uint32_t>(first + c));
    corner += sides;
  }
  return true;
}

// Walks the file: every Mesh at the top level or inside frames (nested to
// any depth up to kMaxFrameDepth), each placed by the transforms of the
// frames around it (a frame's FrameTransformMatrix places what follows it
// in the frame, within its parent's place). Anything else is passed over.
bool ReadMeshes(Tokens& in, XFileMeshes* meshes) {
  constexpr std::size_t kMaxFrameDepth = 64;
  std::vector<core::Matrix> places{core::Identity()};  // the top level, then each open frame
  for (;;) {
    const Token t = in.Next();
    switch (t.kind) {
      case Kind::Open:  // a reference to another object
        if (!in.SkipBlock()) return false;
        continue;
      case Kind::Close:  // the end of a frame
        if (places.size() == 1) return false;
        places.pop_back();
        continue;
      case Kind::End:
        return places.size() == 1 && !meshes->points.empty();
      case Kind::Name:
        break;
      default:
        return false;  // stray data
    }
    if (t.name == "template") {
      // template Name { <GUID> members [restrictions] }
      if (in.Next().kind != Kind::Name || in.Next().kind != Kind::Open || !in.SkipBlock()) return false;
      continue;
    }
    if (!OpenObject(in)) return false;
    if (t.name == "Mesh") {
      if (!ReadMesh(in, places.back(), meshes)) return false;
    } else if (t.name == "Frame") {
      if (places.size() > kMaxFrameDepth) return false;
      places.push_back(places.back());
    } else if (t.name == "FrameTransformMatrix" && places.size() > 1) {
      core::Matrix local;
      for (auto& row : local.m)
        for (float& v : row)
          if (!in.Float(&v)) return false;
      if (in.Next().kind != Kind::Close) return false;
      places.back() = core::Multiply(local, places[places.size() - 2]);
    } else if (!in.SkipBlock()) {
      return false;
    }
  }
}

}  // namespace

bool ReadXFile(const void* data, std::size_t size, XFileMeshes* meshes) {
  *meshes = XFileMeshes{};
  const auto* p = static_cast<const std::uint8_t*>(data);
  // "xof 0303txt 0032": magic, version, format, float size.
  if (!p || size < 16 || std::memcmp(p, "xof ", 4) != 0) return false;
  const std::string_view format(reinterpret_cast<const char*>(p + 8), 4);
  const std::string_view float_bits(reinterpret_cast<const char*>(p + 12), 4);
  const bool text = format == "txt " || format == "tzip";
  const bool compressed = format == "tzip" || format == "bzip";
  if (!text && format != "bin " && !compressed) return false;
  const std::size_t float_bytes = float_bits == "0032" ? 4 : float_bits == "0064" ? 8 : 0;
  if (!text && !float_bytes) return false;

  const std::uint8_t* body = p + 16;
  std::size_t body_size = size - 16;
  std::vector<std::uint8_t> inflated;
  if (compressed) {
    if (!InflateBlocks(body, body_size, size, &inflated)) return false;
    body = inflated.data();
    body_size = inflated.size();
  }
  if (text) {
    TextTokens in(std::string_view(reinterpret_cast<const char*>(body), body_size));
    return ReadMeshes(in, meshes);
  }
  BinaryTokens in(body, body_size, float_bytes);
  return ReadMeshes(in, meshes);
}

}  // namespace gfx
