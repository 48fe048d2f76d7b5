#pragma once
// DS_SimpleMesh: a transform node with a vertex buffer of one vertex format,
// and the vertex formats of the quads and sprite batches.

#include <cstdint>

#include "core/scene_context.h"
#include "gfx/device.h"
#include "gfx/ref.h"
#include "layers/frame.h"

namespace DX_V {

// Position, colour, texture coordinates: sprite batches.
struct PCT {
  static constexpr std::uint32_t kFvf = gfx::Fvf::XYZ | gfx::Fvf::Diffuse | gfx::Fvf::Tex1;
  float x, y, z;
  std::uint32_t color;
  float u, v;
};

// Position and texture coordinates: the picture quad, effect nodes.
struct PT {
  static constexpr std::uint32_t kFvf = gfx::Fvf::XYZ | gfx::Fvf::Tex1;
  float x, y, z;
  float u, v;
};

// Position and colour: outline quads.
struct PC {
  static constexpr std::uint32_t kFvf = gfx::Fvf::XYZ | gfx::Fvf::Diffuse;
  float x, y, z;
  std::uint32_t color;
};

// Screen position (already transformed) and colour: border bars, the fade
// quad.
struct RhwC {
  static constexpr std::uint32_t kFvf = gfx::Fvf::XYZRHW | gfx::Fvf::Diffuse;
  float x, y, z, rhw;
  std::uint32_t color;
};

// Screen position, colour and texture coordinates: overlay quads and
// screen-quad batches.
struct RhwCT {
  static constexpr std::uint32_t kFvf = gfx::Fvf::XYZRHW | gfx::Fvf::Diffuse | gfx::Fvf::Tex1;
  float x, y, z, rhw;
  std::uint32_t color;
  float u, v;
};

static_assert(sizeof(PCT) == 24 && sizeof(PT) == 20 && sizeof(PC) == 16 && sizeof(RhwC) == 20 &&
              sizeof(RhwCT) == 28);

}  // namespace DX_V

template <typename V>
class DS_SimpleMesh : public DS_Frame {
 public:
  using Vertex = V;
  static constexpr std::uint32_t kStride = sizeof(V);

  gfx::Ref<gfx::VertexBuffer> vertexBuffer;
  // The vertices while a fill holds the buffer locked; null otherwise.
  V* locked = nullptr;
  std::uint32_t vertexCount = 0;
  gfx::PrimitiveType primitiveType = gfx::PrimitiveType::TriangleStrip;
  std::uint32_t startVertex = 0;
  std::uint32_t primitiveCount = 0;

  // (Re)creates the buffer for count vertices on the current device,
  // releasing the old one; write-only, managed pool. False (and no buffer)
  // when there is no device or the device refuses.
  bool CreateBuffer(std::uint32_t count) {
    vertexBuffer = nullptr;
    locked = nullptr;
    vertexCount = 0;
    gfx::Device* device = core::CurrentScene().device;
    if (!device || count == 0) return false;
    if (core::Failed(device->CreateVertexBuffer(count * kStride, gfx::Usage::WriteOnly, V::kFvf,
                                                gfx::Pool::Managed, &vertexBuffer))) {
      vertexBuffer = nullptr;
      return false;
    }
    vertexCount = count;
    return true;
  }

  // Locks the whole buffer; null (and nothing locked) when that fails.
  V* Lock() {
    if (!vertexBuffer) return nullptr;
    void* data = nullptr;
    if (core::Failed(vertexBuffer->Lock(0, 0, &data, 0)) || !data) return nullptr;
    locked = static_cast<V*>(data);
    return locked;
  }
  void Unlock() {
    if (locked) vertexBuffer->Unlock();
    locked = nullptr;
  }

  // Sets this mesh's buffer as stream 0 with its vertex format (no vertex
  // shader) and draws its primitives. Nothing without a buffer.
  void Draw(gfx::Device& device) const {
    if (!vertexBuffer || primitiveCount == 0) return;
    device.SetVertexShader(nullptr);
    device.SetFVF(V::kFvf);
    device.SetStreamSource(0, vertexBuffer.Get(), 0, kStride);
    device.DrawPrimitive(primitiveType, startVertex, primitiveCount);
  }
};

// A mesh that draws with a texture of its own.
template <typename V>
class DS_TexturedMesh : public DS_SimpleMesh<V> {
 public:
  gfx::Ref<gfx::Texture> texture;
};

// A mesh drawn through a 16-bit index buffer (sprite batches).
template <typename V>
class DS_IndexedMesh : public DS_SimpleMesh<V> {
 public:
  gfx::Ref<gfx::IndexBuffer> indexBuffer;
  // The indices while they are being written; null otherwise.
  std::uint16_t* lockedIndices = nullptr;
  std::uint32_t triangleCount = 0;
};
