/*
 * Draws a slide: its picture, the bars beside it, and the meshes, sprites and quads on top.
 * ReloadPicture fetches the picture, Layout turns its size and the given area into placement, bars
 * and camera, and the drawing methods read the camera from laidOut. Its imageWorld carries picture
 * pixels into the area, so objects placed in picture pixels stay attached to the picture.
 * RecreateVolatileResources sets the device states that drawing starts from, and several methods
 * change some of these and put them back. BeginCapture and EndCapture form a pair that sends the
 * drawing into one of two textures.
 */
#include "layers/layer_2d.h"

#include "core/scene_context.h"
#include "document/resource_manager.h"
#include "layers/quad_mesh.h"

namespace {
const bool registered = LightRegistry().Register<DS_2D_Light>(u"DS_2D_Light");

using gfx::RenderState;
using gfx::TextureStageState;
namespace TextureArg = gfx::TextureArg;

constexpr std::uint32_t Value(auto e) { return static_cast<std::uint32_t>(e); }

// Selects the source of stage 0's colour and alpha: Diffuse for vertex colours, Texture for
// pictures. Callers that choose Diffuse set Texture again after drawing, because the other methods
// count on it.
void SetStage0Args(gfx::Device& device, std::uint32_t arg) {
  device.SetTextureStageState(0, TextureStageState::ColorArg1, arg);
  device.SetTextureStageState(0, TextureStageState::AlphaArg1, arg);
}
}  // namespace

// A local static is built on first use, so a registration that runs during static initialisation
// finds the registry ready, whatever the order of the source files.
ClassRegistry<DS_2D_Light>& LightRegistry() {
  static ClassRegistry<DS_2D_Light> registry("LightRegistry");
  return registry;
}

DS_2D_Light::DS_2D_Light() {
  // A changed picture link reloads the picture at its next change.
  params::BindFunction(controls, image, this, &DS_2D_Light::ReloadImage);
}

DS_2D_Light::~DS_2D_Light() = default;

void DS_2D_Light::Transfer(FieldIO& io) {
  Header(io, layerHeader);
  // The header is read first because it supplies the version. Data of version 1 has no picture
  // link, and image then keeps its value.
  if (layerHeader.version > 1) image.Transfer(io, "image");
}

// --- life cycle -------------------------------------------------------------

void DS_2D_Light::CreateDeviceResources() {
  layers::CreateQuadBuffer(imageQuad);
  if (DX_V::PT* v = imageQuad.Lock()) {
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    // All four corners lie at the origin until SetImage writes the real size.
    for (int i = 0; i < 4; ++i) v[i] = {0, 0, 0, uv[i][0], uv[i][1]};
    imageQuad.Unlock();
  }
  ReloadPicture();
  // Provisional sizes; Layout fills the bars again from the margins.
  for (auto& bar : bars) layers::FillColourQuad(bar, kBarColour, layers::FullScreenSpec());
}

void DS_2D_Light::ReloadPicture() {
  // A link that does not resolve, or an image that could not be made, gives
  // an image set without textures: the layer then has no picture.
  DS_DocResManager* manager = core::CurrentScene().resources;
  const ImageSet* set = manager ? &manager->GetImageSet(image) : nullptr;
  if (!set || set->textures.empty()) {
    SetImage(nullptr, 0, 0, 1.0f);
    return;
  }
  const TextureRef& first = set->textures.front();
  SetImage(first.texture, static_cast<int>(first.width), static_cast<int>(first.height), first.aspect);
}

// Takes the picture completely or not at all: without a texture, or with a side of 0 or less,
// texture, size and aspect are all reset. A positive imageWidth therefore means that there is a
// texture. Placement and camera still belong to the old size afterwards, so Layout has to follow,
// as in ReloadImage.
void DS_2D_Light::SetImage(gfx::Ref<gfx::Texture> texture, int width, int height, float aspect) {
  if (!texture || width <= 0 || height <= 0) {
    texture = nullptr;
    width = height = 0;
    aspect = 1.0f;
  }
  imageQuad.texture = std::move(texture);
  imageWidth = width;
  imageHeight = height;
  imageAspect = aspect;
  if (DX_V::PT* v = imageQuad.Lock()) {
    WritePictureQuad(v, static_cast<float>(width), static_cast<float>(height), 0, 0, 1, 1);
    imageQuad.Unlock();
  }
}

