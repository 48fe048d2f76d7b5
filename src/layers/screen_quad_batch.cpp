/*
 * Draws many textured screen quads by splitting them into chunks, each with its own vertex and
 * index buffer. ResizeBatch builds the chunks and drops all earlier quads, keeping only the
 * texture. Quads are then written between LockBatch and UnlockBatch, where the setters find the
 * chunk from the quad number and silently skip quads they cannot reach. DrawBatch issues one
 * indexed draw per usable chunk.
 */
#include "layers/screen_quad_batch.h"

#include <algorithm>

#include "core/scene_context.h"
#include "layers/quads.h"

namespace layers {

namespace {

// Two triangles over corners 0 to 3; the second starts 2, 1 so that both wind the same way.
constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

bool CreateChunkBuffers(ScreenQuadChunk& chunk, std::uint32_t quads) {
  gfx::Device* device = core::CurrentScene().device;
  chunk.mesh.primitiveType = gfx::PrimitiveType::TriangleList;
  // Zero quads also returns false, the ordinary result for an empty last chunk.
  if (!device || quads == 0 || !chunk.mesh.CreateBuffer(quads * 4)) return false;
  if (core::Failed(device->CreateIndexBuffer(quads * 6 * sizeof(std::uint16_t), gfx::Usage::WriteOnly,
                                             gfx::Format::Index16, gfx::Pool::Managed, &chunk.indices))) {
    chunk.indices = nullptr;
    return false;
  }
  void* data = nullptr;
  if (core::Succeeded(chunk.indices->Lock(0, 0, &data, 0)) && data) {
    auto* index = static_cast<std::uint16_t*>(data);
    for (std::uint32_t q = 0; q < quads; ++q)
      for (std::uint16_t k : kQuadIndices) *index++ = static_cast<std::uint16_t>(q * 4 + k);
    chunk.indices->Unlock();
  }
  const core::QuadSpec corners;
  if (DX_V::RhwCT* v = chunk.mesh.Lock()) {
    for (std::uint32_t i = 0; i < quads * 4; ++i) {
      const core::QuadVertex& c = corners.vertex[i % 4];
      // All four corners coincide, so a quad covers no pixels until SetBatchQuad places it; its
      // texture coordinates are already usable.
      v[i] = {0.0f, 0.0f, 0.0f, 1.0f, 0u, c.u, c.v};
    }
    chunk.mesh.Unlock();
  }
  return true;
}

// The chunk and vertex of quad i, or null when i is outside the batch or its
// chunk is not locked.
DX_V::RhwCT* QuadVertices(ScreenQuadBatch& batch, int i) {
  if (i < 0 || i >= batch.quadCount) return nullptr;
  const auto q = static_cast<std::uint32_t>(i);
  const std::size_t c = q / ScreenQuadBatch::kQuadsPerChunk;
  if (c >= batch.chunks.size()) return nullptr;
  ScreenQuadChunk& chunk = batch.chunks[c];
  // With K quads per chunk, quad K + 3 is number 3 of chunk 1 and starts at vertex 12.
  const std::uint32_t at = q % ScreenQuadBatch::kQuadsPerChunk;
  if (!chunk.mesh.locked || at >= chunk.quadCount) return nullptr;
  return chunk.mesh.locked + at * 4;
}

}  // namespace

void ResizeBatch(ScreenQuadBatch& batch, int n) {
  if (n < 0) n = 0;
  // Taken before clear() destroys the chunk that holds it.
  gfx::Ref<gfx::Texture> texture = batch.chunks.empty() ? nullptr : batch.chunks.front().texture;
  const auto count = static_cast<std::uint32_t>(n);
  // The extra chunk takes the remainder: 2K quads give chunks of K, K and 0. Even an empty batch
  // therefore has one chunk to carry the texture.
  const std::uint32_t chunk_count = count / ScreenQuadBatch::kQuadsPerChunk + 1;
  batch.chunks.clear();
  batch.chunks.resize(chunk_count);
  for (std::uint32_t k = 0; k < chunk_count; ++k) {
    ScreenQuadChunk& chunk = batch.chunks[k];
    const std::uint32_t quads = std::min(count - ScreenQuadBatch::kQuadsPerChunk * k, ScreenQuadBatch::kQuadsPerChunk);
    chunk.texture = texture;
    // A failed chunk keeps quadCount 0, so locking, writing and drawing pass over it while the
    // others still work.
    if (!CreateChunkBuffers(chunk, quads)) continue;
    chunk.quadCount = quads;
    chunk.triangleCount = quads * 2;
    chunk.mesh.primitiveCount = chunk.triangleCount;
  }
  batch.quadCount = n;
}

bool LockBatch(ScreenQuadBatch& batch) {
  bool all = true;
  // Goes on after a failure, so other chunks may be locked even when the result is false, and
  // UnlockBatch is still needed.
  for (ScreenQuadChunk& chunk : batch.chunks)
    if (chunk.quadCount > 0 && !chunk.mesh.Lock()) all = false;
  return all;
}

void UnlockBatch(ScreenQuadBatch& batch) {
  for (ScreenQuadChunk& chunk : batch.chunks) chunk.mesh.Unlock();
}

void SetBatchQuad(ScreenQuadBatch& batch, int i, const core::Vec3& centre, const core::Vec3& a, const core::Vec3& b) {
  DX_V::RhwCT* v = QuadVertices(batch, i);
  if (!v) return;
  // Here a and b are half extents: centre (100, 50), a (10, 0) and b (0, 5) give (90, 55), (90,
  // 45), (110, 55), (110, 45).
  const core::Vec3 corners[4] = {(centre - a) + b, (centre - a) - b, (centre + a) + b, (centre + a) - b};
  for (int k = 0; k < 4; ++k) {
    v[k].x = corners[k].x, v[k].y = corners[k].y, v[k].z = corners[k].z;
    v[k].rhw = 1.0f;
  }
}

void SetBatchQuadColour(ScreenQuadBatch& batch, int i, std::uint32_t colour) {
  DX_V::RhwCT* v = QuadVertices(batch, i);
  if (!v) return;
  for (int k = 0; k < 4; ++k) v[k].color = colour;
}

void SetBatchQuadTexCoords(ScreenQuadBatch& batch, int i, float leftU, float rightU, float topV, float bottomV) {
  DX_V::RhwCT* v = QuadVertices(batch, i);
  if (!v) return;
  // Same corner order as SetBatchQuad, so a points towards rightU and b towards bottomV.
  const float uv[4][2] = {{leftU, bottomV}, {leftU, topV}, {rightU, bottomV}, {rightU, topV}};
  for (int k = 0; k < 4; ++k) v[k].u = uv[k][0], v[k].v = uv[k][1];
}

void SetBatchTexture(ScreenQuadBatch& batch, gfx::Texture* texture) {
  for (ScreenQuadChunk& chunk : batch.chunks) chunk.texture = gfx::Ref<gfx::Texture>(texture);
}

void DrawBatch(ScreenQuadBatch& batch) {
  gfx::Device* device = core::CurrentScene().device;
  if (!device) return;
  for (ScreenQuadChunk& chunk : batch.chunks) {
    if (chunk.quadCount == 0 || !chunk.indices) continue;
    device->SetTexture(0, chunk.texture.Get());
    device->SetIndices(chunk.indices.Get());
    // No vertex shader: the vertices are already in screen space. Blending and other render states
    // stay as the caller set them.
    device->SetVertexShader(nullptr);
    device->SetFVF(DX_V::RhwCT::kFvf);
    device->SetStreamSource(0, chunk.mesh.vertexBuffer.Get(), 0, sizeof(DX_V::RhwCT));
    device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, 0, chunk.quadCount * 4, 0,
                                 chunk.triangleCount);
  }
}

}  // namespace layers
