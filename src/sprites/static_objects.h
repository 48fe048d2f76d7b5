#pragma once
// Static pictures, and the two families that reuse their placement: swaying
// flowers and flickering discharges.

#include "core/math.h"
#include "sprites/sprite_prop.h"

class DS_StatObjConstructor : public DS_BaseSpriteProp {
 public:
  static constexpr std::int32_t kCurrentVersion = 2;

  DS_StatObjConstructor();
  void Transfer(FieldIO& io) override;

  ClassHeader statObjHeader{u"DS_StatObjConstructor", kCurrentVersion};
  // x1, x2, y1, y2: the picture's bounding box in view pixels (an output);
  // extra1, extra2: the picture's centre, which places it.
  params::MediaRectangle placement;
  // Degrees; positive turns the picture counter-clockwise on screen.
  params::MediaParamT<std::uint32_t> rotation{0};
  core::Matrix rotationMatrix = core::Identity();
};

class DS_FlowerConstructor : public DS_StatObjConstructor {
 public:
  DS_FlowerConstructor();
  void Transfer(FieldIO& io) override;

  ClassHeader flowerHeader{u"DS_FlowerConstructor", 1};
  // The largest lean away from upright, degrees.
  float swayAmplitude = 1.5f;
  // Copied along, neither stored nor used.
  std::uint32_t swayReserved = 0;
};

class DS_DischargeConstructor : public DS_StatObjConstructor {
 public:
  DS_DischargeConstructor();
  void Transfer(FieldIO& io) override;

  ClassHeader dischargeHeader{u"DS_DischargeConstructor", 1};
};
