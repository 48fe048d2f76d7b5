/*
 * Draws a picture through simulated rippling water. Settings become factors for the WaterSurface,
 * which holds heights, velocities and GPU buffers; Move advances it and refills its vertices, and
 * DrawWater draws it with a texture. In mode 1 with capture targets, DrawImage puts the picture
 * into the capture, objects follow, and DrawBorders draws the captured slide through the water;
 * otherwise DrawImage draws the water directly. The overrides share one resting device state, set
 * in RecreateVolatileResources: lighting and specular on, depth test and stage 0 colour off. Code
 * that changes part of it for a base call puts that part back.
 */
#include "lights/water_ring_light.h"

#include <numbers>

#include "core/scene_context.h"
#include "document/param_io.h"

namespace {
// The constant exists for its initialiser, which registers the class during static initialisation.
// The string equals the one in ringHeader.
const bool registered = LightRegistry().Register<DS_WaterRingLight>(u"DS_WaterRingLight");
}  // namespace

DS_WaterRingLight::DS_WaterRingLight() = default;

void DS_WaterRingLight::Transfer(FieldIO& io) {
  Header(io, ringHeader);
  // Version 1 data holds just the mode and the base level, so these nine settings keep the values
  // they already have.
  if (ringHeader.version > 1) {
    params::UInt32Direct(io, "waveGain", waveGain);
    params::UInt32Direct(io, "rowDensity", rowDensity);
    params::UInt32Direct(io, "gridDensity", gridDensity);
    params::UInt32Direct(io, "dropStrength", dropStrength);
    params::UInt32Direct(io, "damping", damping);
    params::UInt32Direct(io, "refractionDepth", refractionDepth);
    params::UInt32Set(io, "dropRate", dropRate);
    params::UInt32Set(io, "specularLevel", specularLevel);
    params::UInt32Set(io, "specularPower", specularPower);
  }
  params::ULongDirect(io, "waterMode", waterMode);
  DS_2D_Light::Transfer(io);
}

float DS_WaterRingLight::GainFactor() const { return 1.0f + 0.02f * static_cast<float>(waveGain.value); }

// Multiplies the row count after it has been derived from the columns, so 0 leaves the grid cells
// about square and 50 gives half as many rows again.
float DS_WaterRingLight::RowFactor() const { return 1.0f + 0.01f * static_cast<float>(rowDensity.value); }

// Scales the base of 128 columns, and the rows with them, because ResizeSurface computes rows from
// columns. A setting of 25 gives 160 columns. The surface cuts the columns if the grid would
// exceed its vertex limit.
float DS_WaterRingLight::ColumnFactor() const { return 1.0f + 0.01f * static_cast<float>(gridDensity.value); }

// The default 50 gives 0.45. RandomDrop spreads this over nine cells whose weights add up to 1, so
// the centre cell loses 0.1125 of velocity.
float DS_WaterRingLight::StoneStrength() const {
  return static_cast<float>(dropStrength.value) * 0.01f * 0.7f + 0.1f;
}

float DS_WaterRingLight::DampingFactor() const {
  const std::uint32_t f = damping.value;
  // A setting of 25 gives 0.9 + 25 x 0.0018 = 0.945. Values below 50 must leave here, since the
  // unsigned f - 50 below would wrap around for them.
  if (f < 50) return 0.9f + static_cast<float>(f) * 0.09f * 0.02f;
  return 0.99f + static_cast<float>(f - 50) * 0.009f * 0.02f;
}

// At 0 the rays travel no distance and the texture coordinates show the picture undistorted; the
// default 20 gives 0.2.
float DS_WaterRingLight::RefractionDepth() const { return 0.01f * static_cast<float>(refractionDepth.value); }

gfx::Material DS_WaterRingLight::WaterMaterial() const {
  gfx::Material m;
  // The black diffuse leaves the lit colour to the specular term, which is added after the texture
  // stage; the picture itself keeps its own brightness.
  m.diffuse = {0, 0, 0, 1};
  const float q = specularLevel.derived;
  m.specular = {q, q, q, 0};
  m.power = specularPower.derived;
  return m;
}

