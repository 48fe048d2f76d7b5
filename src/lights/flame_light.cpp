/*
 * Draws a picture with animated fire over its lower part and can pass the composed slide through a
 * heat distortion. CreateDeviceResources fills two quads whose texture coordinates stay fixed, and
 * PlaceQuads later rewrites their positions to fit the picture. Move advances the phases,
 * DrawImage draws the picture and then the fire with the layer's own shaders, and DrawBorders ends
 * the capture and distorts it before the bars. Shader constants and render states are shared
 * device state, so they are set again after a reset, and the fire's constants also before a draw.
 */
#include "lights/flame_light.h"

#include <array>

#include "core/scene_context.h"
#include "document/param_io.h"
#include "document/resource_manager.h"
#include "layers/quad_mesh.h"

namespace {
const bool registered = LightRegistry().Register<DS_FlameLight>(u"DS_FlameLight");

using gfx::RenderState;
using gfx::SamplerState;
using gfx::TextureStageState;
namespace TextureArg = gfx::TextureArg;
constexpr std::uint32_t Value(auto e) { return static_cast<std::uint32_t>(e); }

// The first texture of the link's image set; null when it has none.
gfx::Ref<gfx::Texture> FirstTexture(const DS_FileLink3& link) {
  DS_DocResManager* manager = core::CurrentScene().resources;
  if (!manager) return nullptr;
  const ImageSet& set = manager->GetImageSet(link);
  return set.textures.empty() ? nullptr : set.textures.front().texture;
}

// Does nothing when the quad has no buffer or the lock fails, so callers need not check.
void WriteQuad(DS_SimpleMesh<DX_V::PT>& quad, const std::array<DX_V::PT, 4>& vertices) {
  if (DX_V::PT* v = quad.Lock()) {
    for (int i = 0; i < 4; ++i) v[i] = vertices[i];
    quad.Unlock();
  }
}

// Only the positions; the texture coordinates stay.
void WritePositions(DS_SimpleMesh<DX_V::PT>& quad, const float (&xy)[4][2]) {
  // The lock is taken without a discard flag, so the u and v that WriteQuad stored survive this
  // partial write.
  if (DX_V::PT* v = quad.Lock()) {
    for (int i = 0; i < 4; ++i) v[i].x = xy[i][0], v[i].y = xy[i][1], v[i].z = 0;
    quad.Unlock();
  }
}
}  // namespace

// Position through the matrix in c4-c7; coordinate 0 as given, coordinates
// 1 to 3 the noise octaves: tiled by c14-c16 and scrolled by the phase in
// c24.x times the speeds in c11-c13, wrapped into 0..1.
const std::string_view DS_FlameLight::kVertexShader =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_texcoord0 v1\n"
    "m4x4 oPos, v0, c4\n"
    "mov oT0.xy, v1\n"
    "mul r0.xy, c24.x, c11.xy\n"
    "frc r0.xy, r0.xy\n"
    "mad oT1.xy, v1, c14.xy, r0.xy\n"
    "mul r0.xy, c24.x, c12.xy\n"
    "frc r0.xy, r0.xy\n"
    "mad oT2.xy, v1, c15.xy, r0.xy\n"
    "mul r0.xy, c24.x, c13.xy\n"
    "frc r0.xy, r0.xy\n"
    "mad oT3.xy, v1, c16.xy, r0.xy\n";

// First phase: the three octaves, each moved to -1..1 and weighted by
// c1-c3, summed; the sum scaled by (1 - t0.y) c4.x + c4.y and added to
// coordinate 0. Second phase: the flame read there.
const std::string_view DS_FlameLight::kPixelShader =
    "ps_1_4\n"
    "texld r1, t1\n"
    "texld r2, t2\n"
    "texld r3, t3\n"
    "texcrd r0.rgb, t0\n"
    "mul r1.rgb, r1_bx2, c1\n"
    "mad r1.rgb, r2_bx2, c2, r1\n"
    "mad r1.rgb, r3_bx2, c3, r1\n"
    "mad r2.rgb, -r0.g, c4.r, c4.r\n"
    "add r2.rgb, r2, c4.g\n"
    "mad r0.rgb, r1, r2, r0\n"
    "phase\n"
    "texld r0, r0\n";

DS_FlameLight::DS_FlameLight() = default;

