/*
 * Writes positions, colours and texture coordinates straight into locked four-vertex strip
 * buffers. The fill functions that make a new buffer discard whatever the mesh held, so alpha or
 * colour changes come after them. The recolouring functions read each vertex back and replace only
 * some bytes of its colour, so they need a filled buffer.
 */
#include "layers/quad_mesh.h"

namespace layers {

namespace {

// Truncates, so 0.5 gives 127 and 1.0 gives 255. The mask wraps rather than clamps, so a must lie
// within 0..1. Going through int keeps a negative product from being converted directly to
// unsigned, which is undefined.
std::uint32_t AlphaByte(float a) { return static_cast<std::uint32_t>(static_cast<int>(a * 255.0f)) & 0xFFu; }

std::uint32_t WithAlpha(std::uint32_t colour, std::uint32_t alpha) { return (colour & 0x00FFFFFFu) | alpha << 24; }

// Vertex 1 is the top-left and vertex 2 the bottom-right corner, so the
// middle two alphas trade places.
template <typename V>
void SetAlphas(DS_SimpleMesh<V>& mesh, float a0, float a1, float a2, float a3) {
  V* v = mesh.Lock();
  if (!v) return;
  // Arguments (0, 0, 1, 1) store 0, 1, 0, 1 in vertices 0 to 3: opaque along the top, clear along
  // the bottom.
  const float alphas[4] = {a0, a2, a1, a3};
  for (int i = 0; i < 4; ++i) v[i].color = WithAlpha(v[i].color, AlphaByte(alphas[i]));
  mesh.Unlock();
}

}  // namespace

void FillColourQuad(DS_SimpleMesh<DX_V::RhwC>& mesh, std::uint32_t colour, const core::QuadSpec& spec) {
  CreateQuadBuffer(mesh);
  DX_V::RhwC* v = mesh.Lock();
  if (!v) return;
  for (int i = 0; i < 4; ++i) v[i] = {spec.vertex[i].x, spec.vertex[i].y, 0.0f, spec.vertex[i].z, colour};
  mesh.Unlock();
}

void SetQuadAlphas(DS_SimpleMesh<DX_V::RhwC>& mesh, float a0, float a1, float a2, float a3) {
  SetAlphas(mesh, a0, a1, a2, a3);
}

void FillOutlineQuad(DS_SimpleMesh<DX_V::PC>& mesh, std::uint32_t colour, const core::QuadSpec& spec) {
  CreateQuadBuffer(mesh);
  DX_V::PC* v = mesh.Lock();
  if (!v) return;
  for (int i = 0; i < 4; ++i) v[i] = {spec.vertex[i].x, spec.vertex[i].y, spec.vertex[i].z, colour};
  mesh.Unlock();
}

void SetQuadColour(DS_SimpleMesh<DX_V::PC>& mesh, std::uint32_t colour) {
  DX_V::PC* v = mesh.Lock();
  if (!v) return;
  // The alpha byte of the argument is ignored: 0x80FFFFFF recoloured with 0xFF112233 becomes
  // 0x80112233.
  for (int i = 0; i < 4; ++i) v[i].color = (v[i].color & 0xFF000000u) | (colour & 0x00FFFFFFu);
  mesh.Unlock();
}

void SetOutlineAlphas(DS_SimpleMesh<DX_V::PC>& mesh, float a0, float a1, float a2, float a3) {
  SetAlphas(mesh, a0, a1, a2, a3);
}

void FillTexturedQuad(DS_SimpleMesh<DX_V::RhwCT>& mesh, const core::QuadSpec& spec) {
  DX_V::RhwCT* v = mesh.Lock();
  if (!v) return;
  for (int i = 0; i < 4; ++i) {
    const core::QuadVertex& s = spec.vertex[i];
    v[i].x = s.x, v[i].y = s.y, v[i].z = 0.0f, v[i].rhw = s.z;
    v[i].u = s.u, v[i].v = s.v;
  }
  mesh.Unlock();
}

void FillTexturedQuad(DS_TexturedMesh<DX_V::RhwCT>& mesh, gfx::Texture* texture, const core::QuadSpec& spec) {
  mesh.texture = gfx::Ref<gfx::Texture>(texture);
  CreateQuadBuffer(mesh);
  DX_V::RhwCT* v = mesh.Lock();
  if (!v) return;
  for (int i = 0; i < 4; ++i) v[i].color = 0xFFFFFFFFu;
  mesh.Unlock();
  // This overload takes its own lock, hence the unlock above, and it leaves the colours alone, so
  // the white survives.
  FillTexturedQuad(static_cast<DS_SimpleMesh<DX_V::RhwCT>&>(mesh), spec);
}

void SetTexturedQuadAlpha(DS_SimpleMesh<DX_V::RhwCT>& mesh, std::uint32_t maximum, float fraction) {
  DX_V::RhwCT* v = mesh.Lock();
  if (!v) return;
  // A maximum of 200 at fraction 0.5 gives alpha 100.
  const std::uint32_t alpha =
      static_cast<std::uint32_t>(static_cast<int>(fraction * static_cast<float>(maximum))) & 0xFFu;
  for (int i = 0; i < 4; ++i) v[i].color = WithAlpha(v[i].color, alpha);
  mesh.Unlock();
}

}  // namespace layers
