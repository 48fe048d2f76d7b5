#pragma once
// Reads the mesh of a .x file in text form, for the recording device: the
// first Mesh's positions, faces (polygons split into fans of triangles) and
// texture coordinates, then the steps the scene relies on: 32-byte vertices
// (position, normal, texture coordinate), normals recomputed from the
// faces, 16-bit indices, the bounding sphere (centre = mean of the
// positions, radius = the largest distance from it). Vertex order is kept
// (no optimisation). The file comes from a scene document: every count is
// checked against the bytes that remain before anything is reserved.

#include <cstddef>

#include "gfx/types.h"

namespace gfx {

// False (and an empty mesh) for binary or compressed files and for text
// that is not a well-formed mesh.
bool ReadTextMesh(const void* data, std::size_t size, MeshData* mesh);

}  // namespace gfx
