#pragma once
// The runtime object of every sprite family: one vertex buffer and one index
// buffer holding a quad per sprite, the sprites themselves, and the frames of
// the sprite picture. Each frame the constructor moves every sprite, then the
// quads are written in one lock of the vertex buffer; the layer draws the
// whole swarm in one call (two with a glow picture).
//
// The mesh chain, from the node up:
//   DS_Frame -> DS_SimpleMesh<PCT> -> DS_IndexedMesh<PCT>
//            -> DS_SpriteArrayT<PCT> -> AnimatedTexture<...>

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/ref.h"
#include "layers/simple_mesh.h"
#include "objects/runtime_object.h"
#include "params/function_controls.h"
#include "sprites/sprite_prop.h"

// Buffers for n quads: 4n vertices drawn as a triangle list through the
// indices b, b+1, b+2, b+2, b+1, b+3 of each quad (b = 4k).
template <typename V>
class DS_SpriteArrayT : public DS_IndexedMesh<V> {
 public:
  // 16-bit indices reach 65,536 vertices: 16,384 quads.
  static constexpr std::uint32_t kMaxQuads = 16384;

  std::uint32_t QuadCapacity() const { return this->vertexCount / 4; }

  // Replaces both buffers with ones for n quads (at most kMaxQuads) on the
  // current device and writes the indices. n = 0, or a device that refuses,
  // leaves no buffers.
  void CreateQuadBuffers(std::uint32_t n) {
    this->indexBuffer = nullptr;
    this->triangleCount = 0;
    this->primitiveType = gfx::PrimitiveType::TriangleList;
    this->startVertex = 0;
    this->primitiveCount = 0;
    if (n > kMaxQuads || !this->CreateBuffer(4 * n)) {
      this->CreateBuffer(0);
      return;
    }
    gfx::Device* device = core::CurrentScene().device;
    if (core::Failed(device->CreateIndexBuffer(6 * n * sizeof(std::uint16_t), gfx::Usage::WriteOnly,
                                               gfx::Format::Index16, gfx::Pool::Managed, &this->indexBuffer))) {
      this->indexBuffer = nullptr;
      this->CreateBuffer(0);
      return;
    }
    void* data = nullptr;
    if (core::Failed(this->indexBuffer->Lock(0, 0, &data, 0)) || !data) {
      this->indexBuffer = nullptr;
      this->CreateBuffer(0);
      return;
    }
    this->lockedIndices = static_cast<std::uint16_t*>(data);
    for (std::uint32_t k = 0; k < n; ++k) {
      const auto b = static_cast<std::uint16_t>(4 * k);
      std::uint16_t* quad = this->lockedIndices + 6 * k;
      quad[0] = b, quad[1] = b + 1, quad[2] = b + 2;
      quad[3] = b + 2, quad[4] = b + 1, quad[5] = b + 3;
    }
    this->indexBuffer->Unlock();
    this->lockedIndices = nullptr;
    this->triangleCount = 2 * n;
    this->primitiveCount = 2 * n;
  }
};

// The frames of a picture: one texture per frame, and for an animated
// picture the time each frame shows.
template <typename Base>
class AnimatedTexture : public Base {
 public:
  std::vector<gfx::Ref<gfx::Texture>> frames;
  // One per frame of an animated picture; empty for a still one.
  std::vector<float> frameDurations;
  std::uint32_t currentFrame = 0;
  float lastFrameTime = 0;
  // The picture as the image cache describes it.
  std::uint32_t pictureWidth = 0;
  std::uint32_t pictureHeight = 0;
  float pictureAspect = 0;

  // The texture of the current frame; null when the picture has none.
  gfx::Texture* CurrentTexture() const {
    return currentFrame < frames.size() ? frames[currentFrame].Get() : nullptr;
  }

  // Moves to the next frame once the current one has shown for its
  // duration of clock time. True when it moved.
  bool AdvanceFrame(float clock) {
    if (frameDurations.empty()) return false;
    if (currentFrame >= frameDurations.size()) currentFrame = 0;
    if (!(clock - lastFrameTime > frameDurations[currentFrame])) return false;
    lastFrameTime = clock;
    currentFrame = static_cast<std::uint32_t>((currentFrame + 1) % frameDurations.size());
    return true;
  }
};

class DS_SpriteArrayObj : public DS_ABObj, public AnimatedTexture<DS_SpriteArrayT<DX_V::PCT>> {
 public:
  // Takes the constructor copy, loads its pictures through the current
  // resource manager and builds the buffers and the first sprites for its
  // count on the current device.
  explicit DS_SpriteArrayObj(std::unique_ptr<DS_BaseSpriteProp> clone);
  ~DS_SpriteArrayObj() override;

  // The whole swarm in one draw call (two with a glow picture).
  void Render(DS_2D_Light& layer) override;
  // The view rectangle as a translucent black marker quad.
  void DrawBounds(DS_2D_Light& layer, bool flag) override;
  // Steps the clock, moves every sprite, advances the picture's frames and
  // writes the quads of the first count sprites.
  void Move(float time) override;
  void OnViewChanged() override;
  bool HitTest(const ::Point& point) override;

  // The constructor copy (owned through DS_ABObj::constructor).
  DS_BaseSpriteProp* owner = nullptr;
  std::vector<SpriteInstance> instances;
  gfx::Ref<gfx::Texture> glowTexture;
  std::uint32_t sheetFrame = 0;
  float sheetFrameTime = 0;
  std::uint32_t boundsMarker = 0;

  // The colour of the bounds marker: black at alpha 0x88.
  static constexpr std::uint32_t kBoundsColour = 0x88000000u;

  // The number of sprites drawn: count, at most as many as the buffers
  // can index.
  std::uint32_t DrawnCount() const;
  bool Additive() const { return owner->additive.value != 0; }

 private:
  // The picture's frames (a frame sequence when imageKind is 1, else a
  // single image) and the glow picture, from the current resource manager.
  void LoadPictures();
  void OnCountChanged(std::uint32_t n);
  // Writes the quads of the first count sprites in one lock; the sprite
  // sheet moves on to its next frame first when advanceSheet is set and its
  // frame time is up.
  void WriteQuads(bool advanceSheet);

  params::ControlList countControls_;
};

// The runtime object of a sprite family: a sprite array owning a copy of the
// constructor; null for a class the registry cannot copy.
std::unique_ptr<DS_ABObj> CreateSpriteArray(const DS_BaseSpriteProp& family);
