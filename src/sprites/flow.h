#pragma once
// Flow and rain: a stream of sprites travelling in one direction with a
// sideways wobble.

#include "core/math.h"
#include "sprites/sprite_prop.h"

class DS_FlowConstructor : public DS_BaseSpriteProp {
 public:
  static constexpr std::int32_t kCurrentVersion = 3;

  DS_FlowConstructor();
  void Transfer(FieldIO& io) override;
  // The angle and the wobble settings are stored without notification: a
  // copy derives its direction and wobble rates from them afresh.
  void DeriveAfterCopy() override;

  // A sprite at a random point of the view with a random wobble.
  void SpawnSprite(SpriteInstance& sprite) override;
  // Travel along the flow with the wobble, wrap round a full view or bounce
  // inside a band, face the motion, and now and then a new wobble.
  void UpdateSprite(SpriteInstance& sprite) override;

  ClassHeader flowHeader{u"DS_FlowConstructor", kCurrentVersion};
  // Direction of travel in degrees: 0 right, 90 up, 180 left, 270 down.
  params::MediaParamT<std::uint32_t> flowAngle{0};
  // Wobble amplitude, 3 x setting pixels per clock unit.
  params::MediaFloat<unsigned int> wobbleAmount{0, 3.0f, 0.0f};
  // Wobble decisions, 0.25 x setting per clock unit.
  params::MediaFloat<unsigned int> wobbleRate{0, 0.25f, 0.0f};
  float flowSpeed = 0;
  // 0 upright, 1 turned to the direction, 2 mirrored when moving left,
  // 3 mirrored when moving up.
  params::MediaParamT<std::int32_t> orientation{0};

  // Derived from flowAngle (and flowSpeed) by the angle control.
  core::Matrix flowRotation = core::Identity();
  core::Vec3 flowVector;
  core::Vec3 sideVector;

 protected:
  void UpdateFlow(std::uint32_t angle);
  // Spawn steps after the placement: size, colour and upright or turned
  // axes.
  void ShapeSprite(SpriteInstance& sprite) const;

  params::ControlList flowControls;
};

class DS_RainConstructor : public DS_FlowConstructor {
 public:
  DS_RainConstructor();
  void Transfer(FieldIO& io) override;

  // The flow's spawn with a random point in the fade; turned drops are
  // turned once more so that the default downward rain falls upright.
  void SpawnSprite(SpriteInstance& sprite) override;
  // The flow's motion, then the fade.
  void UpdateSprite(SpriteInstance& sprite) override;

  ClassHeader rainHeader{u"DS_RainConstructor", 1};
  // A fixed turn by 270 degrees about z.
  core::Matrix dropRotation;
};
