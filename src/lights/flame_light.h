#pragma once
// The flame layer: animated fire over the lower part of the picture and an
// optional heat distortion of the composed slide.

#include <cstdint>

#include "document/file_link.h"
#include "layers/layer_2d.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

// The fire quad's pictures.
struct FlameQuad {
  DS_ImageFileLink flameImage{ResourceKey::FromLibrary(u"shared_assets.dll", 7)};
  DS_ImageFileLink noiseImage{ResourceKey::FromLibrary(u"shared_assets.dll", 8)};
};

// The heat distortion's media and settings.
struct HeatDistortion {
  DS_ImageFileLink bumpImage{ResourceKey::FromLibrary(u"shared_assets.dll", 62)};
  DS_HLSLEffectFile effectLink{ResourceKey::FromLibrary(u"shared_assets.dll", 63)};
  params::MediaSpeedParam heatSpeed{50, 0.001f, 0.0f};
  params::UINTSclaleTo<float> strength{25, 0.002f, 0.0f};
  params::UINTSclaleTo<float> bumpScale{88, -0.009f, 1.0f};
  float aspect = 1.0f;  // the picture's height / width
};

class DS_FlameLight : public DS_2D_Light {
 public:
  DS_FlameLight();
  void Transfer(FieldIO& io) override;

  ClassHeader flameHeader{u"DS_FlameLight", 1};
  params::MediaParamT<std::int32_t> showFlame{1};
  params::MediaParamT<std::int32_t> heatDistortion{1};
  // Moves the fire down by 0.5 % of the picture height per unit.
  params::MediaParamT<std::uint32_t> flameOffset{0};
  params::MediaSpeedParam flameSpeed{50, 0.02f, 0.0f};
  FlameQuad flame;
  HeatDistortion heat;
};
