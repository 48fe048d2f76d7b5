#pragma once
// The procedural meshes of the 3D objects, written as text .x files: the
// butterfly's body and wing and the clock's disc.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace artgen {

struct Mesh {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 2>> uv;  // one pair per position
  std::vector<std::array<std::uint16_t, 3>> triangles;
};

struct MeshKind {
  const char* name;
  const char* description;
  Mesh (*make)();
};

std::span<const MeshKind> MeshKinds();
const MeshKind* FindMesh(std::string_view name);

// A butterfly's body: a slim spindle along +z (its head), 70 units long.
Mesh ButterflyBody();
// A wing: a flat quad in the x-z plane hinged on the z axis, reaching 60
// units out along +x and 80 units along z; u runs out along the wing, v
// from its front edge (+z) to its back.
Mesh ButterflyWing();
// The clock's disc: radius 50 in the x-z plane, facing +y and -y, so that
// the clock's size is its diameter on screen; u = 0.5 + x / 100 and
// v = 0.5 - z / 100 (the picture's top at +z).
Mesh ClockDisc();

// The mesh as a text .x file (header, one Mesh with texture coordinates).
std::string XFileText(const Mesh& mesh);

}  // namespace artgen
