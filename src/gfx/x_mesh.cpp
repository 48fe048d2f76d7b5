#include "gfx/x_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "gfx/x_file.h"

namespace gfx {
namespace {

// The vector at length 1; a zero vector for one without a length (zero, or
// not a number when the sums overflowed).
core::Vec3 Unit(const core::Vec3& v) {
  const float l = core::Length(v);
  return l > 0 ? core::Vec3{v.x / l, v.y / l, v.z / l} : core::Vec3{};
}

// Which vertices are one point of the surface: those of one mesh at the
// same position on the shared edge of two faces (the faces' adjacency, with
// positions compared exactly). A vertex split for its normals or texture
// coordinates stays one point; two parts that only touch, and two meshes of
// the file, do not become one. Gives each vertex the lowest vertex of its
// point.
std::vector<std::uint32_t> SurfacePoints(const std::vector<core::Vec3>& points, const std::vector<std::uint32_t>& mesh_of,
                                         const std::vector<std::uint16_t>& indices) {
  std::vector<std::uint32_t> parent(points.size());
  for (std::uint32_t i = 0; i < parent.size(); ++i) parent[i] = i;
  const auto root = [&](std::uint32_t v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  const auto join = [&](std::uint32_t a, std::uint32_t b) {
    a = root(a);
    b = root(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  };
  // Positions numbered so that equal positions of one mesh share a number.
  std::map<std::tuple<std::uint32_t, float, float, float>, std::uint32_t> numbers;
  std::vector<std::uint32_t> position(points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    position[i] =
        numbers.try_emplace({mesh_of[i], points[i].x, points[i].y, points[i].z}, std::uint32_t(numbers.size()))
            .first->second;
  // Each edge by its two positions, with the vertices of the first face
  // that has it; a later face on the same edge joins its vertices to those.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::uint32_t, std::uint32_t>> edges;
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
    for (int k = 0; k < 3; ++k) {
      std::uint32_t a = indices[i + k], b = indices[i + (k + 1) % 3];
      if (position[a] == position[b]) continue;
      if (position[a] > position[b]) std::swap(a, b);
      const auto [at, first] = edges.try_emplace({position[a], position[b]}, a, b);
      if (!first) {
        join(at->second.first, a);
        join(at->second.second, b);
      }
    }
  for (std::uint32_t i = 0; i < parent.size(); ++i) parent[i] = root(i);
  return parent;
}

// The steps after loading, over the joined meshes.
void Finish(const XFileMeshes& joined, MeshData* out) {
  const std::vector<core::Vec3>& points = joined.points;
  const std::vector<std::uint16_t> indices(joined.indices.begin(), joined.indices.end());
  // Normals from the faces: at each corner the face normal weighted by the
  // corner's angle, summed over the corners of one surface point and
  // normalised (so a corner's normal does not depend on how its faces are
  // split into triangles, nor on the vertex being split).
  const std::vector<std::uint32_t> point_of = SurfacePoints(points, joined.mesh_of, indices);
  std::vector<core::Vec3> sums(points.size());
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const core::Vec3& a = points[indices[i]];
    const core::Vec3 n = Unit(core::Cross(points[indices[i + 1]] - a, points[indices[i + 2]] - a));
    for (int k = 0; k < 3; ++k) {
      const core::Vec3& p = points[indices[i + k]];
      const core::Vec3 e1 = Unit(points[indices[i + (k + 1) % 3]] - p);
      const core::Vec3 e2 = Unit(points[indices[i + (k + 2) % 3]] - p);
      const float angle = std::acos(std::clamp(core::Dot(e1, e2), -1.0f, 1.0f));
      core::Vec3& m = sums[point_of[indices[i + k]]];
      m = m + n * angle;
    }
  }
  MeshData mesh;
  mesh.vertex_count = static_cast<std::uint32_t>(points.size());
  mesh.face_count = static_cast<std::uint32_t>(indices.size() / 3);
  mesh.vertices.resize(points.size() * MeshData::kStride);
  core::Vec3 sum;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const core::Vec3 n = Unit(sums[point_of[i]]);
    const float v[8] = {points[i].x, points[i].y, points[i].z, n.x, n.y, n.z, joined.uv[2 * i], joined.uv[2 * i + 1]};
    std::memcpy(&mesh.vertices[i * MeshData::kStride], v, sizeof v);
    sum = sum + points[i];
  }
  const float count = static_cast<float>(points.size());
  mesh.center = {sum.x / count, sum.y / count, sum.z / count};
  float radius2 = 0;
  for (const core::Vec3& p : points) {
    const core::Vec3 d = p - mesh.center;
    radius2 = std::max(radius2, core::Dot(d, d));
  }
  mesh.radius = std::sqrt(radius2);
  mesh.indices = std::move(indices);
  *out = std::move(mesh);
}

}  // namespace

bool ReadXMesh(const void* data, std::size_t size, MeshData* mesh) {
  *mesh = MeshData{};
  XFileMeshes meshes;
  if (!ReadXFile(data, size, &meshes)) return false;
  Finish(meshes, mesh);
  return true;
}

}  // namespace gfx
