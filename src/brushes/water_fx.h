#pragma once
// The water brush: the masked picture turns into moving water.

#include <array>

#include "brushes/fx_constructor.h"
#include "core/math.h"
#include "params/function_controls.h"

// What the water brush hands its effect besides the bump picture and its
// turning matrix, derived from the brush's settings each frame.
struct WaterEffectValues {
  float direction1[2] = {};
  float direction2[2] = {};
  float p1[3] = {};
  float p2[3] = {};
  float time = 0;
  float shadows = 0;
  float vhalf[3] = {};
  float color[3] = {};
};

// The shape values' largest magnitude: where 2 / A - 1 meets 1 (A = 1) the
// middle of P2 would be infinite.
constexpr float kWaterShapeLimit = 10000.0f;

// The derived values for the settings' derived values A (shape), C (drift),
// D (wavelength), F (shadows), G (light height), the unit direction (x, y),
// the colour (COLORREF) and the clock phase p. A is taken as at least
// 0.0001 (a setting of 0 acts like 1) and 2 / A - 1 as at least 0, so every
// value stays finite.
WaterEffectValues ComputeWaterValues(float shape, float drift, float wavelength, float shadows, float light_height,
                                     float x, float y, std::uint32_t color, float phase);
// The bump picture's turning matrix for amplitude f at phase p:
// (f cos t, -f sin t, f sin t, f cos t) with t = 4.5 p.
std::array<float, 4> WaterBumpTransform(float amplitude, float phase);

class DS_WaterFX : public DS_FX_Constructor {
 public:
  DS_WaterFX();
  void Transfer(FieldIO& io) override;
  // The angle is stored without notification: a copy derives its direction
  // afresh.
  void DeriveAfterCopy() override;

  // The unit vector of angle: (cos angle, sin angle, 0, 0).
  void UpdateDirection();

  // The bump picture (first texture of bumpImage's set), then the base.
  void Prepare(gfx::Ref<gfx::Texture>& maskSlot) override;
  // The clock, then the bump picture's turning matrix.
  void Animate(float t) override;
  void Paint(DS_2D_Light& layer) override;
  // "Main" blends by the mask's coverage.
  bool MainKeepsUnmaskedPixels() const override { return true; }
  // The effect repeats after 16 pi: the bump turns 4.5 rad, the waves 2 rad
  // and the drift's back-and-forth 1/16 rad per phase unit.
  double PhasePeriod() const override;

  ClassHeader waterHeader{u"DS_WaterFX", 1};
  params::UINTSclaleTo<float> shapeFactor{20, 0.0001f, 0.0f};
  params::UINTSclaleTo<float> bumpAmplitude{20, 0.001f, 0.0f};
  params::UINTSclaleTo<float> drift{20, 0.00025f, 0.0f};
  params::UINTSclaleTo<float> wavelength{20, 0.0005f, 0.001f};
  params::MediaParamT<std::uint32_t> angle{40};  // direction of the water, degrees
  params::UINTSclaleTo<float> shadows{0, 0.01f, 0.0f};
  params::UINTSclaleTo<float> lightHeight{0, 0.1f, 0.0f};
  params::MediaColor color{0xFFFFFF};  // COLORREF: the low byte is red
  DS_ImageFileLink bumpImage{ResourceKey::FromLibrary(u"shared_assets.dll", 89)};

  core::Vec4 direction;
  // Run-time state, not stored.
  gfx::Ref<gfx::Texture> bumpTexture;
  std::array<float, 4> bumpTransform{};

 protected:
  void CopyRuntimeState(const DS_FX_Constructor& from) override;

 private:
  params::ControlList controls;
};
