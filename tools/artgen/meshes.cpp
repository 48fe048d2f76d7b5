/*
 * Builds three small triangle meshes in code and turns a mesh into .x text. Each builder adds
 * positions and texture coordinates in the same order, so one index serves both, and then adds
 * triangles that refer to those indices. A static table ties each name to its builder; a caller
 * finds an entry by name, calls its make function and passes the result to the text writer.
 */
#include "meshes.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace artgen {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The corners must run in order around the quad: it is cut along a-c, and both halves keep the
// same winding. Corners 0, 1, 2, 3 give 0 1 2 and 0 2 3.
void Quad(Mesh& m, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  m.triangles.push_back({a, b, c});
  m.triangles.push_back({a, c, d});
}

std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(v));
  return text;
}

}  // namespace

Mesh ButterflyBody() {
  // Rings along z, each a circle whose radius follows a slim spindle with a
  // round head; the ends close on a single point.
  constexpr int kRings = 12, kSides = 8;
  constexpr float kLength = 70, kRadius = 5;
  Mesh m;
  for (int r = 0; r <= kRings; ++r) {
    const float t = static_cast<float>(r) / kRings;  // 0 tail .. 1 head
    const float z = (t - 0.5f) * kLength;
    // The radius peaks at 5 in the middle, and the factor 1.2 swells the head: ring 10 has t =
    // 0.833, so 5 * 0.5 * 1.2 = 3.
    const float radius = kRadius * std::sin(t * kPi) * (t > 0.8f ? 1.2f : 1.0f);
    // The extra vertex at s == kSides lies on the first one but has u = 1. Without it the last
    // side would run the texture backwards from 7/8 to 0.
    for (int s = 0; s <= kSides; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / kSides;
      m.positions.push_back({radius * std::cos(a), radius * std::sin(a), z});
      m.uv.push_back({static_cast<float>(s) / kSides, 1 - t});
    }
  }
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSides; ++s) {
      // The stride is kSides + 1 to match the seam vertex, so ring 1 starts at index 9.
      const auto at = [](int ring, int side) { return static_cast<std::uint16_t>(ring * (kSides + 1) + side); };
      Quad(m, at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1));
    }
  return m;
}

Mesh ButterflyWing() {
  Mesh m;
  m.positions = {{0, 0, 40}, {60, 0, 40}, {60, 0, -40}, {0, 0, -40}};
  m.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  Quad(m, 0, 1, 2, 3);
  return m;
}

Mesh ClockDisc() {
  constexpr int kSides = 48;
  constexpr float kRadius = 50;
  Mesh m;
  m.positions.push_back({0, 0, 0});
  m.uv.push_back({0.5f, 0.5f});
  for (int s = 0; s < kSides; ++s) {
    const float a = 2 * kPi * static_cast<float>(s) / kSides;
    const float x = kRadius * std::cos(a), z = kRadius * std::sin(a);
    m.positions.push_back({x, 0, z});
    m.uv.push_back({0.5f + x / (2 * kRadius), 0.5f - z / (2 * kRadius)});
  }
  // The modulo closes the fan: s = 47 joins vertex 48 to vertex 1. No seam vertex is needed, since
  // u and v come from the position, not the angle.
  for (int s = 0; s < kSides; ++s)
    m.triangles.push_back({0, static_cast<std::uint16_t>(1 + (s + 1) % kSides), static_cast<std::uint16_t>(1 + s)});
  return m;
}

std::string XFileText(const Mesh& m) {
  std::string s = "xof 0303txt 0032\nHeader {\n 1;\n 0;\n 1;\n}\nMesh Shape {\n ";
  s += std::to_string(m.positions.size()) + ";\n";
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    const auto& p = m.positions[i];
    // Each vertex closes with its own semicolon, then a comma if another follows or a second
    // semicolon after the last.
    s += " " + Number(p[0]) + ";" + Number(p[1]) + ";" + Number(p[2]) + ";" + (i + 1 < m.positions.size() ? ",\n" : ";\n");
  }
  s += " " + std::to_string(m.triangles.size()) + ";\n";
  for (std::size_t i = 0; i < m.triangles.size(); ++i) {
    const auto& t = m.triangles[i];
    s += " 3;" + std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(t[2]) + ";" +
         (i + 1 < m.triangles.size() ? ",\n" : ";\n");
  }
  s += " MeshTextureCoords {\n  " + std::to_string(m.uv.size()) + ";\n";
  for (std::size_t i = 0; i < m.uv.size(); ++i)
    s += "  " + Number(m.uv[i][0]) + ";" + Number(m.uv[i][1]) + ";" + (i + 1 < m.uv.size() ? ",\n" : ";\n");
  s += " }\n}\n";
  return s;
}

std::span<const MeshKind> MeshKinds() {
  static const MeshKind kinds[] = {
      {"body_mesh", "a butterfly's slim body along +z, the butterflies' body mesh", ButterflyBody},
      {"wing_mesh", "a butterfly's flat wing hinged on the z axis, the butterflies' wing mesh", ButterflyWing},
      {"clock_disc", "a disc of radius 50 in the x-z plane, the clock's face and hands mesh", ClockDisc},
  };
  // The table is static, so the span and the pointers FindMesh takes from it stay valid after
  // return.
  return kinds;
}

const MeshKind* FindMesh(std::string_view name) {
  for (const MeshKind& kind : MeshKinds())
    if (name == kind.name) return &kind;
  return nullptr;
}

}  // namespace artgen
