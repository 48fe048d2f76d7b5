#pragma once
// The lake layer: the lower part of the picture becomes a rippling lake
// that mirrors the band above it.

#include <cstdint>
#include <string>

#include "layers/layer_2d.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

class FakeLake2D : public DS_2D_Light {
 public:
  static constexpr std::int32_t kCurrentVersion = 2;

  FakeLake2D();
  void Transfer(FieldIO& io) override;

  ClassHeader lakeHeader{u"FakeLake2D", kCurrentVersion};
  params::MediaSpeedParam rippleSpeed{50, 0.02f, 0.0f};
  params::UINTSclaleTo<float> bumpTiling{100, 0.01f, 0.0f};
  params::UINTSclaleTo<float> waterLine{25, -0.005f, 0.5f};  // the lowest fraction covered
  params::UINTSclaleTo<float> bumpShade{100, 0.01f, 0.0f};
  params::UINTSclaleTo<float> tintOpacity{31, 0.008f, 0.0f};
  params::UINTSclaleTo<float> tintFade{58, 0.01f, 0.0f};
  params::MediaParamT<std::uint32_t> bumpHeight{25};
  params::MediaParamT<std::uint32_t> bandHeight{7};     // picture pixels
  params::MediaParamT<std::int32_t> reflectionDetail{1};
  params::MediaColor lakeColour{0x408000};               // red in bits 0-7
  // Key of the lake's bump map among the resource manager's GUID files, in
  // the registry text form the document stores.
  std::u16string lakeId;
  std::u16string lakeLabel;
  std::uint8_t lakeFlag = 1;
};
