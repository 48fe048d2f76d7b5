#pragma once
// The water ring layer: the picture seen through a rippling water surface
// into which stones fall.

#include <cstdint>

#include "layers/layer_2d.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

class DS_WaterRingLight : public DS_2D_Light {
 public:
  static constexpr std::int32_t kCurrentVersion = 2;

  DS_WaterRingLight();

  // Version 2 and later: six settings stored directly, three set and
  // notified; then the mode (every version); then the DS_2D_Light level.
  void Transfer(FieldIO& io) override;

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
};
