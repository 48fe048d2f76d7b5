#pragma once
// The 2D layer base: every slide has one layer that draws the background
// picture, fitted into the screen with black border bars or stretched over
// it, and serves the slide's objects as their drawing service with one
// shared camera. It also owns the pair of render targets through which
// objects read the picture drawn before them. The specialised layers derive
// from it and override some of its operations.
//
// Everything draws on the scene context's device (core/scene_context.h). A
// layout computes the layer's placement on the unit's screen, keeps it for
// the layer's own drawing and returns it; the slide show publishes the shown
// slide's placement in the unit's screen.

#include <cstdint>
#include <span>

#include "document/file_link.h"
#include "document/item.h"
#include "document/registry.h"
#include "gfx/device.h"
#include "gfx/ref.h"
#include "layers/quads.h"
#include "layers/simple_mesh.h"
#include "params/function_controls.h"

// Base of the things that draw; stores nothing of its own.
class DS_ABRender : public DS_IOF_Item {};

// What a 3D object hands the layer to draw its instances: one mesh (32-byte
// vertices: position, normal, texture coordinates; 16-bit indices) drawn
// once per node with the node's world matrix.
struct MeshInstances {
  gfx::VertexBuffer* vertices = nullptr;
  gfx::IndexBuffer* indices = nullptr;
  gfx::Texture* texture = nullptr;
  gfx::PrimitiveType primitiveType = gfx::PrimitiveType::TriangleList;
  std::uint32_t vertexCount = 0;
  std::uint32_t primitiveCount = 0;
  // Drawn blended, in a second pass with the opposite culling.
  bool secondPass = false;
  std::span<DS_Frame* const> nodes;
};

// The two render targets the slide composes into while objects need the
// picture drawn before them, and the surfaces they stand in for.
struct CaptureTargets {
  gfx::Ref<gfx::Texture> current;
  gfx::Ref<gfx::Texture> targets[2];
  gfx::Ref<gfx::Surface> savedTarget;
  gfx::Ref<gfx::Surface> savedDepth;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int index = 0;
};

class DS_2D_Light : public DS_ABRender {
 public:
  static constexpr std::int32_t kCurrentVersion = 2;
  static constexpr std::uint32_t kBarColour = 0xFF000000u;

  DS_2D_Light();
  DS_2D_Light(const DS_2D_Light&) = delete;
  DS_2D_Light& operator=(const DS_2D_Light&) = delete;
  ~DS_2D_Light() override;

  // The DS_2D_Light level: header, then (version 2 and later) the image
  // link. Version 1 keeps the constructed link.
  void Transfer(FieldIO& io) override;

  // --- drawing services for the slide's objects; each sets the camera's
  // plain world, view and projection first.
  // An editing aid: the outline quad blended over the picture in image
  // pixels. The corner markers would be point sprites of marker pictures
  // that this program does not carry, so only the outline shows; the two
  // flags choose those markers and their pulse.
  virtual void DrawMarkers(const DS_SimpleMesh<DX_V::PC>& outline, std::uint32_t withTextures, bool pulse);
  // The node's triangles in image pixels through every pass of the effect.
  virtual void DrawWithEffect(const DS_SimpleMesh<DX_V::PT>& node, gfx::Effect* effect);
  // Every node of the object once (twice with its second pass), culled
  // according to the node's mirror flag.
  virtual void DrawMeshInstances(const MeshInstances& object);
  // Every node twice, both faces, blended.
  virtual void DrawMeshInstancesBothSides(const MeshInstances& object);
  // A sprite batch in image pixels with the given animation frame, and a
  // second pass with the glow texture when there is one. Additive blending
  // when additive is set and there is no glow.
  virtual void DrawSpriteBatch(const DS_IndexedMesh<DX_V::PCT>& batch, gfx::Texture* frame, gfx::Texture* glow,
                               bool additive);

  virtual gfx::Ref<gfx::Texture> BackgroundCopyTexture() { return backgroundCopy; }
  virtual DS_TexturedMesh<DX_V::PT>& ImageQuad() { return imageQuad; }
  virtual int ImageWidth() { return imageWidth; }
  virtual int ImageHeight() { return imageHeight; }

  // --- life cycle
  // The picture quad, the picture, the border bars (once per slide after
  // loading; a Layout(1, 1) follows).
  virtual void CreateDeviceResources();
  // States, the resource manager's reset, the capture targets at the back
  // buffer's size (each time the slide becomes current, and after a reset).
  virtual void RecreateVolatileResources();
  // Capture targets and the background copy go before a device reset.
  virtual void ReleaseVolatileResources();