// Writes the corners in strip order: bottom left, top left, bottom right, top right. Positions are
// the texture coordinates times the picture size, so a part of the picture lands where it belongs
// in the whole. With 800 x 600, u from 0.5 to 1 covers x from 400 to 800, and the full range gives
// (0, 600), (0, 0), (800, 600), (800, 0).
void WritePictureQuad(DX_V::PT* v, float width, float height, float u0, float v0, float u1, float v1) {
  const float uv[4][2] = {{u0, v1}, {u0, v0}, {u1, v1}, {u1, v0}};
  for (int i = 0; i < 4; ++i) v[i] = {uv[i][0] * width, uv[i][1] * height, 0, uv[i][0], uv[i][1]};
}

void DS_2D_Light::ReloadImage() {
  ReloadPicture();
  // The new picture may have other proportions, so the last area is laid out again.
  Layout(layoutWidth, layoutHeight);
}

// A Direct3D 9 reset puts the device states back to their defaults, so the base states have to be
// set again after each one. Drawing here is in painter's order, without depth test or lighting.
void DS_2D_Light::RecreateVolatileResources() {
  gfx::Device* device = core::CurrentScene().device;
  if (!device) return;
  device->SetRenderState(RenderState::ZEnable, gfx::kFalse);
  device->SetRenderState(RenderState::ZWriteEnable, gfx::kFalse);
  device->SetRenderState(RenderState::Lighting, gfx::kFalse);
  device->SetSamplerState(0, gfx::SamplerState::MinFilter, Value(gfx::TextureFilter::Linear));
  device->SetSamplerState(0, gfx::SamplerState::MagFilter, Value(gfx::TextureFilter::Linear));
  // Coordinates beyond the edge are reflected: 1.2 reads the texel at 0.8.
  device->SetSamplerState(0, gfx::SamplerState::AddressU, Value(gfx::TextureAddress::Mirror));
  device->SetSamplerState(0, gfx::SamplerState::AddressV, Value(gfx::TextureAddress::Mirror));
  device->SetTextureStageState(1, TextureStageState::TexCoordIndex, 1);
  device->SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Current);
  device->SetTextureStageState(1, TextureStageState::ColorArg1, TextureArg::Texture);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
  device->SetTextureStageState(0, TextureStageState::ColorOp, Value(gfx::TextureOp::Modulate));
  // Of the two operations set, the later one holds: stage 0 passes the texture's colour through
  // unchanged.
  device->SetTextureStageState(0, TextureStageState::ColorOp, Value(gfx::TextureOp::SelectArg1));
  // A disabled stage ends the chain, so only stage 0 contributes to the result.
  device->SetTextureStageState(1, TextureStageState::ColorOp, Value(gfx::TextureOp::Disable));
  device->SetRenderState(RenderState::SrcBlend, Value(gfx::Blend::SrcAlpha));
  device->SetRenderState(RenderState::DestBlend, Value(gfx::Blend::InvSrcAlpha));
  ResetMediaAndCaptureTargets();
}

void DS_2D_Light::ResetMediaAndCaptureTargets() {
  if (DS_DocResManager* manager = core::CurrentScene().resources) manager->OnResetDevice();
  CreateCaptureTargets();
}

// Makes both targets or none. With none, current stays null, which BeginCapture takes to mean that
// no capture is possible. The size is that of the back buffer, so a change of it calls for new
// targets.
void DS_2D_Light::CreateCaptureTargets() {
  gfx::Device* device = core::CurrentScene().device;
  if (!device) return;
  // The capture targets, at the back buffer's size.
  capture.current = nullptr;
  capture.targets[0] = capture.targets[1] = nullptr;
  const core::UnitScreen& screen = core::CurrentScene().Screen();
  capture.width = screen.backBufferWidth;
  capture.height = screen.backBufferHeight;
  if (capture.width == 0 || capture.height == 0) return;
  for (auto& target : capture.targets) {
    // Render targets must be in the default pool, whose contents do not survive a device reset;
    // ReleaseVolatileResources drops them for that reason.
    if (core::Failed(device->CreateTexture(capture.width, capture.height, 1, gfx::Usage::RenderTarget,
                                           gfx::Format::A8R8G8B8, gfx::Pool::Default, &target)) ||
        !target) {
      // A chain of captures swaps between the two: one alone would lose
      // the picture at the first swap.
      capture.targets[0] = capture.targets[1] = nullptr;
      return;
    }
  }
  capture.current = capture.targets[capture.index];
}

