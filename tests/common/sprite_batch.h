#pragma once
// A sprite batch for the drawing tests of both devices: one square sprite
// of side pixels at the area's top left, half transparent white vertices,
// on the current device, as a sprite family's runtime array holds it.

#include <cstdint>
#include <cstring>

#include "gfx/current_device.h"
#include "layers/simple_mesh.h"

namespace gfx::test {

// False when the device refused a buffer.
inline bool MakeOneSpriteBatch(DS_IndexedMesh<DX_V::PCT>& batch, float side) {
  if (!batch.CreateBuffer(4)) return false;
  DX_V::PCT* v = batch.Lock();
  if (!v) return false;
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) v[i] = {uv[i][0] * side, uv[i][1] * side, 0, 0x80FFFFFFu, uv[i][0], uv[i][1]};
  batch.Unlock();
  Device* device = CurrentDevice();
  if (!device || core::Failed(device->CreateIndexBuffer(12, Usage::WriteOnly, Format::Index16, Pool::Managed,
                                                        &batch.indexBuffer)))
    return false;
  void* data = nullptr;
  if (core::Failed(batch.indexBuffer->Lock(0, 0, &data, 0)) || !data) return false;
  const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(data, indices, sizeof indices);
  batch.indexBuffer->Unlock();
  batch.triangleCount = 2;
  return true;
}

}  // namespace gfx::test
