/*
 * Fills a new block of device states with Direct3D 9's defaults and then stores and returns values
 * by index. The constructor asks the default functions for every slot, and these search short
 * tables that list only the values other than zero. After that, setters and getters work on the
 * block's own arrays and do not consult the tables again. Indices are checked on each access, so
 * an unknown state is refused or read as a neutral value.
 */
#include "gfx/state_block.h"

#include <bit>

namespace gfx {
namespace {

// Gives the enums and plain numbers used here one unsigned type, so that they can be table values
// and be compared with raw state numbers.
constexpr std::uint32_t U(auto value) { return static_cast<std::uint32_t>(value); }

// One entry of a sparse table: a state missing from it defaults to 0, so only exceptions need a
// line.
struct RenderDefault {
  RenderState state;
  std::uint32_t value;
};

// Render states whose default is not 0. Depth testing starts on: a device
// starts with a depth-stencil surface.
constexpr RenderDefault kRenderDefaults[] = {
    {RenderState::ZEnable, kTrue},
    {RenderState::FillMode, 3},  // solid
    {RenderState::ShadeMode, U(Shade::Gouraud)},
    {RenderState::ZWriteEnable, kTrue},
    {RenderState::SrcBlend, U(Blend::One)},
    {RenderState::DestBlend, U(Blend::Zero)},
    {RenderState::CullMode, U(Cull::CounterClockwise)},
    {RenderState::ZFunc, U(Compare::LessEqual)},
    {RenderState::AlphaFunc, U(Compare::Always)},
    {RenderState::TextureFactor, 0xFFFFFFFFu},
    {RenderState::Lighting, kTrue},
    {RenderState::ColorVertex, kTrue},
    {RenderState::PointSize, 0x3F800000u},     // 1.0f
    {RenderState::PointSizeMin, 0x3F800000u},  // 1.0f
    {RenderState::PointSizeMax, 0x42800000u},  // 64.0f
    {RenderState::ColorWriteEnable, 0xF},      // red, green, blue and alpha
    {RenderState::BlendOp, 1},                 // add
    {RenderState::FogEnd, 0x3F800000u},        // 1.0f
    {RenderState::FogDensity, 0x3F800000u},    // 1.0f
};

// Texture-stage states whose default is not 0: stage 0's value and the
// other stages'. The first stage modulates the texture with the diffuse
// colour and takes the texture's alpha; the others are off.
struct StageDefault {
  // The state is the key; the stage is not part of it, because only stage 0 differs from the rest.
  TextureStageState type;
  std::uint32_t first, others;
};
// Stage 0 and the others differ only in the two operations. The arguments are equal everywhere, so
// enabling a later stage needs only its operation set.
constexpr StageDefault kStageDefaults[] = {
    {TextureStageState::ColorOp, U(TextureOp::Modulate), U(TextureOp::Disable)},
    {TextureStageState::ColorArg1, TextureArg::Texture, TextureArg::Texture},
    {TextureStageState::ColorArg2, TextureArg::Current, TextureArg::Current},
    {TextureStageState::AlphaOp, U(TextureOp::SelectArg1), U(TextureOp::Disable)},
    {TextureStageState::AlphaArg1, TextureArg::Texture, TextureArg::Texture},
    {TextureStageState::AlphaArg2, TextureArg::Current, TextureArg::Current},
    {TextureStageState::ColorArg0, TextureArg::Current, TextureArg::Current},
    {TextureStageState::AlphaArg0, TextureArg::Current, TextureArg::Current},
    {TextureStageState::ResultArg, TextureArg::Current, TextureArg::Current},
};
// TexCoordIndex defaults to the stage's own number.

struct SamplerDefault {
  SamplerState type;
  std::uint32_t value;
};
// Carries no sampler number: all samplers start alike.
constexpr SamplerDefault kSamplerDefaults[] = {
    {SamplerState::AddressU, U(TextureAddress::Wrap)},
    {SamplerState::AddressV, U(TextureAddress::Wrap)},
    {SamplerState::AddressW, U(TextureAddress::Wrap)},
    {SamplerState::MagFilter, U(TextureFilter::Point)},
    {SamplerState::MinFilter, U(TextureFilter::Point)},
    {SamplerState::MaxAnisotropy, 1},
};

}  // namespace

// Float states come back as their bit pattern: PointSizeMax gives 0x42800000, which is 64.0f.
std::uint32_t DefaultRenderState(std::uint32_t state) {
  for (const RenderDefault& d : kRenderDefaults)
    if (U(d.state) == state) return d.value;
  return 0;
}

std::uint32_t DefaultStageState(std::uint32_t stage, std::uint32_t type) {
  // This must come before the TexCoordIndex case, which would otherwise return an out-of-range
  // stage number as a value.
  if (stage >= kStateStages) return 0;
  // Depends on the stage and so cannot be a table entry: stage 3 reads coordinate set 3.
  if (type == U(TextureStageState::TexCoordIndex)) return stage;
  for (const StageDefault& d : kStageDefaults)
    if (U(d.type) == type) return stage == 0 ? d.first : d.others;
  return 0;
}

// Scans the table for the type; a type without an entry, including one out of range, gives 0.
std::uint32_t DefaultSamplerState(std::uint32_t type) {
  for (const SamplerDefault& d : kSamplerDefaults)
    if (U(d.type) == type) return d.value;
  return 0;
}

// The three state arrays have no initialisers in the class, so these loops must reach every
// element. Lights and their enable flags are already cleared by their own initialisers.
StateBlock::StateBlock() {
  for (std::uint32_t s = 0; s < kRenderStateCount; ++s) render_[s] = DefaultRenderState(s);
  for (std::uint32_t st = 0; st < kStateStages; ++st)
    for (std::uint32_t t = 0; t < kStageStateCount; ++t) stages_[st][t] = DefaultStageState(st, t);
  for (auto& sampler : samplers_)
    for (std::uint32_t t = 0; t < kSamplerStateCount; ++t) sampler[t] = DefaultSamplerState(t);
  // Every transform starts as the identity, so one that is never set leaves coordinates unchanged.
  world_ = view_ = projection_ = core::Identity();
  texture_matrices_.fill(core::Identity());
  material_.diffuse = {1, 1, 1, 0};
  material_.ambient = {1, 1, 1, 0};
}

// Only the index is checked. The value is stored as given, even if it means nothing for that
// state.
bool StateBlock::SetRender(std::uint32_t state, std::uint32_t value) {
  if (state >= kRenderStateCount) return false;
  render_[state] = value;
  return true;
}

bool StateBlock::SetStage(std::uint32_t stage, std::uint32_t type, std::uint32_t value) {
  // Both indices are tested before the array is touched, as either one alone could lead outside
  // it.
  if (stage >= kStateStages || type >= kStageStateCount) return false;
  stages_[stage][type] = value;
  return true;
}

bool StateBlock::SetSampler(std::uint32_t sampler, std::uint32_t type, std::uint32_t value) {
  if (sampler >= kStateSamplers || type >= kSamplerStateCount) return false;
  samplers_[sampler][type] = value;
  return true;
}

// A result of 0 can be a stored zero or an index out of range; callers that must tell them apart
// have to check the index themselves.
std::uint32_t StateBlock::Render(std::uint32_t state) const {
  return state < kRenderStateCount ? render_[state] : 0;
}

std::uint32_t StateBlock::Stage(std::uint32_t stage, std::uint32_t type) const {
  return stage < kStateStages && type < kStageStateCount ? stages_[stage][type] : 0;
}

std::uint32_t StateBlock::Sampler(std::uint32_t sampler, std::uint32_t type) const {
  return sampler < kStateSamplers && type < kSamplerStateCount ? samplers_[sampler][type] : 0;
}

// Reinterprets the bits instead of converting the number: 0x3F800000 gives 1.0f, where a
// conversion would give about 1.07 billion.
float StateBlock::RenderFloat(RenderState state) const { return std::bit_cast<float>(Render(state)); }

float StateBlock::StageFloat(std::uint32_t stage, TextureStageState type) const {
  return std::bit_cast<float>(Stage(stage, type));
}

bool StateBlock::SetTransform(TransformState state, const core::Matrix& matrix) {
  switch (state) {
    case TransformState::World: world_ = matrix; return true;
    case TransformState::View: view_ = matrix; return true;
    case TransformState::Projection: projection_ = matrix; return true;
    default: {
      // The subtraction is unsigned, so a state below Texture0 wraps to a huge number (one below
      // gives 0xFFFFFFFF) and the single test that follows refuses both sides of the range.
      const std::uint32_t i = U(state) - U(TransformState::Texture0);
      if (i >= kStateStages) return false;
      texture_matrices_[i] = matrix;
      return true;
    }
  }
}

// Returns a copy, which later SetTransform calls do not change; World, View and Projection return
// references that do follow them.
core::Matrix StateBlock::Transform(TransformState state) const {
  switch (state) {
    case TransformState::World: return world_;
    case TransformState::View: return view_;
    case TransformState::Projection: return projection_;
    default: {
      const std::uint32_t i = U(state) - U(TransformState::Texture0);
      return i < kStateStages ? texture_matrices_[i] : core::Identity();
    }
  }
}

// Stores the light without switching it on; the enable flag is separate and keeps its value.
bool StateBlock::SetLight(std::uint32_t index, const Light& light) {
  if (index >= kStateLights) return false;
  lights_[index] = light;
  return true;
}

// Works in any order with SetLight. A light enabled before it was set has the zeroed values the
// block started with.
bool StateBlock::EnableLight(std::uint32_t index, bool enable) {
  if (index >= kStateLights) return false;
  light_enabled_[index] = enable;
  return true;
}

}  // namespace gfx