// To be called before a device reset, which fails while default-pool resources are still held.
// current is a further reference to one of the two targets, so clearing the array alone would keep
// that texture alive.
void DS_2D_Light::ReleaseVolatileResources() {
  capture.current = nullptr;
  capture.targets[0] = capture.targets[1] = nullptr;
  backgroundCopy = nullptr;
  if (DS_DocResManager* manager = core::CurrentScene().resources) manager->OnLostDevice();
}

// --- placement --------------------------------------------------------------

float DS_2D_Light::PlacementWidth(int area_width) const {
  // Without a picture the area itself stands in, which also keeps the divisions in SetCamera away
  // from zero.
  return static_cast<float>(imageWidth > 0 ? imageWidth : area_width);
}
float DS_2D_Light::PlacementHeight(int area_height) const {
  return static_cast<float>(imageHeight > 0 ? imageHeight : area_height);
}

// The area is remembered even when it is empty, but then the previous result is returned
// unchanged. Otherwise placement comes first, because bars and camera are both derived from it.
core::ScreenPlacement DS_2D_Light::Layout(int width, int height) {
  layoutWidth = width;
  layoutHeight = height;
  if (width <= 0 || height <= 0) return laidOut;
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  const float iw = PlacementWidth(width), ih = PlacementHeight(height);
  // Computed in the stretched case too, because the mapping below reports the fitted rectangle
  // either way.
  const core::QuadSpec fitted = layers::FitSpec(iw, ih, w, h);
  placement = layers::ScaleSpecToBackBuffer(stretch ? core::QuadSpec::Rectangle(0, 0, w, h) : fitted, w, h);

  // Bars as wide as the left margin (or as high as the top one) plus a
  // pixel; the other pair has no size.
  const float left = placement.Left(), top = placement.Top();
  const float right = placement.Right(), bottom = placement.Bottom();
  const int bar_h = static_cast<int>(bottom - top), bar_w = static_cast<int>(right - left);
  // The extra pixel covers the fraction lost in the cast: a margin of 100.5 gives a bar of 101,
  // which reaches just past the picture's edge. A margin of 0.6 is cut to 0 and gives no bar.
  const int l = static_cast<int>(left) > 0 ? static_cast<int>(left) + 1 : static_cast<int>(left);
  const int t = static_cast<int>(top) > 0 ? static_cast<int>(top) + 1 : static_cast<int>(top);
  const auto f = [](int v) { return static_cast<float>(v); };
  // Left, right, top and bottom bar, in this order. The side bars start at y = 0 and are as high
  // as the picture, which fits because side margins go with a top margin of 0; the same holds for
  // the other pair with x.
  layers::FillColourQuad(bars[0], kBarColour, core::QuadSpec::Rectangle(0, 0, f(l), f(bar_h)));
  layers::FillColourQuad(bars[1], kBarColour, core::QuadSpec::Rectangle(right, 0, right + f(l), f(bar_h)));
  layers::FillColourQuad(bars[2], kBarColour, core::QuadSpec::Rectangle(0, 0, f(bar_w), f(t)));
  layers::FillColourQuad(bars[3], kBarColour, core::QuadSpec::Rectangle(0, bottom, f(bar_w), bottom + f(t)));

  SetCamera(width, height, placement, stretch);

  core::ScreenMapping& mapping = laidOut.mapping;
  const core::UnitScreen& screen = core::CurrentScene().Screen();
  // Back buffer pixels per unit of the area: a back buffer 1600 wide and an area 800 wide give 2.
  mapping.scaleX = static_cast<float>(screen.backBufferWidth) / w;
  mapping.scaleY = static_cast<float>(screen.backBufferHeight) / h;
  mapping.imageQuad = layers::ScaleSpecToBackBuffer(fitted, w, h);
  mapping.imageWidth = imageWidth;
  mapping.imageHeight = imageHeight;
  return laidOut;
}