// The layer's own fields come before those of the base class; the two groups and the calls inside
// them follow the stored order.
void DS_FlameLight::Transfer(FieldIO& io) {
  Header(io, flameHeader);
  params::ULongDirect(io, "showFlame", showFlame);
  params::ULongDirect(io, "heatDistortion", heatDistortion);
  params::UInt32Direct(io, "flameOffset", flameOffset);
  params::UInt32Set(io, "flameSpeed", flameSpeed);
  Group(io, "heat", [&] {
    heat.bumpImage.Transfer(io, "bumpImage");
    heat.effectLink.Transfer(io, "effectLink");
    params::UInt32Set(io, "heatSpeed", heat.heatSpeed);
    params::UInt32Set(io, "strength", heat.strength);
    params::UInt32Set(io, "bumpScale", heat.bumpScale);
  });
  Group(io, "flame", [&] {
    flame.flameImage.Transfer(io, "flameImage");
    flame.noiseImage.Transfer(io, "noiseImage");
  });
  DS_2D_Light::Transfer(io);
}

// Rows 0 to 2 of the first table go to c11-c13 (speeds), rows 3 to 5 to c14-c16 (tiling). In the
// second, three weight rows go to c1-c3 and the height factors to c4: at the flame's top (v = 0)
// the noise counts 1 * 0.5 + 0.2 = 0.7, at its bottom (v = 0.95) 0.05 * 0.5 + 0.2 = 0.225, so the
// base stays nearly still. The speeds act on v alone; at phase 0.5 the second octave has moved by
// 1.05, which the shader wraps to 0.05.
void DS_FlameLight::SetFlameConstants() {
  gfx::Device* device = core::CurrentScene().device;
  if (!device) return;
  static constexpr float kSpeedsAndTiling[6][4] = {{0, 1.3f, 0, 0}, {0, 2.1f, 0, 0}, {0, 2.3f, 0, 0},
                                                   {1, 1, 0, 0},    {2, 2, 0, 0},    {3, 3, 0, 0}};
  static constexpr float kWeightsAndHeight[4][4] = {
      {0.1f, 0.2f, 0, 0}, {0.1f, 0.3f, 0, 0}, {0.1f, 0.1f, 0, 0}, {0.5f, 0.2f, 0, 0}};
  device->SetVertexShaderConstantF(11, &kSpeedsAndTiling[0][0], 6);
  device->SetPixelShaderConstantF(1, &kWeightsAndHeight[0][0], 4);
  const float phase[4] = {flameSpeed.phase, 0, 0, 0};
  device->SetVertexShaderConstantF(24, phase, 1);
}

// Transposed because m4x4 takes the dot product of the position with one constant register at a
// time, so each register must hold a column of the row-vector matrix.
core::Matrix DS_FlameLight::FlameMatrix() const {
  const core::LayerCamera& camera = LaidOut().camera;
  return core::Transpose(camera.imageWorld * camera.view * camera.projection);
}

// The quads get their buffers and texture coordinates before ReloadImage runs, because PlaceQuads
// replaces just the positions. The 800 x 600 corners are therefore placeholders, but their order
// is binding: the flame runs top left, top right, bottom left, bottom right, the heat quad bottom
// left, top left, bottom right, top right.
void DS_FlameLight::CreateDeviceResources() {
  DS_2D_Light::CreateDeviceResources();
  gfx::Device* device = core::CurrentScene().device;

  flame.flameTexture = FirstTexture(flame.flameImage);
  flame.noiseTexture = FirstTexture(flame.noiseImage);
  layers::CreateQuadBuffer(flame);
  WriteQuad(flame, {{{0, 0, 0, 0, 0}, {800, 0, 0, 1, 0}, {0, 600, 0, 0, 0.95f}, {800, 600, 0, 1, 0.95f}}});

  layers::CreateQuadBuffer(heat);
  WriteQuad(heat, {{{0, 600, 0, 0, 1}, {0, 0, 0, 0, 0}, {800, 600, 0, 1, 1}, {800, 0, 0, 1, 0}}});
  heat.bumpTexture = FirstTexture(heat.bumpImage);
  DS_DocResManager* manager = core::CurrentScene().resources;
  heat.effect = manager ? manager->GetEffect(heat.effectLink) : nullptr;
  // With the setting at 0, UsesBackgroundCopy answers false and DrawBorders leaves the slide
  // undistorted.
  if (!heat.effect) heatDistortion.SetValue(0);

  SetFlameConstants();
  ReloadImage();
  // Dropped before the device check, so that without a device HasFlameShaders is false and no
  // shader of an earlier device is kept.
  declaration = nullptr;
  vertexShader = nullptr;
  pixelShader = nullptr;
  if (!device) return;
  static constexpr gfx::VertexElement kElements[] = {
      {0, 0, gfx::DeclType::Float3, 0, gfx::DeclUsage::Position, 0},
      {0, 12, gfx::DeclType::Float2, 0, gfx::DeclUsage::TexCoord, 0}};
  // A shader the device does not take leaves the layer without fire: the
  // picture is drawn plain.
  if (core::Failed(device->CreateVertexDeclaration(kElements, &declaration)) ||
      core::Failed(device->CreateVertexShader(kVertexShader, &vertexShader)) ||
      core::Failed(device->CreatePixelShader(kPixelShader, &pixelShader)) || !HasFlameShaders()) {
    // All or nothing: if the pixel shader is refused, for example, the declaration and vertex
    // shader already made are released too.
    declaration = nullptr;
    vertexShader = nullptr;
    pixelShader = nullptr;
  }
}

