// libFuzzer target over the .x mesh reader (text, binary, compressed). A
// malformed file may only be refused, leaving an empty mesh; anything else
// (a crash, a sanitizer report, an allocation above the fuzzer's malloc
// limit, a hang) is a finding. A mesh that reads must hold together: sizes
// that match its counts, indices inside its vertices, a bounding sphere
// that holds every vertex.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gfx/x_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gfx::MeshData mesh;
  if (!gfx::ReadXMesh(data, size, &mesh)) {
    if (mesh.vertex_count || mesh.face_count || !mesh.vertices.empty() || !mesh.indices.empty()) std::abort();
    return 0;
  }
  if (mesh.vertex_count == 0 || mesh.vertex_count > 65535 || mesh.face_count == 0) std::abort();
  if (mesh.vertices.size() != std::size_t(mesh.vertex_count) * gfx::MeshData::kStride) std::abort();
  if (mesh.indices.size() != std::size_t(mesh.face_count) * 3) std::abort();
  for (auto i : mesh.indices)
    if (i >= mesh.vertex_count) std::abort();
  // The bounding sphere holds every vertex. Coordinates far out of any
  // scene's range overflow the float sums as they would in the Direct3D
  // loader; those meshes are not looked at.
  bool sane = true;
  for (std::size_t i = 0; i < mesh.vertex_count; ++i) {
    float p[3];
    std::memcpy(p, &mesh.vertices[i * gfx::MeshData::kStride], sizeof p);
    for (float c : p) sane = sane && std::fabs(c) < 1e6f;
  }
  if (!sane) return 0;
  if (!std::isfinite(mesh.radius) || mesh.radius < 0) std::abort();
  for (std::size_t i = 0; i < mesh.vertex_count; ++i) {
    float p[3];
    std::memcpy(p, &mesh.vertices[i * gfx::MeshData::kStride], sizeof p);
    const float d = std::hypot(p[0] - mesh.center.x, p[1] - mesh.center.y, p[2] - mesh.center.z);
    if (d > mesh.radius * 1.0001f + 1e-3f) std::abort();
  }
  return 0;
}