// Lays out again with the last area, so placement, bars and camera change together with the flag.
void DS_2D_Light::SetStretch(bool flag) {
  stretch = flag;
  Layout(layoutWidth, layoutHeight);
}

// Computes the camera that puts the picture into target, given in back buffer pixels, stores it in
// laidOut and applies it if there is a device. It leaves placement alone, so a capture can use
// another target for a while.
void DS_2D_Light::SetCamera(int width, int height, const core::QuadSpec& target, bool stretched) {
  const core::UnitScreen& screen = core::CurrentScene().Screen();
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  const float iw = PlacementWidth(width), ih = PlacementHeight(height);
  const auto bw = static_cast<float>(screen.backBufferWidth), bh = static_cast<float>(screen.backBufferHeight);
  core::LayerCamera& camera = laidOut.camera;
  camera.view = core::LookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0});
  // Bottom is h and top is 0, so y grows downward as in picture coordinates. The deep z range
  // keeps objects that turn out of the picture's plane from being clipped.
  camera.projection = core::OrthoOffCenterLH(0, w, h, 0, -5000, 5000);
  camera.plainWorld = core::Identity();
  // The scale that makes the picture fill the area in the direction it
  // fills the back buffer.
  const float s = target.Top() != 0 ? (bw / iw) * (w / bw) : (bh / ih) * (h / bh);
  // Dividing by bw / w and bh / h takes the target's corner back from back buffer pixels to the
  // area's units. Example: area 800 x 600, back buffer 1600 x 1200, picture 400 x 200, target top
  // 200. Then s = (1600 / 400) * (800 / 1600) = 2 and the shift in y is 200 / 2 = 100.
  camera.imageWorld = core::Scaling(s, s, 1) * core::Translation(target.Left() / (bw / w), target.Top() / (bh / h), 0);
  // A stretched target has top 0, so s is h / ih, and this factor turns the horizontal scale into
  // w / iw. With an area of 800 x 600 and a picture of 400 x 200, s = 3 and the factor 2/3 gives 2
  // across.
  if (stretched) camera.imageWorld(0, 0) *= w * ih / (h * iw);
  if (gfx::Device* device = core::CurrentScene().device) ApplyCamera(*device);
}

// Also resets the world matrix to plainWorld, so a method that needs another one has to set it
// after this call.
void DS_2D_Light::ApplyCamera(gfx::Device& device) const {
  const core::LayerCamera& camera = laidOut.camera;
  device.SetTransform(gfx::TransformState::World, camera.plainWorld);
  device.SetTransform(gfx::TransformState::View, camera.view);
  device.SetTransform(gfx::TransformState::Projection, camera.projection);
}

// --- the slide's drawing steps ----------------------------------------------

void DS_2D_Light::DrawImage() {
  gfx::Device* device = core::CurrentScene().device;
  if (!device) return;
  if (!imageQuad.texture) {
    // No picture: the slide shows black behind its objects.
    device->Clear(gfx::ClearFlags::Target, 0xFF000000u, 1.0f, 0);
    return;
  }
  ApplyCamera(*device);
  // The node's own matrix applies first, in picture pixels; imageWorld then moves the result into
  // the area.
  device->SetTransform(gfx::TransformState::World, imageQuad.world * laidOut.camera.imageWorld);
  device->SetTexture(0, imageQuad.texture.Get());
  imageQuad.Draw(*device);
}

void DS_2D_Light::DrawBorders() {
  gfx::Device* device = core::CurrentScene().device;
  // A stretched picture fills the area and leaves no margins to cover.
  if (stretch || !device) return;
  SetStage0Args(*device, TextureArg::Diffuse);
  for (const auto& bar : bars) bar.Draw(*device);
  SetStage0Args(*device, TextureArg::Texture);
}

// Leaves blending on and stage 0 taking its alpha from the first argument alone; whatever is drawn
// next starts from there.
void DS_2D_Light::DrawFadeQuad(const DS_SimpleMesh<DX_V::RhwC>& node) {
  gfx::Device* device = core::CurrentScene().device;
  if (!device) return;
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kTrue);
  // The darkness is the quad's alpha alone: a sprite batch before it leaves
  // stage 0 modulating, which would square it.
  device->SetTextureStageState(0, TextureStageState::AlphaOp, Value(gfx::TextureOp::SelectArg1));
  SetStage0Args(*device, TextureArg::Diffuse);
  node.Draw(*device);
  SetStage0Args(*device, TextureArg::Texture);
}

