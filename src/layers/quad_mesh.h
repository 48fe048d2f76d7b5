#pragma once
// Filling and recolouring the four-vertex quad meshes: border bars and fade
// quads (screen position + colour), outline quads (position + colour) and
// overlay quads (screen position + colour + texture coordinates). Each fill
// locks the whole buffer, writes the four vertices and unlocks it; when the
// buffer cannot be locked nothing is written. Colours are 0xAARRGGBB;
// alphas a are 0..1 and become int(a x 255).

#include <cstdint>

#include "layers/quads.h"
#include "layers/simple_mesh.h"

namespace layers {

// (Re)creates the 4-vertex buffer of the mesh's format; a triangle strip of
// two triangles.
template <typename V>
bool CreateQuadBuffer(DS_SimpleMesh<V>& mesh) {
  mesh.primitiveType = gfx::PrimitiveType::TriangleStrip;
  mesh.primitiveCount = 2;
  return mesh.CreateBuffer(4);
}

// A new buffer with x and y of the quad, z = 0, rhw = the quad's z and the
// colour on all four vertices.
void FillColourQuad(DS_SimpleMesh<DX_V::RhwC>& mesh, std::uint32_t colour, const core::QuadSpec& spec);
// Alpha of vertex 0 from a0, vertex 1 from a2, vertex 2 from a1, vertex 3
// from a3 (so a0, a1 are the bottom corners and a2, a3 the top ones); the
// colour bytes stay.
void SetQuadAlphas(DS_SimpleMesh<DX_V::RhwC>& mesh, float a0, float a1, float a2, float a3);

// A new buffer with x, y and z of the quad and the colour.
void FillOutlineQuad(DS_SimpleMesh<DX_V::PC>& mesh, std::uint32_t colour, const core::QuadSpec& spec);
// Red, green and blue of all four vertices; each alpha stays.
void SetQuadColour(DS_SimpleMesh<DX_V::PC>& mesh, std::uint32_t colour);
void SetOutlineAlphas(DS_SimpleMesh<DX_V::PC>& mesh, float a0, float a1, float a2, float a3);

// Positions (x, y, z = 0, rhw = the quad's z) and texture coordinates of
// the quad, into the mesh's existing buffer.
void FillTexturedQuad(DS_SimpleMesh<DX_V::RhwCT>& mesh, const core::QuadSpec& spec);
// The same into a new buffer, with the texture as the mesh's texture and
// all four colours 0xFFFFFFFF.
void FillTexturedQuad(DS_TexturedMesh<DX_V::RhwCT>& mesh, gfx::Texture* texture, const core::QuadSpec& spec);
// Alpha of all four vertices = int(fraction x maximum) (maximum 0..255);
// the colour bytes stay.
void SetTexturedQuadAlpha(DS_SimpleMesh<DX_V::RhwCT>& mesh, std::uint32_t maximum, float fraction);

}  // namespace layers
