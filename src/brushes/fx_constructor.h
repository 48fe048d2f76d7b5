#pragma once
// The shader brush base: a brush repaints the background picture through a
// compiled effect where its mask (an 8-bit coverage image kept by the
// document's resource manager under the brush's GUID) allows.

#include <cstdint>
#include <string>

#include "document/file_link.h"
#include "objects/constructor_base.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

class DS_FX_Constructor : public DS_ABObj_Constructor {
 public:
  DS_FX_Constructor();

  // The DS_FX_Constructor level: header, speed (set and notified), the
  // background flag, the mask key (GUID text, label, flag), the effect link,
  // then the DS_ABObj_Constructor level.
  void Transfer(FieldIO& io) override;

  ClassHeader fxHeader{u"DS_FX_Constructor", 1};
  // The brush's clock; its phase is the time base of every brush animation.
  params::MediaSpeedParam speed{0, 1.0f, 0.0f};
  // Nonzero: the brush works on the picture composed so far.
  params::MediaParamT<std::int32_t> useBackground{0};
  DS_HLSLEffectFile effectLink;
  // Not stored: a per-class constant.
  params::UINTSclaleTo<float> maskScale{50, 0.02f, 0.0f};
  // The mask key. The GUID is kept in the registry text form in which the
  // document stores it and the resource manager files the mask.
  std::u16string maskId;
  std::u16string maskLabel;
  std::uint8_t maskFlag = 1;
};

// Where the concrete brushes set their base-level defaults.
void SetBrushDefaults(DS_FX_Constructor& brush, std::int64_t effect_resource, std::uint32_t speed_setting,
                      float speed_scale);