void DS_2D_Light::DrawOverlayQuad(const DS_TexturedMesh<DX_V::RhwCT>& node) {
  gfx::Device* device = core::CurrentScene().device;
  if (!device) return;
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kTrue);
  device->SetRenderState(RenderState::SrcBlend, Value(gfx::Blend::SrcAlpha));
  device->SetRenderState(RenderState::DestBlend, Value(gfx::Blend::InvSrcAlpha));
  device->SetRenderState(RenderState::ZEnable, gfx::kFalse);
  // The alpha of the texture is multiplied by the second argument, so the overlay can fade as a
  // whole: 0.5 times 0.5 gives 0.25.
  device->SetTextureStageState(0, TextureStageState::AlphaOp, Value(gfx::TextureOp::Modulate));
  device->SetTexture(0, node.texture.Get());
  node.Draw(*device);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, Value(gfx::TextureOp::SelectArg1));
}

// --- capture ----------------------------------------------------------------

namespace {
// Makes level 0 of the texture render target 0.
void TargetTexture(gfx::Device& device, gfx::Texture* texture) {
  // The reference is local because the device holds its own on the target that is set. If there is
  // no surface, the previous target stays in place.
  gfx::Ref<gfx::Surface> surface;
  if (texture && core::Succeeded(texture->GetSurfaceLevel(0, &surface)) && surface)
    device.SetRenderTarget(0, surface.Get());
}
}  // namespace

// Redirects drawing into the current capture texture until EndCapture. If that is not possible,
// both saved surfaces stay null, by which EndCapture knows that there is no target to restore.
void DS_2D_Light::BeginCapture() {
  gfx::Device* device = core::CurrentScene().device;
  capture.savedTarget = nullptr;
  capture.savedDepth = nullptr;
  if (!device || !capture.current) return;
  device->GetRenderTarget(0, &capture.savedTarget);
  device->GetDepthStencilSurface(&capture.savedDepth);
  TargetTexture(*device, capture.current.Get());
  // A depth buffer has to match the render target in size and multisampling; drawing here uses no
  // depth test, so it is detached instead.
  device->SetDepthStencilSurface(nullptr);
  const auto w = static_cast<float>(layoutWidth), h = static_cast<float>(layoutHeight);
  // The picture fills the whole texture, without margins. placement keeps its value, from which
  // EndCapture restores the normal camera.
  if (layoutWidth > 0 && layoutHeight > 0) SetCamera(layoutWidth, layoutHeight, core::QuadSpec::Rectangle(0, 0, w, h), true);
}

// Hands out the texture just drawn and directs drawing to the other one, since a texture cannot be
// read while it is the render target. The index goes 0, 1, 0, so the returned texture is
// overwritten from the next swap on and must be used up before it. Without targets the result is
// null.
gfx::Ref<gfx::Texture> DS_2D_Light::SwapCaptureTargets() {
  gfx::Device* device = core::CurrentScene().device;
  capture.index = (capture.index + 1) % 2;
  gfx::Ref<gfx::Texture> finished = capture.current;
  capture.current = capture.targets[capture.index];
  if (device && capture.current) {
    TargetTexture(*device, capture.current.Get());
    // Removes what an earlier round left in this texture.
    device->Clear(gfx::ClearFlags::Target, 0xFF000000u, 1.0f, 0);
  }
  return finished;
}

// Puts back camera, target and depth buffer, and returns the texture drawn last, or null without
// targets. The index does not move, so the next BeginCapture draws into this same texture.
gfx::Ref<gfx::Texture> DS_2D_Light::EndCapture(bool clear) {
  gfx::Device* device = core::CurrentScene().device;
  if (layoutWidth > 0 && layoutHeight > 0) SetCamera(layoutWidth, layoutHeight, placement, stretch);
  if (device && capture.savedTarget) {
    device->SetRenderTarget(0, capture.savedTarget.Get());
    device->SetDepthStencilSurface(capture.savedDepth.Get());
    // Comes after the depth buffer is attached again, because clearing the depth needs one.
    if (clear) device->Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
  }
  capture.savedTarget = nullptr;
  capture.savedDepth = nullptr;
  return capture.current;
}