void DS_WaterRingLight::SetUpCamera() {
  camera = core::RotationX(-std::numbers::pi_v<float> / 2);
  // The fourth row is the camera's position. Move passes it to the surface as the eye for the
  // refraction, so changing the height alters the distortion, though the orthographic projection
  // keeps the picture's size.
  camera(3, 0) = 0.0f;
  camera(3, 1) = 120.0f;
  camera(3, 2) = 0.0f;
  core::Inverse(camera, &view);
}

void DS_WaterRingLight::ApplySurfaceSettings() {
  surface.gain = GainFactor();
  surface.stoneStrength = StoneStrength();
  surface.damping = DampingFactor();
  surface.depth = RefractionDepth();
}

void DS_WaterRingLight::ResizeWater() {
  // imageAspect is height over width: 0.75 gives a surface 40 wide and 30 high and, with both
  // densities at 0, a grid of 128 x 96. Resizing clears all heights and velocities, so without the
  // stone that follows the water would start flat.
  surface.ResizeSurface(30.0f / imageAspect, 30.0f, RowFactor(), ColumnFactor());
  surface.RandomDrop();
}

namespace {
using gfx::RenderState;
using gfx::TextureStageState;
namespace TextureArg = gfx::TextureArg;

constexpr std::uint32_t Value(auto e) { return static_cast<std::uint32_t>(e); }

void SetStage0ColorOp(gfx::Device& device, gfx::TextureOp op) {
  device.SetTextureStageState(0, TextureStageState::ColorOp, Value(op));
}

// Runs a base drawing service with lighting off: objects are not lit by the
// water's light.
template <typename Draw>
void Unlit(Draw&& draw) {
  gfx::Device* device = core::CurrentScene().device;
  if (device) device->SetRenderState(RenderState::Lighting, gfx::kFalse);
  draw();
  if (device) device->SetRenderState(RenderState::Lighting, gfx::kTrue);
}
}  // namespace

void DS_WaterRingLight::Move(float time) {
  // When time jumps back, as on a restart, the last drop moves back with it; otherwise no stone
  // would fall until the old time was passed again.
  if (time < lastDropTime) lastDropTime = time;
  // A derived rate of 0.5 means a gap of 2 seconds. A rate of 0 makes the gap infinite, so no
  // stone falls. However long the pause, one call drops at most one stone.
  if (1.0f / dropRate.derived < time - lastDropTime) {
    surface.RandomDrop();
    lastDropTime = time;
  }
  surface.StepSurface({camera(3, 0), camera(3, 1), camera(3, 2)});
}

void DS_WaterRingLight::CreateDeviceResources() {
  DS_2D_Light::CreateDeviceResources();
  // The table is a single static object shared by all surfaces, so the pointer is not owned.
  if (!surface.refraction) surface.refraction = BuildRefractionTable();
  SetUpCamera();
  // Must come before ResizeWater, whose first stone already uses the stone strength.
  ApplySurfaceSettings();
  ResizeWater();
}

void DS_WaterRingLight::SetLightAndMaterial(gfx::Device& device) const {
  gfx::Light light;
  light.type = gfx::LightType::Directional;
  light.diffuse = lightColour;
  light.specular = {1, 1, 1, 0};
  light.direction = lightDirection;
  device.SetLight(0, light);
  device.LightEnable(0, true);
  device.SetMaterial(WaterMaterial());
}

