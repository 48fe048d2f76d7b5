#pragma once
// Compiled effects applied through the drawing interface: a pass sets its
// render, texture-stage and sampler states, transforms, lights and
// material, binds the textures its states and its shaders' samplers name,
// its shaders, and fills the shaders' constants from the parameters their
// constant tables name. States whose values come from expressions are not
// applied. Written for
// the OpenGL device, which has no effect loader of its own; nothing in it
// is specific to OpenGL.

#include <cstdint>
#include <span>

#include "gfx/device.h"
#include "gfx/effect_data.h"

namespace gfx::gl {

// What an effect needs of its device beyond the drawing interface: shaders
// from bytecode, and the current values of what a pass changes (so that End
// can put them back).
class EffectHost {
 public:
  virtual Device& EffectDevice() = 0;
  virtual HResult CreateVertexShaderFromCode(std::span<const std::uint8_t> code, Ref<VertexShader>* shader) = 0;
  virtual HResult CreatePixelShaderFromCode(std::span<const std::uint8_t> code, Ref<PixelShader>* shader) = 0;
  virtual std::uint32_t RenderStateValue(std::uint32_t state) const = 0;
  virtual std::uint32_t StageStateValue(std::uint32_t stage, std::uint32_t type) const = 0;
  virtual std::uint32_t SamplerStateValue(std::uint32_t sampler, std::uint32_t type) const = 0;
  virtual Texture* TextureAt(std::uint32_t stage) const = 0;
  virtual VertexShader* CurrentVertexShader() const = 0;
  virtual PixelShader* CurrentPixelShader() const = 0;
  virtual core::Matrix TransformValue(TransformState state) const = 0;
  // False for lights the device does not have.
  virtual bool LightValue(std::uint32_t index, Light* light, bool* enabled) const = 0;
  virtual Material MaterialValue() const = 0;

 protected:
  ~EffectHost() = default;
};

// Flags of Begin.
namespace EffectBegin {
constexpr std::uint32_t kDoNotSaveShaderState = 1;
constexpr std::uint32_t kDoNotSaveState = 2;
constexpr std::uint32_t kDoNotSaveSamplerState = 4;
}  // namespace EffectBegin

// An effect of described data; the host must outlive it (the effect keeps
// `owner`, the host's counted object, alive). Fails with the first shader
// of the effect that the host refuses.
HResult CreateGlEffect(Object* owner, EffectHost* host, EffectDescription description, Ref<Effect>* effect);

}  // namespace gfx::gl
