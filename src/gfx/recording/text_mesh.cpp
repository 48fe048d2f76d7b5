#include "gfx/recording/text_mesh.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace gfx {
namespace {

constexpr std::uint32_t kMaxVertices = 65535;  // 16-bit indices
constexpr std::uint32_t kMaxPolygonSides = 64;

// Tokens of the text form: names, numbers and the braces. Separators (';'
// ',') carry no information for the data read here and are skipped, as are
// comments ('//' or '#' to the end of the line).
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  std::size_t Remaining() const { return text_.size() - pos_; }

  // The next token, empty at the end.
  std::string_view Next() {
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

  bool Unsigned(std::uint32_t* out) {
    const std::string_view t = Next();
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

  bool Float(float* out) {
    const std::string_view t = Next();
    if (t.empty() || t.size() > 64) return false;
    const std::string s(t);
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (*end || !std::isfinite(v)) return false;
    *out = v;
    return true;
  }

  // Skips the rest of a block whose '{' was read.
  bool SkipBlock() {
    int depth = 1;
    while (depth > 0) {
      const std::string_view t = Next();
      if (t.empty()) return false;
      if (t == "{") ++depth;
      if (t == "}") --depth;
    }
    return true;
  }

 private:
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

struct Vec {
  float x, y, z;
};

Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Unit(const Vec& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? Vec{v.x / l, v.y / l, v.z / l} : Vec{0, 0, 0};
}

bool ReadMesh(Lexer& lex, MeshData* out) {
  // "Mesh [name] {" has been read.
  std::uint32_t vertex_count;
  // A vertex takes at least six characters ("0;0;0;").
  if (!lex.Unsigned(&vertex_count) || vertex_count == 0 || vertex_count > kMaxVertices ||
      vertex_count > lex.Remaining() / 6)
    return false;
  std::vector<Vec> positions(vertex_count);
  for (auto& p : positions)
    if (!lex.Float(&p.x) || !lex.Float(&p.y) || !lex.Float(&p.z)) return false;
  std::uint32_t face_count;
  // A face takes at least eight characters ("3;0,1,2;").
  if (!lex.Unsigned(&face_count) || face_count == 0 || face_count > lex.Remaining() / 8) return false;
  std::vector<std::uint16_t> indices;
  indices.reserve(std::size_t(face_count) * 3);
  for (std::uint32_t f = 0; f < face_count; ++f) {
    std::uint32_t sides;
    if (!lex.Unsigned(&sides) || sides < 3 || sides > kMaxPolygonSides) return false;
    std::uint32_t polygon[kMaxPolygonSides];
    for (std::uint32_t k = 0; k < sides; ++k)
      if (!lex.Unsigned(&polygon[k]) || polygon[k] >= vertex_count) return false;
    for (std::uint32_t k = 1; k + 1 < sides; ++k) {
      indices.push_back(static_cast<std::uint16_t>(polygon[0]));
      indices.push_back(static_cast<std::uint16_t>(polygon[k]));
      indices.push_back(static_cast<std::uint16_t>(polygon[k + 1]));
    }
  }
  std::vector<float> uv(std::size_t(vertex_count) * 2, 0.0f);
  // Blocks inside the mesh up to its closing brace.
  for (;;) {
    const std::string_view t = lex.Next();
    if (t.empty()) return false;
    if (t == "}") break;
    if (t == "{") {
      if (!lex.SkipBlock()) return false;  // a reference to another object
      continue;
    }
    std::string_view brace = lex.Next();
    if (brace != "{") brace = lex.Next();  // the block's optional name
    if (brace != "{") return false;
    if (t == "MeshTextureCoords") {
      std::uint32_t n;
      if (!lex.Unsigned(&n) || n != vertex_count) return false;
      for (auto& c : uv)
        if (!lex.Float(&c)) return false;
      if (lex.Next() != "}") return false;
    } else if (!lex.SkipBlock()) {
      return false;
    }
  }

  // Normals from the faces: at each corner the face normal weighted by the
  // corner's angle, summed and normalised (so a corner's normal does not
  // depend on how its faces are split into triangles).
  std::vector<Vec> normals(vertex_count, Vec{0, 0, 0});
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const Vec& a = positions[indices[i]];
    const Vec n = Unit(Cross(Sub(positions[indices[i + 1]], a), Sub(positions[indices[i + 2]], a)));
    for (int k = 0; k < 3; ++k) {
      const Vec& p = positions[indices[i + k]];
      const Vec e1 = Unit(Sub(positions[indices[i + (k + 1) % 3]], p));
      const Vec e2 = Unit(Sub(positions[indices[i + (k + 2) % 3]], p));
      const float angle = std::acos(std::clamp(e1.x * e2.x + e1.y * e2.y + e1.z * e2.z, -1.0f, 1.0f));
      Vec& m = normals[indices[i + k]];
      m = {m.x + n.x * angle, m.y + n.y * angle, m.z + n.z * angle};
    }
  }
  MeshData mesh;
  mesh.vertex_count = vertex_count;
  mesh.face_count = static_cast<std::uint32_t>(indices.size() / 3);
  mesh.vertices.resize(std::size_t(vertex_count) * MeshData::kStride);
  Vec sum{0, 0, 0};
  for (std::uint32_t i = 0; i < vertex_count; ++i) {
    const Vec n = Unit(normals[i]);
    const float v[8] = {positions[i].x, positions[i].y, positions[i].z, n.x, n.y, n.z, uv[2 * i], uv[2 * i + 1]};
    std::memcpy(&mesh.vertices[std::size_t(i) * MeshData::kStride], v, sizeof v);
    sum = {sum.x + positions[i].x, sum.y + positions[i].y, sum.z + positions[i].z};
  }
  mesh.center = {sum.x / vertex_count, sum.y / vertex_count, sum.z / vertex_count};
  float radius2 = 0;
  for (const Vec& p : positions) {
    const Vec d = Sub(p, {mesh.center.x, mesh.center.y, mesh.center.z});
    radius2 = std::max(radius2, d.x * d.x + d.y * d.y + d.z * d.z);
  }
  mesh.radius = std::sqrt(radius2);
  mesh.indices = std::move(indices);
  *out = std::move(mesh);
  return true;
}

}  // namespace

bool ReadTextMesh(const void* data, std::size_t size, MeshData* mesh) {
  *mesh = MeshData{};
  const auto* p = static_cast<const char*>(data);
  // "xof 0303txt 0032": magic, version, format, float size.
  if (!p || size < 16 || std::memcmp(p, "xof ", 4) != 0 || std::memcmp(p + 8, "txt ", 4) != 0) return false;
  Lexer lex(std::string_view(p + 16, size - 16));
  for (;;) {
    const std::string_view t = lex.Next();
    if (t.empty()) return false;  // no mesh in the file
    if (t == "{" ) {
      if (!lex.SkipBlock()) return false;
      continue;
    }
    if (t == "}") return false;
    if (t == "template") {
      // template Name { ... }
      if (lex.Next().empty() || lex.Next() != "{" || !lex.SkipBlock()) return false;
      continue;
    }
    std::string_view brace = lex.Next();
    if (brace != "{") brace = lex.Next();  // the object's optional name
    if (brace != "{") return false;
    if (t == "Mesh") return ReadMesh(lex, mesh);
    // Frames hold their meshes inside: look into them; skip anything else.
    if (t == "Frame") continue;
    if (!lex.SkipBlock()) return false;
  }
}

}  // namespace gfx
