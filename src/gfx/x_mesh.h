#pragma once
// A mesh from a .x file held in memory (read by x_file.h), for the devices
// that have no mesh loader of their own, through the steps the scene relies
// on: 32-byte vertices (position, normal, texture coordinate), normals
// recomputed from the faces (shared by the vertices at one position on
// edges the faces share, so splitting a vertex leaves the surface smooth, as
// the Direct3D steps do), 16-bit indices, the bounding sphere (centre = mean
// of the positions, radius = the largest distance from it). Vertex order is
// kept and a vertex no face uses stays, as the Direct3D loader of Wine keeps
// it.

#include <cstddef>

#include "gfx/types.h"

namespace gfx {

// False (and an empty mesh) for a file that is not a well-formed mesh.
bool ReadXMesh(const void* data, std::size_t size, MeshData* mesh);

}  // namespace gfx