  // --- the slide's drawing steps
  // The bars (nothing when stretched); subclasses use this slot as their
  // step after the objects.
  virtual void DrawBorders();
  // The picture; a layer without a picture clears to opaque black instead.
  virtual void DrawImage();
  virtual void Move(float time) {}
  // Places the picture in a width x height area (the back buffer, or 1 x 1
  // right after loading): bars, camera and screen mapping. Returns the
  // placement (that of the latest layout when the area is empty).
  virtual core::ScreenPlacement Layout(int width, int height);
  virtual void SetStretch(bool flag);
  // Hooks whose purpose nothing here needs; they give their defaults.
  virtual int QueryHookA(int a, int b, int c) { return 0; }
  virtual int QueryHookB(int a) { return 0; }
  virtual bool QueryHookC() { return false; }
  virtual bool QueryHookD() { return true; }
  // A screen-space coloured quad blended over everything.
  virtual void DrawFadeQuad(const DS_SimpleMesh<DX_V::RhwC>& node);
  // A screen-space textured quad blended over everything.
  virtual void DrawOverlayQuad(const DS_TexturedMesh<DX_V::RhwCT>& node);
  // Drawing goes into the current capture target, the picture filling it.
  virtual void BeginCapture();
  // Drawing returns to the saved target (cleared when clear is set); the
  // composed capture target is returned.
  virtual gfx::Ref<gfx::Texture> EndCapture(bool clear);
  virtual bool UsesBackgroundCopy() { return false; }
  // The picture again through the link, then Layout with the stored size.
  virtual void ReloadImage();

  // Drawing continues into the other capture target, cleared to opaque
  // black; the target just finished is returned.
  gfx::Ref<gfx::Texture> SwapCaptureTargets();
  void SetBackgroundCopy(gfx::Ref<gfx::Texture> texture) { backgroundCopy = std::move(texture); }
  // Makes the picture (from the image cache) the quad's texture and writes
  // the quad's positions in picture pixels. A null texture leaves the layer
  // without a picture.
  void SetImage(gfx::Ref<gfx::Texture> texture, int width, int height, float aspect);
  // Where the picture lies on the back buffer after the latest Layout.
  const core::QuadSpec& Placement() const { return placement; }
  // The mapping and camera of the latest Layout.
  const core::ScreenPlacement& LaidOut() const { return laidOut; }
  DS_SimpleMesh<DX_V::RhwC>& Bar(int i) { return bars[i]; }

  ClassHeader layerHeader{u"DS_2D_Light", kCurrentVersion};
  // The background picture; by default resource 5 of the shared library.
  DS_ImageFileLink image{ResourceKey::FromLibrary(u"shared_assets.dll", 5)};

  // Picture information, filled when the picture is loaded.
  int imageWidth = 0;
  int imageHeight = 0;
  float imageAspect = 1.0f;  // height / width
  bool stretch = false;
  int layoutWidth = 0;
  int layoutHeight = 0;

 protected:
  // Sets the layer's camera for a width x height area with the picture
  // placed at target (back-buffer pixels), then sets the device's plain
  // world, view and projection.
  void SetCamera(int width, int height, const core::QuadSpec& target, bool stretched);
  // What every layer remakes after a device reset besides its own states:
  // the resource manager's effects hear of the reset, and the capture
  // targets are made anew.
  void ResetMediaAndCaptureTargets();
  // Two render targets at the back buffer's size, the one at the stored
  // index current; none when either cannot be made.
  void CreateCaptureTargets();
  // The camera's plain world, view and projection on the device.
  void ApplyCamera(gfx::Device& device) const;
  // The picture's size for placing it: the picture's own, or the area's
  // when there is no picture.
  float PlacementWidth(int area_width) const;
  float PlacementHeight(int area_height) const;
  // The first texture of the link's image set, as the current resource
  // manager serves it.
  void ReloadPicture();

  DS_TexturedMesh<DX_V::PT> imageQuad;
  gfx::Ref<gfx::Texture> backgroundCopy;
  DS_SimpleMesh<DX_V::RhwC> bars[4];
  CaptureTargets capture;
  core::QuadSpec placement;
  core::ScreenPlacement laidOut;
  params::ControlList controls;
};

// The registry of 2D layers.
ClassRegistry<DS_2D_Light>& LightRegistry();

// The four corners of the picture's quad, or of a part of it, in the order
// of its triangle strip: the part [u0, u1] x [v0, v1] of the picture's
// texture coordinates, placed in picture pixels of a width x height picture
// (the whole picture is [0, 1] x [0, 1]).
void WritePictureQuad(DX_V::PT* v, float width, float height, float u0, float v0, float u1, float v1);
