#pragma once
// Reads the meshes of a .x file held in memory, for the devices that have no
// mesh loader of their own. Every form of the file is read: text ("txt "),
// binary ("bin ", 32- or 64-bit floats as the header says) and either of
// them compressed ("tzip", "bzip": blocks of deflate data, each block's
// dictionary carrying over from the one before).
//
// Every Mesh of the file (at the top level or inside frames) is read and
// they are joined into one, in file order, each placed by the transforms of
// its frames (a child frame's matrix, then its parent's): positions, faces
// (polygons split into fans of triangles), texture coordinates and, when a
// mesh has MeshNormals, its normal indices: a vertex whose corners name
// different normals is split into one vertex per normal, as the Direct3D
// loader splits it (the copies follow the mesh's own vertices). Then the
// steps the scene relies on: 32-byte vertices (position, normal,
// texture coordinate), normals recomputed from the faces (shared by the
// vertices at one position on edges the faces share, so splitting a vertex
// leaves the surface smooth, as the Direct3D steps do), 16-bit indices,
// the bounding sphere (centre = mean of the positions, radius = the largest
// distance from it). Vertex order is kept and a vertex no face uses stays,
// as the Direct3D loader of Wine keeps it.
//
// The file comes from a scene document: every count and length is checked
// against the bytes that remain before anything is reserved, and compressed
// data may not grow past kMaxXFileInflation times the file's size nor past
// kMaxInflatedXFile bytes. The joined mesh has at most 65535 vertices
// (16-bit indices) and 2^20 triangles.

#include <cstddef>

#include "gfx/types.h"

namespace gfx {

// Limits of a compressed file's inflated size.
constexpr std::size_t kMaxInflatedXFile = std::size_t(32) << 20;
constexpr std::size_t kMaxXFileInflation = 128;

// False (and an empty mesh) for a file that is not a well-formed mesh.
bool ReadXMesh(const void* data, std::size_t size, MeshData* mesh);

}  // namespace gfx