void DS_WaterRingLight::RecreateVolatileResources() {
  gfx::Device* device = core::CurrentScene().device;
  if (device) {
    device->SetRenderState(RenderState::SrcBlend, Value(gfx::Blend::SrcAlpha));
    device->SetRenderState(RenderState::DestBlend, Value(gfx::Blend::InvSrcAlpha));
    SetLightAndMaterial(*device);
    device->SetFVF(gfx::Fvf::XYZ);
    device->SetTransform(gfx::TransformState::View, view);
    device->SetTransform(gfx::TransformState::World, world);
    device->SetRenderState(RenderState::Lighting, gfx::kFalse);
    device->SetRenderState(RenderState::SpecularEnable, gfx::kFalse);
    device->SetRenderState(RenderState::ZFunc, Value(gfx::Compare::LessEqual));
    device->SetRenderState(RenderState::CullMode, Value(gfx::Cull::None));
    device->SetRenderState(RenderState::ShadeMode, Value(gfx::Shade::Gouraud));
    // Both stages start off and read coordinate set 0; the drawing methods turn stage 0 on as they
    // need it.
    for (std::uint32_t stage : {0u, 1u}) {
      device->SetTextureStageState(stage, TextureStageState::ColorOp, Value(gfx::TextureOp::Disable));
      device->SetTextureStageState(stage, TextureStageState::ColorArg1, TextureArg::Texture);
      device->SetTextureStageState(stage, TextureStageState::ColorArg2, TextureArg::Current);
      device->SetTextureStageState(stage, TextureStageState::AlphaOp, Value(gfx::TextureOp::Disable));
      device->SetTextureStageState(stage, TextureStageState::AlphaArg1, TextureArg::Texture);
      device->SetTextureStageState(stage, TextureStageState::AlphaArg2, TextureArg::Current);
      device->SetTextureStageState(stage, TextureStageState::TexCoordIndex, 0);
    }
    device->SetRenderState(RenderState::ZEnable, gfx::kFalse);
    device->SetRenderState(RenderState::Lighting, gfx::kTrue);
    device->SetRenderState(RenderState::SpecularEnable, gfx::kTrue);
    device->SetSamplerState(0, gfx::SamplerState::MinFilter, Value(gfx::TextureFilter::Linear));
    device->SetSamplerState(0, gfx::SamplerState::MagFilter, Value(gfx::TextureFilter::Linear));
    // Refracted coordinates beyond the picture fold back into it.
    device->SetSamplerState(0, gfx::SamplerState::AddressU, Value(gfx::TextureAddress::Mirror));
    device->SetSamplerState(0, gfx::SamplerState::AddressV, Value(gfx::TextureAddress::Mirror));
  }
  // This rebuilds the buffers but also restarts the water, so ripples from before the reset are
  // gone.
  ResizeWater();
  Layout(waterLayoutWidth, waterLayoutHeight);
  ResetMediaAndCaptureTargets();
}

void DS_WaterRingLight::ReleaseVolatileResources() {
  DS_2D_Light::ReleaseVolatileResources();
  // Just the GPU buffers go. Until they are rebuilt, Move still advances the simulation but writes
  // no vertices.
  surface.ReleaseBuffers();
}

core::ScreenPlacement DS_WaterRingLight::Layout(int width, int height) {
  waterLayoutWidth = width;
  waterLayoutHeight = height;
  // The size is stored even when it is zero, but the projection then stays as it was.
  if (width == 0 || height == 0) return LaidOut();
  const core::ScreenPlacement laid_out = DS_2D_Light::Layout(width, height);

  // The surface is 30 units high and 30 / aspect wide; show it as the
  // picture is shown, with room for the bars unless stretched.
  const float a = imageAspect;
  float c = (30.0f / a) * 0.5f, d = 15.0f;
  if (!waterStretch) {
    const float e = static_cast<float>(width) / static_cast<float>(height);
    // With a = 0.75, a 16:9 screen gives 1.33, so the half width grows from 20 to 26.7 and bars
    // appear at the sides. A square screen gives 0.75, so the half height grows from 15 to 20,
    // with bars above and below.
    if (a * e > 1.0f) {
      c = e * 15.0f;
    } else {
      d = c / e;
    }
  }
  projection = core::OrthoOffCenterRH(-c, c, -d, d, -1.0f, 2000.0f);
  if (gfx::Device* device = core::CurrentScene().device) device->SetTransform(gfx::TransformState::Projection, projection);
  return laid_out;
}

void DS_WaterRingLight::StretchWater(bool flag) {
  waterStretch = stretch = flag;
  Layout(waterLayoutWidth, waterLayoutHeight);
}

void DS_WaterRingLight::SetStretch(bool flag) { StretchWater(flag); }

void DS_WaterRingLight::DrawWater(gfx::Texture* texture) {
  gfx::Device* device = core::CurrentScene().device;
  if (!device) return;
  // Takes the texture alone and ignores the vertex colour. Stage 0 stays in this state afterwards.
  device->SetTextureStageState(0, TextureStageState::ColorOp, Value(gfx::TextureOp::SelectArg1));
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Current);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, Value(gfx::TextureOp::SelectArg1));
  device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
  device->SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Current);
  device->SetTransform(gfx::TransformState::World, world);
  device->SetTransform(gfx::TransformState::View, view);
  device->SetTransform(gfx::TransformState::Projection, projection);
  device->SetTexture(0, texture);
  surface.DrawSurface();
  ApplyCamera(*device);
}

