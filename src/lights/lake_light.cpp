/*
 * Draws a slide picture whose lower part is covered by rippling water that mirrors the picture
 * above it. The functions in namespace lake turn the stored settings into geometry and a bump
 * matrix without touching the device. PlaceWater writes that geometry into the vertex buffers, and
 * BuildReflectionTexture keeps a square copy of the picture as the mirror. Move only updates the
 * bump matrix, which reaches the device when DrawImage next calls SetWaterStages. DrawImage then
 * layers picture, water, tint and shore band in that order, and stops after the picture when there
 * is no mirror.
 */
#include "lights/lake_light.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/guid.h"
#include "core/scene_context.h"
#include "document/param_io.h"
#include "document/resource_manager.h"
#include "layers/quad_mesh.h"

namespace {
// Registration happens as a side effect of initialising this constant, so the class can be found
// by name without a call from elsewhere.
const bool registered = LightRegistry().Register<FakeLake2D>(u"FakeLake2D");

using gfx::RenderState;
using gfx::TextureStageState;
namespace TextureArg = gfx::TextureArg;

using lights::Value;
// Can be null; each caller here tests the result before using it.
gfx::Device* CurrentDevice() { return core::CurrentScene().device; }
}  // namespace

// --- the pure steps -----------------------------------------------------------

namespace lake {

// x is the share of the height under water. Vertices 0 and 2 go to the bottom edge, 1 and 3 to the
// water line. v falls on the way down, which turns the picture upside down: with x = 0.25 and a
// height of 400 the line lies at y = 300, with v = 0.75 there and 0.5 at the bottom.
core::QuadSpec SplitAtWaterLine(const core::QuadSpec& spec, float x) {
  core::QuadSpec water = spec;
  const float top = spec.Top(), bottom = spec.Bottom();
  const float line = top + (1.0f - x) * (bottom - top);
  for (int i : {0, 2}) {
    water.vertex[i].y = bottom;
    water.vertex[i].v = 1.0f - 2.0f * x;
  }
  for (int i : {1, 3}) {
    water.vertex[i].y = line;
    water.vertex[i].v = 1.0f - x;
  }
  return water;
}

// The water height passed in is about x times the picture height, so the scaling cancels: 20 *
// (100 / 400) / 0.25 = 20. The cast drops fractions, and both paths cap the result at 16777216 so
// that the conversion to int stays in range.
int ShoreBand(std::uint32_t band_height, float water_height, float height, float x) {
  // The band is its setting in picture pixels; the quotient is kept for its
  // rounding, and left out where it would divide by nothing.
  if (x <= 0.0f || height <= 0.0f) return static_cast<int>(std::min<std::uint32_t>(band_height, 1u << 24));
  const float band = static_cast<float>(band_height) * (water_height / height) / x;
  return static_cast<int>(std::clamp(band, 0.0f, 16777216.0f));
}

// A rotation scaled by 0.04: the ripple offset keeps its length and only turns as the phase grows.
// Phase 0 gives 0.04 on the diagonal and zeros beside it; one full turn takes a phase of 2 pi /
// 4.5, about 1.4.
core::Matrix RippleMatrix(float phase) {
  const float theta = (phase * 0.5f) * 9.0f;
  core::Matrix m = core::Identity();
  m(0, 0) = 0.04f * std::cos(theta);
  m(0, 1) = -0.04f * std::sin(theta);
  m(1, 0) = 0.04f * std::sin(theta);
  m(1, 1) = 0.04f * std::cos(theta);
  return m;
}

}  // namespace lake

// --- the stored class -----------------------------------------------------------

FakeLake2D::FakeLake2D() : lakeId(core::NewGuidText()) {}

FakeLake2D::~FakeLake2D() = default;

// The header goes first because its version decides whether the settings block is present; for
// version 1 the settings are skipped and keep their current values. The order of the calls is the
// stored layout, so it must not change.
void FakeLake2D::Transfer(FieldIO& io) {
  // Written documents carry the bump map in the GUID table under the key.
  if (!io.Reading() && bumpMap) {
    if (DS_DocResManager* manager = core::CurrentScene().resources) manager->GetGuidTexture(lakeId) = bumpMap;
  }
  Header(io, lakeHeader);
  if (lakeHeader.version > 1) {
    params::UInt32Set(io, "bumpTiling", bumpTiling);
    params::UInt32Set(io, "rippleSpeed", rippleSpeed);
    params::UInt32Set(io, "waterLine", waterLine);
    params::UInt32Set(io, "bumpShade", bumpShade);
    params::UInt32Set(io, "tintOpacity", tintOpacity);
    params::UInt32Set(io, "tintFade", tintFade);
    params::UInt32Direct(io, "bumpHeight", bumpHeight);
    params::UInt32Direct(io, "bandHeight", bandHeight);
    params::ULongDirect(io, "reflectionDetail", reflectionDetail);
    params::Int32Direct(io, "lakeColour", lakeColour);
  }
  io.String("lakeId", lakeId);
  io.String("lakeLabel", lakeLabel);
  io.Byte("lakeFlag", lakeFlag);
  DS_2D_Light::Transfer(io);
}

