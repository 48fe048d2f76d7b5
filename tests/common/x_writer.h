#pragma once
// Writes .x mesh files for the tests, in every form the readers take: text,
// binary with 32- or 64-bit floats, and either of them compressed. One
// description of the meshes gives the same file structure in each form: a
// template definition, a Header, then each mesh in a Frame of its own (with
// the mesh's placing matrix) with its normals, texture coordinates and a
// one-material list with a texture file name (in the binary form with
// braces in it, which only its length delimits).

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gfx::test {

struct XMeshSource {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::vector<std::uint32_t>> faces;
  std::vector<std::array<float, 2>> uv;                                            // none when empty
  std::vector<std::array<float, 3>> normals;                                       // none when empty
  std::vector<std::vector<std::uint32_t>> normal_faces;                            // with normals
  std::array<float, 16> place = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // row vectors
};

using Bytes = std::vector<std::uint8_t>;

// A pyramid on a square base with one vertex no face uses (at the centre
// of the bounding sphere) and a normal per face, so that the loader splits
// each corner vertex by its faces' normals: 4 base corners x 3 faces + the
// apex x 4 faces + the unused vertex = 17 vertices, 6 triangles, a bounding
// sphere of centre (0, 0.5, 0) and radius 1.5.
inline XMeshSource Pyramid() {
  XMeshSource m;
  m.positions = {{-1, 0, -1}, {1, 0, -1}, {0, 0.5f, 0}, {1, 0, 1}, {-1, 0, 1}, {0, 2, 0}};
  m.faces = {{0, 1, 3, 4}, {0, 5, 1}, {1, 5, 3}, {3, 5, 4}, {4, 5, 0}};
  m.uv = {{0, 0}, {1, 0}, {0.25f, 0.25f}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
  m.normals = {{0, -1, 0}, {0, 0.5f, -1}, {1, 0.5f, 0}, {0, 0.5f, 1}, {-1, 0.5f, 0}};
  m.normal_faces = {{0, 0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
  return m;
}

// The cube from -1 to 1 with its own four vertices on each side (as files
// that give each side its own texture coordinates have it): 24 vertices,
// 12 triangles.
inline XMeshSource SplitCube() {
  const std::array<float, 3> corners[8] = {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1},
                                           {-1, -1, 1},  {-1, 1, 1},  {1, 1, 1},  {1, -1, 1}};
  const std::uint32_t sides[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0},
                                     {3, 2, 6, 7}, {1, 5, 6, 2}, {4, 0, 3, 7}};
  XMeshSource m;
  for (const auto& side : sides) {
    const auto first = static_cast<std::uint32_t>(m.positions.size());
    m.faces.push_back({first, first + 1, first + 2, first + 3});
    for (std::uint32_t c : side) m.positions.push_back(corners[c]);
    m.uv.insert(m.uv.end(), {{0, 1}, {0, 0}, {1, 0}, {1, 1}});
  }
  return m;
}

// Two triangles at right angles that touch at one point (each with its own
// vertex there) and share no edge.
inline XMeshSource TouchingTriangles() {
  XMeshSource m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, -1, 0}, {0, 0, 1}};
  m.faces = {{0, 1, 2}, {3, 4, 5}};
  return m;
}

