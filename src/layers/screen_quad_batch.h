#pragma once
// ScreenQuadBatch: many independent screen-space quads (a glyph grid, for
// example), drawn as indexed triangle lists in chunks of up to 16,383 quads
// so that every chunk's vertices fit 16-bit indices.

#include <cstdint>
#include <vector>

#include "core/math.h"
#include "gfx/device.h"
#include "gfx/ref.h"
#include "layers/simple_mesh.h"

namespace layers {

struct ScreenQuadChunk {
  DS_SimpleMesh<DX_V::RhwCT> mesh;
  gfx::Ref<gfx::IndexBuffer> indices;
  std::uint32_t quadCount = 0;
  std::uint32_t triangleCount = 0;
  gfx::Ref<gfx::Texture> texture;
};

struct ScreenQuadBatch {
  static constexpr std::uint32_t kQuadsPerChunk = 16383;

  int quadCount = 0;
  std::vector<ScreenQuadChunk> chunks;
};

// n / 16383 + 1 chunks, chunk k holding min(n - 16383 k, 16383) quads, with
// new buffers on the current device: indices 0, 1, 2, 2, 1, 3 per quad and
// every vertex reset (position 0, rhw 1, colour 0, the default quad's
// texture coordinates per corner). Every chunk keeps the texture the first
// chunk had. A chunk that gets no quads has no buffers.
void ResizeBatch(ScreenQuadBatch& batch, int n);

// While the batch is locked: quad i (0 <= i < the batch's count) with
// vertex 0 = centre - A + B, 1 = centre - A - B, 2 = centre + A + B,
// 3 = centre + A - B, rhw 1; and the one colour on all four vertices.
// Indices outside the batch, or a chunk that could not be locked, are
// skipped.
bool LockBatch(ScreenQuadBatch& batch);
void UnlockBatch(ScreenQuadBatch& batch);
void SetBatchQuad(ScreenQuadBatch& batch, int i, const core::Vec3& centre, const core::Vec3& a, const core::Vec3& b);
void SetBatchQuadColour(ScreenQuadBatch& batch, int i, std::uint32_t colour);
// Texture coordinates of quad i's corners: vertex 0 (left u, bottom v),
// 1 (left u, top v), 2 (right u, bottom v), 3 (right u, top v).
void SetBatchQuadTexCoords(ScreenQuadBatch& batch, int i, float leftU, float rightU, float topV, float bottomV);

void SetBatchTexture(ScreenQuadBatch& batch, gfx::Texture* texture);

// Each chunk with its texture on stage 0; render states are the caller's.
void DrawBatch(ScreenQuadBatch& batch);

}  // namespace layers
