#pragma once
// God rays: slanted shafts of light across the whole view height.

#include "sprites/constructor_base.h"

class DS_GodRayConstructor : public DS_BaseSpriteProp {
 public:
  DS_GodRayConstructor();
  void Transfer(FieldIO& io) override;

  ClassHeader godRayHeader{u"DS_GodRayConstructor", 1};
  // Angle between shaft and horizontal in degrees; 90 is vertical.
  params::MediaParamT<std::uint32_t> rayAngle{80};
};
