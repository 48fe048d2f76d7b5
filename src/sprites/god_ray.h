#pragma once
// God rays: slanted shafts of light across the whole view height.

#include "sprites/constructor_base.h"

class DS_GodRayConstructor : public DS_BaseSpriteProp {
 public:
  DS_GodRayConstructor();
  void Transfer(FieldIO& io) override;
  std::unique_ptr<DS_BaseSpriteProp> Clone() const override { return CloneFamily(*this); }
  // The base levels' settings, then this family's.
  void CopySettings(const DS_GodRayConstructor& from);

  ClassHeader godRayHeader{u"DS_GodRayConstructor", 1};
  // Angle between shaft and horizontal in degrees; 90 is vertical.
  params::MediaParamT<std::uint32_t> rayAngle{80};
};