// The base class goes first, since PlaceQuads reads the size of the picture it loads.
void DS_FlameLight::ReloadImage() {
  DS_2D_Light::ReloadImage();
  PlaceQuads();
}

void DS_FlameLight::PlaceQuads() {
  const auto w = static_cast<float>(ImageWidth()), h = static_cast<float>(ImageHeight());
  const float heat_xy[4][2] = {{0, h}, {0, 0}, {w, h}, {w, 0}};
  WritePositions(heat, heat_xy);
  // A layer without a picture has no proportions of its own.
  heat.aspect = w > 0 ? h / w : 1.0f;
  // The flame is 0.65 of the picture height tall, and its offset moves both edges. At h = 600,
  // offset 0 gives b = 600 and t = 210; offset 10 gives b = 630 and t = 240, so the lowest 30
  // pixels lie below the picture.
  const float b = (1.0f + 0.005f * static_cast<float>(flameOffset.value)) * h;
  const float t = b - 0.65f * h;
  const float flame_xy[4][2] = {{0, t}, {w, t}, {0, b}, {w, b}};
  WritePositions(flame, flame_xy);
}

// Does not call the base version, so the layout and the capture targets are redone here as well.
// The quads are in the managed pool and survive a device reset; render states, sampler states and
// shader constants do not.
void DS_FlameLight::RecreateVolatileResources() {
  if (gfx::Device* device = core::CurrentScene().device) {
    device->SetRenderState(RenderState::CullMode, Value(gfx::Cull::None));
    device->SetRenderState(RenderState::Lighting, gfx::kFalse);
    device->SetTransform(gfx::TransformState::World, core::Identity());
    device->SetTextureStageState(1, TextureStageState::TexCoordIndex, 1);
    device->SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Current);
    device->SetTextureStageState(0, TextureStageState::ColorOp, Value(gfx::TextureOp::SelectArg1));
    device->SetTextureStageState(1, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(1, TextureStageState::ColorOp, Value(gfx::TextureOp::Disable));
    for (std::uint32_t s = 0; s < 4; ++s) {
      device->SetSamplerState(s, SamplerState::MinFilter, Value(gfx::TextureFilter::Linear));
      device->SetSamplerState(s, SamplerState::MagFilter, Value(gfx::TextureFilter::Linear));
    }
    device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kTrue);
    device->SetRenderState(RenderState::SrcBlend, Value(gfx::Blend::SrcAlpha));
    device->SetRenderState(RenderState::DestBlend, Value(gfx::Blend::InvSrcAlpha));
    // Stage 0 reads the flame at coordinates bent by noise; clamping makes a read past the edge
    // repeat the border texel instead of bringing in the opposite side. The noise stages 1 to 3
    // are left out, as their tiled coordinates run past 1.
    device->SetSamplerState(0, SamplerState::AddressU, Value(gfx::TextureAddress::Clamp));
    device->SetSamplerState(0, SamplerState::AddressV, Value(gfx::TextureAddress::Clamp));
    device->SetRenderState(RenderState::ZEnable, gfx::kFalse);
  }
  SetFlameConstants();
  Layout(layoutWidth, layoutHeight);
  // The heat effect hears of the reset with the rest of the media.
  ResetMediaAndCaptureTargets();
}

