#pragma once
// The states a device keeps between draws: render, texture-stage and
// sampler states, transforms, lights and material. A new block holds what
// Direct3D 9 holds on a new device (with a depth-stencil surface), from one
// table of defaults, so that every device answers the same value for a
// state nobody set. Plain data, no drawing calls.

#include <array>
#include <cstdint>

#include "gfx/types.h"

namespace gfx {

constexpr std::uint32_t kRenderStateCount = 256;
constexpr std::uint32_t kStageStateCount = 33;
constexpr std::uint32_t kSamplerStateCount = 14;
constexpr std::uint32_t kStateStages = 8;     // texture stages and their transforms
constexpr std::uint32_t kStateSamplers = 16;  // samplers of pixel shaders
constexpr std::uint32_t kStateLights = 8;

// Direct3D 9's value of a state never set; 0 for states outside the tables.
std::uint32_t DefaultRenderState(std::uint32_t state);
std::uint32_t DefaultStageState(std::uint32_t stage, std::uint32_t type);
std::uint32_t DefaultSamplerState(std::uint32_t type);

class StateBlock {
 public:
  StateBlock();

  // Each setter is false (and changes nothing) for a state, stage, sampler,
  // transform or light out of range.
  bool SetRender(std::uint32_t state, std::uint32_t value);
  bool SetStage(std::uint32_t stage, std::uint32_t type, std::uint32_t value);
  bool SetSampler(std::uint32_t sampler, std::uint32_t type, std::uint32_t value);
  bool SetTransform(TransformState state, const core::Matrix& matrix);
  bool SetLight(std::uint32_t index, const Light& light);
  bool EnableLight(std::uint32_t index, bool enable);
  void SetMaterial(const Material& material) { material_ = material; }

  // Current values; out of range: 0, the identity, false.
  std::uint32_t Render(std::uint32_t state) const;
  std::uint32_t Stage(std::uint32_t stage, std::uint32_t type) const;
  std::uint32_t Sampler(std::uint32_t sampler, std::uint32_t type) const;
  std::uint32_t Render(RenderState state) const { return Render(static_cast<std::uint32_t>(state)); }
  std::uint32_t Stage(std::uint32_t stage, TextureStageState type) const {
    return Stage(stage, static_cast<std::uint32_t>(type));
  }
  std::uint32_t Sampler(std::uint32_t sampler, SamplerState type) const {
    return Sampler(sampler, static_cast<std::uint32_t>(type));
  }
  // A state that holds a float's bits, as the float.
  float RenderFloat(RenderState state) const;
  float StageFloat(std::uint32_t stage, TextureStageState type) const;

  core::Matrix Transform(TransformState state) const;
  const core::Matrix& World() const { return world_; }
  const core::Matrix& View() const { return view_; }
  const core::Matrix& Projection() const { return projection_; }
  // The texture transforms of all stages, in stage order.
  const std::array<core::Matrix, kStateStages>& TextureMatrices() const { return texture_matrices_; }
  const Light* LightAt(std::uint32_t index) const { return index < kStateLights ? &lights_[index] : nullptr; }
  bool LightEnabled(std::uint32_t index) const { return index < kStateLights && light_enabled_[index]; }
  const Material& MaterialValue() const { return material_; }

 private:
  std::array<std::uint32_t, kRenderStateCount> render_;
  std::array<std::array<std::uint32_t, kStageStateCount>, kStateStages> stages_;
  std::array<std::array<std::uint32_t, kSamplerStateCount>, kStateSamplers> samplers_;
  core::Matrix world_, view_, projection_;
  std::array<core::Matrix, kStateStages> texture_matrices_;
  std::array<Light, kStateLights> lights_{};
  std::array<bool, kStateLights> light_enabled_{};
  Material material_;
};

}  // namespace gfx
