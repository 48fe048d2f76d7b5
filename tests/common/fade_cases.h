#pragma once
// The fade over the slide for the drawing tests of both devices: a sprite
// batch to draw before it (one square sprite of side pixels at the area's
// top left, half transparent white vertices, on the current device, as a
// sprite family's runtime array holds it), and the cases that probe it.

#include <cstdint>
#include <cstring>

#include "core/scene_context.h"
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
  Device* device = core::CurrentScene().device;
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

// A fade drawn over opaque white, with or without a sprite batch drawn
// before it: white darkened in proportion to the fade's alpha alone.
struct FadeCase {
  const char* what;
  bool sprites_before;
  float darkness;
  int Level() const { return 255 - static_cast<int>(darkness * 255); }
};
inline constexpr FadeCase kFadeCases[] = {
    {"half way, nothing before", false, 0.5f},
    {"half way after a sprite batch", true, 0.5f},
    {"a quarter after a sprite batch", true, 0.25f},
    {"three quarters after a sprite batch", true, 0.75f},
};

}  // namespace gfx::test