// The fire's phase advances even without a heat effect; the heat values below need one.
void DS_FlameLight::Move(float time) {
  flameSpeed.Advance(time);
  if (gfx::Device* device = core::CurrentScene().device) {
    const float phase[4] = {flameSpeed.phase, 0, 0, 0};
    device->SetVertexShaderConstantF(24, phase, 1);
  }
  if (!heat.effect) return;
  heat.heatSpeed.Advance(time);
  // Effect parameters are addressed by name, exactly as spelled here and below.
  heat.effect->SetFloat("stenght", heat.strength.derived * 0.05f);
  const float offset[2] = {heat.heatSpeed.phase, -heat.heatSpeed.phase};
  heat.effect->SetFloatArray("Offset", offset);
  const float s = heat.bumpScale.derived;
  // The vertical scale carries the picture's height / width, so the bump pattern keeps its
  // proportions: at 800 x 600, s = 0.4 gives 0.4 and 0.3, both 0.0005 per pixel.
  const float scale[2] = {s, s * heat.aspect};
  heat.effect->SetFloatArray("bump_scale", scale);
}

void DS_FlameLight::DrawImage() {
  SetFlameConstants();
  DS_2D_Light::DrawImage();
  gfx::Device* device = core::CurrentScene().device;
  // The picture is already drawn by now; a missing part merely leaves out the fire.
  if (showFlame.value == 0 || !device || !HasFlameShaders() || !flame.vertexBuffer) return;
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kTrue);
  const core::Matrix m = FlameMatrix();
  // Sent with each draw, because the layout can change the camera between frames.
  device->SetVertexShaderConstantF(4, &m.m[0][0], 4);
  device->SetVertexDeclaration(declaration.Get());
  device->SetVertexShader(vertexShader.Get());
  device->SetPixelShader(pixelShader.Get());
  device->SetTexture(0, flame.flameTexture.Get());
  for (std::uint32_t stage = 1; stage <= 3; ++stage) device->SetTexture(stage, flame.noiseTexture.Get());
  // Drawn by hand: the mesh's own Draw would clear the vertex shader and set a fixed vertex
  // format. The strip's 2 triangles use the 4 vertices in order.
  device->SetStreamSource(0, flame.vertexBuffer.Get(), 0, sizeof(DX_V::PT));
  device->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
  device->SetPixelShader(nullptr);
  // The next drawing goes through the fixed pipeline with its own formats.
  device->SetVertexShader(nullptr);
  for (std::uint32_t stage = 1; stage <= 3; ++stage) device->SetTexture(stage, nullptr);
}

void DS_FlameLight::DrawBorders() {
  gfx::Device* device = core::CurrentScene().device;
  // Only the setting that asked for the capture ends it: any other value
  // would take whatever the capture target last held for the slide.
  if (UsesBackgroundCopy()) {
    const gfx::Ref<gfx::Texture> scene = EndCapture(false);
    // Without capture targets the slide went to the screen: there is
    // nothing to distort, and the picture stays as drawn.
    if (device && scene && heat.effect && heat.vertexBuffer) {
      const core::LayerCamera& camera = LaidOut().camera;
      // The quad is in picture pixels, so the picture's world matrix takes it to exactly where the
      // picture was drawn.
      device->SetTransform(gfx::TransformState::World, heat.world * camera.imageWorld);
      heat.effect->SetTexture("SceneTex", scene.Get());
      heat.effect->SetTexture("Bumpmap", heat.bumpTexture.Get());
      heat.effect->SetTechnique("BumpmapDistortLow2");
      std::uint32_t passes = 0;
      if (core::Succeeded(heat.effect->Begin(&passes, 0))) {
        for (std::uint32_t pass = 0; pass < passes; ++pass) {
          heat.effect->BeginPass(pass);
          // Set after BeginPass, which applies the pass's own states, so that the quad goes
          // through fixed vertex processing in the PT format.
          device->SetVertexShader(nullptr);
          device->SetFVF(DX_V::PT::kFvf);
          device->SetStreamSource(0, heat.vertexBuffer.Get(), 0, sizeof(DX_V::PT));
          device->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
          heat.effect->EndPass();
        }
        heat.effect->End();
      }
    }
  }
  if (device) device->SetRenderState(RenderState::CullMode, Value(gfx::Cull::None));
  DS_2D_Light::DrawBorders();
  // Leaves blending on, as RecreateVolatileResources set it, whatever the distortion or the bars
  // did.
  if (device) device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kTrue);
}
