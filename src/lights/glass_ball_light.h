#pragma once
// The glass ball layer: the composed slide shown inside a glass ball.

#include <cstdint>

#include "document/file_link.h"
#include "layers/layer_2d.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

class DS_GlassBallLight : public DS_2D_Light {
 public:
  DS_GlassBallLight();
  void Transfer(FieldIO& io) override;

  ClassHeader ballHeader{u"DS_GlassBallLight", 1};
  DS_ImageFileLink overlayImage1{ResourceKey::FromLibrary(u"shared_assets.dll", 58)};
  DS_ImageFileLink overlayImage2{ResourceKey::FromLibrary(u"shared_assets.dll", 59)};
  DS_ImageFileLink standImage{ResourceKey::FromLibrary(u"shared_assets.dll", 60)};
  DS_ImageFileLink innerImage{ResourceKey::FromLibrary(u"shared_assets.dll", 5)};
  params::UINTSclaleTo<float> motionSpeed{0, 0.02f, 1.0f};  // rate of the layer clock
  params::MediaParamTB<params::tagPOINT> ballPosition;
  params::MediaParamT<std::uint32_t> ballSize{100};
  params::MediaParamT<std::uint32_t> ballLift{0};
  params::MediaParamT<std::int32_t> hidden{0};  // not stored
  params::MediaParamT<std::int32_t> showOverlay1{1};
  params::MediaParamT<std::int32_t> showOverlay2{1};
  params::MediaParamT<std::int32_t> showStand{0};
  params::MediaParamT<std::int32_t> innerMode{0};
  params::MediaParamT<std::int32_t> motion{3};  // 0 still, 1 pan left, 2 pan right, 3 bob
  params::MediaColor gradientTop{0};            // COLORREF
  params::MediaColor gradientBottom{0};
  std::uint8_t stretchInner = 0;
};