namespace xfile {

inline const std::uint8_t kTagGuid[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                          0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

inline std::string Number(float v) {
  std::string s = std::to_string(v);
  return s;
}

// The binary tokens.
class TokenWriter {
 public:
  explicit TokenWriter(int float_bits) : float_bits_(float_bits) {}
  Bytes& bytes() { return out_; }

  void Code(std::uint16_t code) { Put(&code, 2); }
  void Name(const std::string& name) {
    Code(1);
    Dword(static_cast<std::uint32_t>(name.size()));
    Put(name.data(), name.size());
  }
  void String(const std::string& text) {  // ended by a semicolon
    Code(2);
    Dword(static_cast<std::uint32_t>(text.size()));
    Put(text.data(), text.size());
    Code(20);
  }
  void Guid(const std::uint8_t (&guid)[16]) {
    Code(5);
    Put(guid, 16);
  }
  void Integers(const std::vector<std::uint32_t>& values) {
    Code(6);
    Dword(static_cast<std::uint32_t>(values.size()));
    for (auto v : values) Dword(v);
  }
  void Floats(const std::vector<float>& values) {
    Code(7);
    Dword(static_cast<std::uint32_t>(values.size()));
    for (float v : values) {
      if (float_bits_ == 64) {
        const double d = v;
        Put(&d, 8);
      } else {
        Put(&v, 4);
      }
    }
  }
  void Open() { Code(10); }
  void Close() { Code(11); }
  void Dword(std::uint32_t v) { Put(&v, 4); }

 private:
  void Put(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  Bytes out_;
  int float_bits_;
};

inline std::vector<std::uint32_t> FaceList(const std::vector<std::vector<std::uint32_t>>& faces) {
  std::vector<std::uint32_t> out{static_cast<std::uint32_t>(faces.size())};
  for (const auto& f : faces) {
    out.push_back(static_cast<std::uint32_t>(f.size()));
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

inline std::string TextFaces(const std::vector<std::vector<std::uint32_t>>& faces) {
  std::string s = std::to_string(faces.size()) + ";\n";
  for (std::size_t i = 0; i < faces.size(); ++i) {
    s += std::to_string(faces[i].size()) + ";";
    for (std::size_t k = 0; k < faces[i].size(); ++k) s += (k ? "," : "") + std::to_string(faces[i][k]);
    s += i + 1 < faces.size() ? ";,\n" : ";;\n";
  }
  return s;
}

template <std::size_t N>
std::string TextVectors(const std::vector<std::array<float, N>>& v) {
  std::string s = std::to_string(v.size()) + ";\n";
  for (std::size_t i = 0; i < v.size(); ++i) {
    for (float c : v[i]) s += Number(c) + ";";
    s += i + 1 < v.size() ? ",\n" : ";\n";
  }
  return s;
}

template <std::size_t N>
std::vector<float> Flat(const std::vector<std::array<float, N>>& v) {
  std::vector<float> out;
  for (const auto& a : v) out.insert(out.end(), a.begin(), a.end());
  return out;
}

}  // namespace xfile

inline std::string XText(const std::vector<XMeshSource>& meshes) {
  using namespace xfile;
  std::string s = "xof 0303txt 0032\n";
  s += "template GlimmerTag {\n <76543210-BA98-FEDC-0123-456789ABCDEF>\n DWORD "
       "value;\n}\n";
  s += "Header {\n 1;\n 0;\n 1;\n}\n";
  for (const XMeshSource& m : meshes) {
    s += "Frame {\n FrameTransformMatrix {\n  ";
    for (std::size_t i = 0; i < 16; ++i) s += Number(m.place[i]) + (i < 15 ? "," : ";;\n }\n");
    s += " Mesh Shape {\n" + TextVectors(m.positions) + TextFaces(m.faces);
    if (!m.normals.empty()) s += " MeshNormals {\n" + TextVectors(m.normals) + TextFaces(m.normal_faces) + " }\n";
    if (!m.uv.empty()) s += " MeshTextureCoords {\n" + TextVectors(m.uv) + " }\n";
    s += " MeshMaterialList {\n 1;\n " + std::to_string(m.faces.size()) + ";\n";
    for (std::size_t i = 0; i < m.faces.size(); ++i) s += i + 1 < m.faces.size() ? "0,\n" : "0;;\n";
    s += " Material {\n  1.0;1.0;1.0;1.0;;\n  0.0;\n  0.0;0.0;0.0;;\n  "
         "0.0;0.0;0.0;;\n  TextureFilename {\n   \"wing.png\";\n  }\n }\n }\n";
    s += " }\n}\n";
  }
  return s;
}
inline std::string XText(const XMeshSource& m) { return XText(std::vector<XMeshSource>{m}); }

inline Bytes XBinary(const std::vector<XMeshSource>& meshes, int float_bits = 32) {
  using namespace xfile;
  TokenWriter w(float_bits);
  const std::string head = float_bits == 64 ? "xof 0303bin 0064" : "xof 0303bin 0032";
  w.bytes().assign(head.begin(), head.end());
  w.Code(31);  // template GlimmerTag { <guid> DWORD value; }
  w.Name("GlimmerTag");
  w.Open();
  w.Guid(kTagGuid);
  w.Code(41);
  w.Name("value");
  w.Code(20);
  w.Close();
  w.Name("Header");
  w.Open();
  w.Integers({1, 0, 1});
  w.Close();
  for (const XMeshSource& m : meshes) {
    w.Name("Frame");
    w.Open();
    w.Name("FrameTransformMatrix");
    w.Open();
    w.Floats(std::vector<float>(m.place.begin(), m.place.end()));
    w.Close();
    w.Name("Mesh");
    w.Name("Shape");
    w.Open();
    w.Integers({static_cast<std::uint32_t>(m.positions.size())});
    w.Floats(Flat(m.positions));
    w.Integers(FaceList(m.faces));
    if (!m.normals.empty()) {
      w.Name("MeshNormals");
      w.Open();
      w.Integers({static_cast<std::uint32_t>(m.normals.size())});
      w.Floats(Flat(m.normals));
      w.Integers(FaceList(m.normal_faces));
      w.Close();
    }
    if (!m.uv.empty()) {
      w.Name("MeshTextureCoords");
      w.Open();
      w.Integers({static_cast<std::uint32_t>(m.uv.size())});
      w.Floats(Flat(m.uv));
      w.Close();
    }
    w.Name("MeshMaterialList");
    w.Open();
    std::vector<std::uint32_t> materials{1, static_cast<std::uint32_t>(m.faces.size())};
    materials.resize(materials.size() + m.faces.size(), 0);
    w.Integers(materials);
    w.Name("Material");
    w.Open();
    w.Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    w.Name("TextureFilename");
    w.Open();
    w.String("wing{1}.png");
    w.Close();
    w.Close();
    w.Close();
    w.Close();  // Mesh
    w.Close();  // Frame
  }
  return w.bytes();
}
inline Bytes XBinary(const XMeshSource& m, int float_bits = 32) {
  return XBinary(std::vector<XMeshSource>{m}, float_bits);
}

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The compressed form of a text or binary file: the same header with "tzip"
// or "bzip", the inflated size (header included), then the body in blocks
// of `block` bytes, each deflated on its own or, with `carry`, with the
// blocks before it as its dictionary.
inline Bytes XCompress(const Bytes& file, std::size_t block = 32768, bool carry = false) {
  Bytes out(file.begin(), file.begin() + 16);
  std::memcpy(&out[8], file[8] == 't' ? "tzip" : "bzip", 4);
  const auto total = static_cast<std::uint32_t>(file.size());
  out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(&total),
             reinterpret_cast<const std::uint8_t*>(&total) + 4);
  for (std::size_t pos = 16; pos < file.size(); pos += block) {
    const std::size_t n = std::min(block, file.size() - pos);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (carry && pos > 16) {
      const std::size_t history = std::min<std::size_t>(32768, pos - 16);
      deflateSetDictionary(&z, file.data() + pos - history, static_cast<uInt>(history));
    }
    Bytes packed(deflateBound(&z, n));
    z.next_in = const_cast<Bytef*>(file.data() + pos);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    const std::uint16_t sizes[2] = {static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(packed.size() + 2)};
    out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(sizes),
               reinterpret_cast<const std::uint8_t*>(sizes) + 4);
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

}  // namespace gfx::test
