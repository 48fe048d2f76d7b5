#include "sprites/sprite_array.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/random.h"
#include "document/resource_manager.h"
#include "layers/layer_2d.h"
#include "layers/quad_mesh.h"

DS_SpriteArrayObj::DS_SpriteArrayObj(std::unique_ptr<DS_BaseSpriteProp> clone)
    : DS_ABObj(std::move(clone)) {
  owner = static_cast<DS_BaseSpriteProp*>(constructor.get());
  LoadPictures();
  // Binding delivers the count at once: the buffers and the first sprites
  // are made here.
  params::BindFunction(countControls_, owner->count, this, &DS_SpriteArrayObj::OnCountChanged);
}

DS_SpriteArrayObj::~DS_SpriteArrayObj() = default;

void DS_SpriteArrayObj::LoadPictures() {
  DS_DocResManager* manager = core::CurrentScene().resources;
  if (!manager) return;
  const ImageSet& set = owner->imageKind == 1 ? manager->LoadImageSetFromLibrary(owner->image)
                                              : manager->GetImageSet(owner->image);
  frames.clear();
  frames.reserve(set.textures.size());
  for (const TextureRef& frame : set.textures) frames.push_back(frame.texture);
  frameDurations = set.frame_durations;
  pictureWidth = set.width;
  pictureHeight = set.height;
  pictureAspect = set.aspect;
  // The sprites take their shape from the picture; without one (no set, or
  // a size the cache could not tell) they are square.
  owner->pictureAspect = std::isfinite(set.aspect) && set.aspect > 0 ? set.aspect : 1.0f;
  if (!owner->glowImage.key.name.empty()) {
    const ImageSet& glow = manager->GetImageSet(owner->glowImage);
    if (!glow.textures.empty()) glowTexture = glow.textures.front().texture;
  }
}

std::uint32_t DS_SpriteArrayObj::DrawnCount() const { return std::min(owner->count.value, kMaxQuads); }

void DS_SpriteArrayObj::OnCountChanged(std::uint32_t) {
  const std::uint32_t n = DrawnCount();
  // No sprites: no buffers, so nothing is drawn (the sprites stay for a
  // later raise).
  CreateQuadBuffers(n);
  if (n == 0) return;
  // New sprites join after the ones already there; a lower count keeps the
  // list and draws only its first n.
  if (instances.size() < n) instances.reserve(n);
  while (instances.size() < n) {
    SpriteInstance& sprite = instances.emplace_back();
    owner->InitSpriteInstance(sprite);
    sprite.timer = 0;
    sprite.alphaFactor = 1;
    sprite.alphaRate = core::RandomEven() ? owner->pulseSpeed : -owner->pulseSpeed;
    owner->UpdateVertexColor(sprite);
    owner->SpawnSprite(sprite);
  }
  // The new buffer shows the sprites where they are now, so that a swarm
  // whose geometry is frozen until its picture's next frame (or for good,
  // with a still picture) never draws an unwritten buffer.
  WriteQuads(false);
}

void DS_SpriteArrayObj::Move(float time) {
  // Until the buffers match the count (a device that refused them), nothing
  // moves.
  if (QuadCapacity() != DrawnCount()) return;
  owner->StepClock(time);
  for (SpriteInstance& sprite : instances) owner->UpdateSprite(sprite);
  const bool advanced = AdvanceFrame(owner->clock);
  if (owner->freezeGeometry.value != 0 && !advanced) return;
  WriteQuads(true);
}

void DS_SpriteArrayObj::WriteQuads(bool advanceSheet) {
  DX_V::PCT* vertex = Lock();
  if (!vertex) return;
  const float clock = owner->clock;
  float u0 = 0, u1 = 1, vA = 0, vB = 1;
  if (owner->sheetAnimation) {
    if (advanceSheet) {
      if (1 / owner->frameRate < clock - sheetFrameTime) {
        sheetFrame = owner->NextFrame(sheetFrame);
        sheetFrameTime = clock;
      } else if (sheetFrameTime > clock) {
        sheetFrameTime = clock;
      }
    }
    // A sheet that claims no frames is drawn as one frame.
    const float sheetFrames = static_cast<float>(std::max<std::uint32_t>(owner->frameCount, 1));
    u0 = static_cast<float>(sheetFrame) / sheetFrames;
    u1 = static_cast<float>(sheetFrame + 1) / sheetFrames;
  }
  if (owner->flipHorizontal.value != 0) std::swap(u0, u1);
  if (owner->flipVertical.value != 0) std::swap(vA, vB);

  const std::size_t n = std::min<std::size_t>(DrawnCount(), instances.size());
  for (std::size_t k = 0; k < n; ++k, vertex += 4) {
    const SpriteInstance& s = instances[k];
    const core::Vec3 width = s.axisX * (2 * s.halfWidth);
    const core::Vec3 height = s.axisY * (2 * s.halfHeight);
    const core::Vec3 corner = s.position - s.axisX * s.halfWidth - s.axisY * s.halfHeight;
    const core::Vec3 p[4] = {corner + height, corner, corner + width + height, corner + width};
    const float u[4] = {u0, u0, u1, u1};
    const float v[4] = {vB, vA, vB, vA};
    for (int i = 0; i < 4; ++i) vertex[i] = {p[i].x, p[i].y, p[i].z, s.vertexColor, u[i], v[i]};
  }
  Unlock();
}

void DS_SpriteArrayObj::Render(DS_2D_Light& layer) {
  layer.DrawSpriteBatch(*this, CurrentTexture(), glowTexture.Get(), Additive());
}

void DS_SpriteArrayObj::DrawBounds(DS_2D_Light& layer, bool flag) {
  DS_SimpleMesh<DX_V::PC> bounds;
  layers::FillOutlineQuad(bounds, kBoundsColour, owner->GetViewQuad());
  layer.DrawMarkers(bounds, boundsMarker, flag);
}

void DS_SpriteArrayObj::OnViewChanged() { owner->ApplyViewToRect(); }

bool DS_SpriteArrayObj::HitTest(const ::Point& point) {
  return owner->HitTest(static_cast<float>(point.x), static_cast<float>(point.y));
}

std::unique_ptr<DS_ABObj> CreateSpriteArray(const DS_BaseSpriteProp& family) {
  // Only a registered family can be copied.
  std::unique_ptr<DS_BaseSpriteProp> clone = family.Clone();
  if (!clone) return nullptr;
  return std::make_unique<DS_SpriteArrayObj>(std::move(clone));
}