// Negative values count as no water; there is no upper limit here.
float FakeLake2D::WaterFraction() const { return std::max(waterLine.derived, 0.0f); }

// The clamp keeps the shift count within range whatever was stored: detail 0 gives 128, detail 2
// gives 512, if the maximum allows it.
std::uint32_t FakeLake2D::ReflectionSize() const {
  return 128u << std::clamp(reflectionDetail.value, 0, kMaxReflectionDetail);
}

// Swaps the red and blue bytes of the stored colour: 0x00112233 becomes 0x00332211. The alpha byte
// stays zero.
std::uint32_t FakeLake2D::LakeColourArgb() const {
  const std::uint32_t c = lakeColour.value;
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// --- placement ------------------------------------------------------------------

void FakeLake2D::PlaceWater() {
  const float x = WaterFraction();
  const auto w = static_cast<float>(imageWidth), h = static_cast<float>(imageHeight);
  const core::QuadSpec s = lake::SplitAtWaterLine(core::QuadSpec::Rectangle(0, 0, w, h), x);
  const core::QuadVertex &c0 = s.vertex[0], &c1 = s.vertex[1], &c2 = s.vertex[2], &c3 = s.vertex[3];

  // Two triangles, c1 c0 c2 and c1 c2 c3. Only the position and the mirror coordinates u1, v1 are
  // written; u0, v0 belong to CreateDeviceResources, whose table must follow the same corner
  // order.
  if (DX_V::PT2* v = waterQuad.Lock()) {
    const core::QuadVertex* corners[6] = {&c1, &c0, &c2, &c1, &c2, &c3};
    for (int i = 0; i < 6; ++i) {
      v[i].x = corners[i]->x, v[i].y = corners[i]->y, v[i].z = 0;
      v[i].u1 = corners[i]->u, v[i].v1 = corners[i]->v;
    }
    waterQuad.Unlock();
  }
  if (DX_V::PC* v = tintQuad.Lock()) {
    for (int i = 0; i < 4; ++i) v[i].x = s.vertex[i].x, v[i].y = s.vertex[i].y, v[i].z = 0;
    tintQuad.Unlock();
  }
  const auto band = static_cast<float>(lake::ShoreBand(bandHeight.value, c2.y - c1.y, h, x));
  const float right = c0.x + std::trunc(w);
  if (DX_V::PC* v = bandQuad.Lock()) {
    // The band stands on the water line and reaches upwards. Vertices 0 and 2 are its upper edge
    // here, whereas in the tint quad they are the lower one.
    const float xy[4][2] = {{c0.x, c1.y - band}, {c0.x, c1.y}, {right, c1.y - band}, {right, c1.y}};
    for (int i = 0; i < 4; ++i) v[i].x = xy[i][0], v[i].y = xy[i][1], v[i].z = 0;
    bandQuad.Unlock();
  }
}

void FakeLake2D::BuildReflectionTexture() {
  // Cleared first, and set again only once the copy has succeeded, so any failure leaves it null
  // and DrawImage leaves out the water.
  reflectionTexture = nullptr;
  gfx::Device* device = CurrentDevice();
  gfx::Texture* picture = imageQuad.texture.Get();
  if (!device || !picture) return;
  // The picture is stretched to a square whatever its shape; texture coordinates run from 0 to 1,
  // so the water quad stretches it back.
  const std::uint32_t side = ReflectionSize();
  gfx::Ref<gfx::Texture> texture;
  if (core::Failed(device->CreateTexture(side, side, 0, gfx::Usage::None, gfx::Format::A8R8G8B8,
                                         gfx::Pool::Managed, &texture)) ||
      !texture)
    return;
  gfx::Ref<gfx::Surface> target, source;
  if (core::Failed(texture->GetSurfaceLevel(0, &target)) || core::Failed(picture->GetSurfaceLevel(0, &source)) ||
      !target || !source)
    return;
  if (core::Failed(device->LoadSurfaceFromSurface(target.Get(), source.Get(), gfx::ImageFilter::Triangle))) return;
  reflectionTexture = std::move(texture);
}

// --- life cycle -------------------------------------------------------------------

void FakeLake2D::CreateDeviceResources() {
  DS_2D_Light::CreateDeviceResources();
  waterQuad.primitiveType = gfx::PrimitiveType::TriangleList;
  waterQuad.primitiveCount = 2;
  // The buffer has to exist before PlaceWater can fill it, and six vertices match its two separate
  // triangles.
  waterQuad.CreateBuffer(6);

  const std::uint32_t colour = LakeColourArgb();
  const float s = tintOpacity.derived, f = tintFade.derived;
  layers::FillOutlineQuad(tintQuad, colour, core::QuadSpec{});
  layers::FillOutlineQuad(bandQuad, colour, core::QuadSpec{});
  // Bottom edge s, water line s(1 - f); the band fades from the water line
  // up to nothing.
  layers::SetOutlineAlphas(tintQuad, s, s, s * (1.0f - f), s * (1.0f - f));
  // Tint and band share the same alpha at the water line, so no step shows there: with s = 0.8 and
  // f = 0.25 both have 0.6.
  layers::SetOutlineAlphas(bandQuad, 0.0f, 0.0f, s * (1.0f - f), s * (1.0f - f));

  ReloadImage();
  PlaceWater();
  const float a = bumpTiling.derived;
  if (DX_V::PT2* v = waterQuad.Lock()) {
    // c1, c0, c2, c1, c2, c3.
    const float uv[6][2] = {{0.01f, 0.01f}, {0.01f, a}, {a, a}, {0.01f, 0.01f}, {a, a}, {a, 0.01f}};
    for (int i = 0; i < 6; ++i) v[i].u0 = uv[i][0], v[i].v0 = uv[i][1];
    waterQuad.Unlock();
  }
  layers::SetQuadColour(tintQuad, colour);
  layers::SetQuadColour(bandQuad, colour);
  BuildReflectionTexture();
  DS_DocResManager* manager = core::CurrentScene().resources;
  // Looked up under the same key that Transfer writes it to; null without a resource manager.
  bumpMap = manager ? manager->GetGuidTexture(lakeId) : nullptr;
}

// The mirror is a copy of the picture, so it is rebuilt after each reload.
void FakeLake2D::ReloadImage() {
  ReloadPicture();
  Layout(layoutWidth, layoutHeight);
  BuildReflectionTexture();
  PlaceWater();
}

void FakeLake2D::RecreateVolatileResources() {
  if (gfx::Device* device = CurrentDevice()) {
    auto rs = [&](RenderState s, std::uint32_t v) { device->SetRenderState(s, v); };
    auto ts = [&](std::uint32_t stage, TextureStageState t, std::uint32_t v) {
      device->SetTextureStageState(stage, t, v);
    };
    auto lit_states = [&] {
      rs(RenderState::Ambient, 0xFFFFFFFFu);
      rs(RenderState::DitherEnable, gfx::kTrue);
      rs(RenderState::SpecularEnable, gfx::kFalse);
      ts(0, TextureStageState::ColorArg1, TextureArg::Texture);
      ts(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
      ts(0, TextureStageState::ColorOp, Value(gfx::TextureOp::Modulate));
    };
    rs(RenderState::ZEnable, gfx::kFalse);
    rs(RenderState::ZWriteEnable, gfx::kFalse);
    rs(RenderState::CullMode, Value(gfx::Cull::None));
    device->SetTransform(gfx::TransformState::World, core::Identity());
    rs(RenderState::Lighting, gfx::kFalse);
    lit_states();
    // Mirror addressing matters for stage 1: above half water, v turns negative at the bottom, for
    // example 1 - 2 * 0.75 = -0.5, and is folded back to 0.5. Sampler 0 is switched to Clamp by
    // SetWaterStages below.
    for (std::uint32_t sampler : {0u, 1u}) {
      device->SetSamplerState(sampler, gfx::SamplerState::MinFilter, Value(gfx::TextureFilter::Linear));
      device->SetSamplerState(sampler, gfx::SamplerState::MagFilter, Value(gfx::TextureFilter::Linear));
      device->SetSamplerState(sampler, gfx::SamplerState::AddressU, Value(gfx::TextureAddress::Mirror));
      device->SetSamplerState(sampler, gfx::SamplerState::AddressV, Value(gfx::TextureAddress::Mirror));
    }
    // Stage 1 reads the mirror coordinates u1, v1, stage 0 the bump coordinates u0, v0.
    ts(1, TextureStageState::TexCoordIndex, 1);
    ts(0, TextureStageState::TexCoordIndex, 0);
    ts(0, TextureStageState::ColorArg1, TextureArg::Texture);
    ts(0, TextureStageState::ColorArg2, TextureArg::Current);
    ts(1, TextureStageState::ColorArg1, TextureArg::Texture);
    // The tint and band quads depend on these factors; DrawImage itself only switches blending on.
    rs(RenderState::SrcBlend, Value(gfx::Blend::SrcAlpha));
    rs(RenderState::DestBlend, Value(gfx::Blend::InvSrcAlpha));
    SetWaterStages();
    // Repeated because SetWaterStages has put stage 0 into bump mode; stage 1 keeps its water
    // setup.
    lit_states();
    ts(1, TextureStageState::TextureTransformFlags, gfx::TextureTransform::Disable);
  }
  // Effects of the slide's objects hear of the reset too, as after the base
  // layer's own states.
  ResetMediaAndCaptureTargets();
}

// Stage 0 adds no colour of its own: its bump map, turned by bumpMatrix, shifts the coordinates at
// which stage 1 reads the mirror. Stage 1 then outputs that texel alone.
void FakeLake2D::SetWaterStages() {
  gfx::Device* device = CurrentDevice();
  if (!device) return;
  device->SetTexture(0, bumpMap.Get());
  device->SetSamplerState(0, gfx::SamplerState::AddressU, Value(gfx::TextureAddress::Clamp));
  device->SetSamplerState(0, gfx::SamplerState::AddressV, Value(gfx::TextureAddress::Clamp));
  lights::SetBumpMatrix(*device, bumpMatrix(0, 0), bumpMatrix(0, 1), bumpMatrix(1, 0), bumpMatrix(1, 1));
  device->SetTextureStageState(0, TextureStageState::ColorOp, Value(gfx::TextureOp::BumpEnvMap));
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Current);
  device->SetTexture(1, reflectionTexture.Get());
  device->SetTextureStageState(1, TextureStageState::ColorArg1, TextureArg::Texture);
  device->SetTextureStageState(1, TextureStageState::ColorOp, Value(gfx::TextureOp::SelectArg1));
}

// --- drawing ------------------------------------------------------------------------

void FakeLake2D::Move(float time) {
  // Advance must come first, as the matrix is made from the phase it updates.
  rippleSpeed.Advance(time);
  bumpMatrix = lake::RippleMatrix(rippleSpeed.phase);
}

void FakeLake2D::DrawBorders() { DS_2D_Light::DrawBorders(); }

void FakeLake2D::DrawImage() {
  gfx::Device* device = CurrentDevice();
  if (!device) return;
  device->Clear(gfx::ClearFlags::ZBuffer, 0, 1.0f, 0);
  // The picture alone: after a reset the water stages are still set up,
  // and stage 1 would cover the picture with the mirror.
  device->SetTextureStageState(1, TextureStageState::ColorOp, Value(gfx::TextureOp::Disable));
  DS_2D_Light::DrawImage();
  // Without a picture there is nothing to mirror: the base left black.
  if (!imageQuad.texture || !reflectionTexture || !waterQuad.vertexBuffer) return;

  // Set for each draw, since Move changes the matrix between frames and stage 1 was switched off
  // above.
  SetWaterStages();
  device->SetTextureStageState(1, TextureStageState::TexCoordIndex, 1);
  waterQuad.Draw(*device);
  // The mirror is released and both stages leave bump mode, so the quads that follow are drawn
  // through stage 0 alone.
  device->SetTexture(1, nullptr);
  device->SetTextureStageState(0, TextureStageState::ColorOp, Value(gfx::TextureOp::SelectArg1));
  device->SetTextureStageState(1, TextureStageState::ColorOp, Value(gfx::TextureOp::Disable));

  for (const DS_SimpleMesh<DX_V::PC>* quad : {&tintQuad, &bandQuad}) {
    device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kTrue);
    // These quads have no texture, so colour and alpha come from their vertices. Both arguments
    // return to Texture after each quad for later textured drawing.
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
    quad->Draw(*device);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
  }
}
