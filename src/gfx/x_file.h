#pragma once
// Reads the meshes of a .x file held in memory. Every form of the file is
// read: text ("txt "), binary ("bin ", 32- or 64-bit floats as the header
// says) and either of them compressed ("tzip", "bzip": blocks of deflate
// data, each block's dictionary carrying over from the one before).
//
// Every Mesh of the file (at the top level or inside frames) is read and
// they are joined into one, in file order, each placed by the transforms of
// its frames (a child frame's matrix, then its parent's): positions, faces
// (polygons split into fans of triangles), texture coordinates and, when a
// mesh has MeshNormals, its normal indices: a vertex whose corners name
// different normals is split into one vertex per normal, as the Direct3D
// loader splits it (the copies follow the mesh's own vertices). The normal
// vectors themselves are not kept: the mesh steps (x_mesh.h) compute them.
//
// The file comes from a scene document: every count and length is checked
// against the bytes that remain before anything is reserved, and compressed
// data may not grow past kMaxXFileInflation times the file's size nor past
// kMaxInflatedXFile bytes. The joined meshes have at most 65535 vertices
// (16-bit indices) and 2^20 triangles.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math.h"

namespace gfx {

// Limits of a compressed file's inflated size.
constexpr std::size_t kMaxInflatedXFile = std::size_t(32) << 20;
constexpr std::size_t kMaxXFileInflation = 128;

// The meshes of a file, each placed by its frames and split by its normals,
// one after the other.
struct XFileMeshes {
  std::vector<core::Vec3> points;
  std::vector<float> uv;               // two per point
  std::vector<std::uint32_t> mesh_of;  // the mesh of each point, counted from 0
  std::vector<std::uint32_t> indices;  // three per triangle
  std::uint32_t meshes = 0;
};

// False for a file that is not well-formed or holds no vertex.
bool ReadXFile(const void* data, std::size_t size, XFileMeshes* meshes);

}  // namespace gfx