// --- drawing services -------------------------------------------------------

void DS_2D_Light::DrawWithEffect(const DS_SimpleMesh<DX_V::PT>& node, gfx::Effect* effect) {
  gfx::Device* device = core::CurrentScene().device;
  if (!device || !effect || !node.vertexBuffer) return;
  ApplyCamera(*device);
  device->SetTransform(gfx::TransformState::World, node.world * laidOut.camera.imageWorld);
  // Without a vertex shader the fixed pipeline reads the vertices by the FVF, so the FVF and the
  // stride below must describe the same vertex type.
  device->SetVertexShader(nullptr);
  device->SetFVF(DX_V::PT::kFvf);
  device->SetStreamSource(0, node.vertexBuffer.Get(), 0, sizeof(DX_V::PT));
  std::uint32_t passes = 0;
  // After a failed Begin there must be no End. The effect decides the number of passes, and the
  // same quad is drawn once in each.
  if (core::Failed(effect->Begin(&passes, 0))) return;
  for (std::uint32_t pass = 0; pass < passes; ++pass) {
    effect->BeginPass(pass);
    device->DrawPrimitive(node.primitiveType, node.startVertex, node.primitiveCount);
    effect->EndPass();
  }
  effect->End();
}

namespace {
constexpr std::uint32_t kMeshFvf = gfx::Fvf::XYZ | gfx::Fvf::Normal | gfx::Fvf::Tex1;
// Position 12 bytes, normal 12 and one pair of texture coordinates 8 make 32; it must change
// together with kMeshFvf.
constexpr std::uint32_t kMeshStride = 32;

// Set once per object, as its nodes share one mesh; DrawNode then changes only the matrix and the
// culling.
void SetMeshSource(gfx::Device& device, const MeshInstances& object) {
  device.SetTexture(0, object.texture);
  device.SetIndices(object.indices);
  device.SetVertexShader(nullptr);
  device.SetFVF(kMeshFvf);
  device.SetStreamSource(0, object.vertices, 0, kMeshStride);
}

void DrawNode(gfx::Device& device, const MeshInstances& object, const DS_Frame& node, const core::Matrix& image_world,
              gfx::Cull cull) {
  device.SetTransform(gfx::TransformState::World, node.world * image_world);
  device.SetRenderState(RenderState::CullMode, Value(cull));
  device.DrawIndexedPrimitive(object.primitiveType, 0, 0, object.vertexCount, 0, object.primitiveCount);
}
}  // namespace

// Draws the mesh once per node with one side culled. With secondPass it blends, and goes through
// all nodes again with the opposite culling, only after the first pass has drawn every node. Null
// nodes are skipped.
void DS_2D_Light::DrawMeshInstances(const MeshInstances& object) {
  gfx::Device* device = core::CurrentScene().device;
  if (!device || !object.vertices || !object.indices) return;
  ApplyCamera(*device);
  if (object.secondPass) device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kTrue);
  SetMeshSource(*device, object);
  // A mirrored node's triangles face the other way.
  const auto front = [](const DS_Frame& n) { return n.mirror ? gfx::Cull::CounterClockwise : gfx::Cull::Clockwise; };
  const auto back = [](const DS_Frame& n) { return n.mirror ? gfx::Cull::Clockwise : gfx::Cull::CounterClockwise; };
  for (const DS_Frame* node : object.nodes)
    if (node) DrawNode(*device, object, *node, laidOut.camera.imageWorld, front(*node));
  if (object.secondPass)
    for (const DS_Frame* node : object.nodes)
      if (node) DrawNode(*device, object, *node, laidOut.camera.imageWorld, back(*node));
  // Culling is turned off again because quads and outlines are drawn without setting it.
  device->SetRenderState(RenderState::CullMode, Value(gfx::Cull::None));
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kFalse);
}