bool DS_WaterRingLight::WaterOverCapture() const { return waterMode.value == 1 && capture.current; }

void DS_WaterRingLight::DrawImage() {
  if (WaterOverCapture()) {
    // The picture goes into the capture in its own colours. The stages and
    // the light are the water's, which on the first frame would draw it
    // black (stage 0 off, lighting on).
    if (gfx::Device* device = core::CurrentScene().device) SetStage0ColorOp(*device, gfx::TextureOp::SelectArg1);
    Unlit([&] { DS_2D_Light::DrawImage(); });
  } else {
    DrawWater(imageQuad.texture.Get());
  }
}

void DS_WaterRingLight::DrawBorders() {
  if (WaterOverCapture()) {
    // The temporary reference lives until the whole call ends, so the raw texture pointer stays
    // valid while the water is drawn.
    DrawWater(EndCapture(true).Get());
    return;
  }
  gfx::Device* device = core::CurrentScene().device;
  if (device) SetStage0ColorOp(*device, gfx::TextureOp::SelectArg1);
  DS_2D_Light::DrawBorders();
  if (device) SetStage0ColorOp(*device, gfx::TextureOp::Disable);
}

void DS_WaterRingLight::BeginCapture() {
  // The base call comes first because the test below looks at the capture target it may set. The
  // captureStretched_ test keeps a second begin from saving the forced value as the user's
  // setting.
  DS_2D_Light::BeginCapture();
  // A capture made for a brush is filled by the water; without capture
  // targets drawing stays on the screen, where the water keeps its place.
  if (waterMode.value != 1 && capture.current && !captureStretched_) {
    stretchBeforeCapture_ = waterStretch;
    captureStretched_ = true;
    StretchWater(true);
  }
}

gfx::Ref<gfx::Texture> DS_WaterRingLight::EndCapture(bool clear) {
  if (captureStretched_) {
    captureStretched_ = false;
    StretchWater(stretchBeforeCapture_);
  }
  return DS_2D_Light::EndCapture(clear);
}

void DS_WaterRingLight::DrawMarkers(const DS_SimpleMesh<DX_V::PC>& outline, std::uint32_t withTextures, bool pulse) {
  // The qualified name calls the base version; an unqualified call would come back to this
  // override without end.
  Unlit([&] { DS_2D_Light::DrawMarkers(outline, withTextures, pulse); });
}

void DS_WaterRingLight::DrawMeshInstances(const MeshInstances& object) {
  Unlit([&] { DS_2D_Light::DrawMeshInstances(object); });
}

void DS_WaterRingLight::DrawMeshInstancesBothSides(const MeshInstances& object) {
  Unlit([&] { DS_2D_Light::DrawMeshInstancesBothSides(object); });
}

void DS_WaterRingLight::DrawSpriteBatch(const DS_IndexedMesh<DX_V::PCT>& batch, gfx::Texture* frame,
                                        gfx::Texture* glow, bool additive) {
  Unlit([&] { DS_2D_Light::DrawSpriteBatch(batch, frame, glow, additive); });
}

void DS_WaterRingLight::DrawFadeQuad(const DS_SimpleMesh<DX_V::RhwC>& node) {
  DS_2D_Light::DrawFadeQuad(node);
  // DrawWater sets no blend state of its own, so blending left on here would mix the next water
  // with what lies behind it.
  if (gfx::Device* device = core::CurrentScene().device) device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kFalse);
}

void DS_WaterRingLight::DrawOverlayQuad(const DS_TexturedMesh<DX_V::RhwCT>& node) {
  gfx::Device* device = core::CurrentScene().device;
  if (device) SetStage0ColorOp(*device, gfx::TextureOp::SelectArg1);
  DS_2D_Light::DrawOverlayQuad(node);
  if (device) {
    device->SetRenderState(RenderState::ZEnable, gfx::kFalse);
    device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kFalse);
  }
}
