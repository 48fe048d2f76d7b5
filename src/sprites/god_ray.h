#pragma once
// God rays: slanted shafts of light across the whole view height.

#include "sprites/sprite_prop.h"

class DS_GodRayConstructor : public DS_BaseSpriteProp {
 public:
  DS_GodRayConstructor();
  void Transfer(FieldIO& io) override;

  // A shaft at a random x, as tall as the view, sheared to rayAngle, with a
  // random drift and a random point in its fade.
  void SpawnSprite(SpriteInstance& sprite) override;
  // Drift (a new drift now and then), fade, and a new place at the bottom
  // of each fade.
  void UpdateSprite(SpriteInstance& sprite) override;

  // The shear of a shaft: the x its height axis moves per pixel down.
  static float ShaftSlope(std::uint32_t angle);

  ClassHeader godRayHeader{u"DS_GodRayConstructor", 1};
  // Angle between shaft and horizontal in degrees; 90 is vertical.
  params::MediaParamT<std::uint32_t> rayAngle{80};
};