// Unlike DrawMeshInstances, finishes both sides of a node before the next one, so with blending
// later nodes lie wholly over earlier ones. The two opposite cullings together cover every
// triangle once, so mirror is not consulted.
void DS_2D_Light::DrawMeshInstancesBothSides(const MeshInstances& object) {
  gfx::Device* device = core::CurrentScene().device;
  if (!device || !object.vertices || !object.indices) return;
  ApplyCamera(*device);
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kTrue);
  // Texture colour and alpha alone count; vertex colour does not enter. These two operations stay
  // set afterwards.
  device->SetTextureStageState(0, TextureStageState::ColorOp, Value(gfx::TextureOp::SelectArg1));
  device->SetTextureStageState(0, TextureStageState::AlphaOp, Value(gfx::TextureOp::SelectArg1));
  SetMeshSource(*device, object);
  for (const DS_Frame* node : object.nodes) {
    if (!node) continue;
    DrawNode(*device, object, *node, laidOut.camera.imageWorld, gfx::Cull::CounterClockwise);
    DrawNode(*device, object, *node, laidOut.camera.imageWorld, gfx::Cull::Clockwise);
  }
  device->SetRenderState(RenderState::CullMode, Value(gfx::Cull::None));
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kFalse);
}

void DS_2D_Light::DrawMarkers(const DS_SimpleMesh<DX_V::PC>& outline, std::uint32_t, bool) {
  gfx::Device* device = core::CurrentScene().device;
  if (!device || !outline.vertexBuffer) return;
  ApplyCamera(*device);
  device->SetTransform(gfx::TransformState::World, outline.world * laidOut.camera.imageWorld);
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kTrue);
  // The outline's colour comes from its vertices, so whatever texture is still bound has no
  // influence.
  SetStage0Args(*device, TextureArg::Diffuse);
  outline.Draw(*device);
  SetStage0Args(*device, TextureArg::Texture);
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kFalse);
}

// Draws the batch with the frame texture and, if glow is given, the same triangles a second time
// with that one. Expects SrcBlend to be SrcAlpha, as RecreateVolatileResources sets it.
void DS_2D_Light::DrawSpriteBatch(const DS_IndexedMesh<DX_V::PCT>& batch, gfx::Texture* frame, gfx::Texture* glow,
                                  bool additive) {
  gfx::Device* device = core::CurrentScene().device;
  if (!device || !batch.vertexBuffer || !batch.indexBuffer || batch.triangleCount == 0) return;
  ApplyCamera(*device);
  device->SetTransform(gfx::TransformState::World, batch.world * laidOut.camera.imageWorld);
  device->SetRenderState(RenderState::CullMode, Value(gfx::Cull::None));
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kTrue);
  device->SetTextureStageState(0, TextureStageState::ColorOp, Value(gfx::TextureOp::Modulate));
  device->SetTextureStageState(0, TextureStageState::AlphaOp, Value(gfx::TextureOp::Modulate));
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
  // additive applies to the last pass only: with a glow the frame is blended normally and the glow
  // is added; without one the frame itself is added.
  const bool add = !glow && additive;
  // One keeps the background and adds to it. For a source of 0.5 with alpha 0.5 over 0.4, adding
  // gives 0.25 + 0.4 = 0.65, while InvSrcAlpha gives 0.25 + 0.2 = 0.45.
  device->SetRenderState(RenderState::DestBlend, Value(add ? gfx::Blend::One : gfx::Blend::InvSrcAlpha));
  device->SetTexture(0, frame);
  device->SetIndices(batch.indexBuffer.Get());
  device->SetVertexShader(nullptr);
  device->SetFVF(DX_V::PCT::kFvf);
  device->SetStreamSource(0, batch.vertexBuffer.Get(), 0, sizeof(DX_V::PCT));
  device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, 0, batch.vertexCount, 0, batch.triangleCount);
  if (glow) {
    // The glow keeps its texture's own colour, without the vertex tint; its alpha is still
    // modulated as in the first pass.
    device->SetTextureStageState(0, TextureStageState::ColorOp, Value(gfx::TextureOp::SelectArg1));
    device->SetTexture(0, glow);
    if (additive) device->SetRenderState(RenderState::DestBlend, Value(gfx::Blend::One));
    device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, 0, batch.vertexCount, 0,
                                 batch.triangleCount);
  }
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kFalse);
  // DrawFadeQuad does not set this factor itself; left at One, its black would add nothing and the
  // fade would not darken.
  device->SetRenderState(RenderState::DestBlend, Value(gfx::Blend::InvSrcAlpha));
  device->SetTextureStageState(0, TextureStageState::ColorOp, Value(gfx::TextureOp::Modulate));
}
