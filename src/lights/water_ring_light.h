#pragma once
// The water ring layer: the picture seen through a rippling water surface
// into which stones fall.

#include <cstdint>

#include "core/math.h"
#include "gfx/types.h"
#include "layers/layer_2d.h"
#include "lights/water_surface.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

class DS_WaterRingLight : public DS_2D_Light {
 public:
  static constexpr std::int32_t kCurrentVersion = 2;

  DS_WaterRingLight();

  // Version 2 and later: six settings stored directly, three set and
  // notified; then the mode (every version); then the DS_2D_Light level.
  void Transfer(FieldIO& io) override;

  // What the settings mean for the water.
  float GainFactor() const;      // k = 1 + 0.02 x waveGain
  float RowFactor() const;       // 1 + 0.01 x rowDensity
  float ColumnFactor() const;    // 1 + 0.01 x gridDensity
  float StoneStrength() const;   // 0.1 + 0.007 x dropStrength
  // Velocity kept per step: 0.9 at setting 0, 0.99 at 50, 0.999 at 100,
  // linear in between.
  float DampingFactor() const;
  float RefractionDepth() const;  // g = 0.01 x refractionDepth
  // Black but for the specular glints of the light.
  gfx::Material WaterMaterial() const;

  // Camera straight above the water, looking down the y axis.
  void SetUpCamera();
  // Gain, stone strength, damping and depth of the surface from the settings.
  void ApplySurfaceSettings();
  // A new grid in the picture's proportions (30 units high) and a first stone.
  void ResizeWater();
  // Stones fall at the drop rate; the water moves on by one frame.
  void Move(float time);

  ClassHeader ringHeader{u"DS_WaterRingLight", kCurrentVersion};
  // 1: water over the composed slide; otherwise over the picture only.
  params::MediaParamT<std::int32_t> waterMode{0};
  params::MediaParamT<std::uint32_t> waveGain{0};
  params::MediaParamT<std::uint32_t> rowDensity{0};
  params::MediaParamT<std::uint32_t> gridDensity{0};
  params::MediaParamT<std::uint32_t> dropStrength{50};
  params::MediaParamT<std::uint32_t> damping{50};
  params::MediaParamT<std::uint32_t> refractionDepth{20};
  params::UINTSclaleTo<float> dropRate{30, 0.0166667f, 0.0f};      // stones per second
  params::UINTSclaleTo<float> specularLevel{90, 0.01f, 0.0f};
  params::UINTSclaleTo<float> specularPower{50, 0.8f, 0.0f};

  WaterSurface surface;
  core::Vec3 lightDirection{0.5f, -1.0f, 1.0f};
  gfx::ColorValue lightColour{1, 1, 1, 1};
  core::Matrix world = core::Identity();
  core::Matrix camera = core::Identity();
  core::Matrix view = core::Identity();
  core::Matrix projection = core::Identity();
  float lastDropTime = 0;
};
