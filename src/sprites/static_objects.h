#pragma once
// Static pictures, and the two families that reuse their placement: swaying
// flowers and flickering discharges.

#include <memory>

#include "core/math.h"
#include "sprites/sprite_prop.h"

// The sideways shear of a picture that leans by lean degrees away from
// upright (90 is upright): the x its height axis moves per unit down. The
// lean is kept within 1 degree of lying flat, where the shear would grow
// without bound (an amplitude of 90 degrees or more would reach it).
float LeanShear(float lean);

class DS_StatObjConstructor : public DS_BaseSpriteProp {
 public:
  static constexpr std::int32_t kCurrentVersion = 2;

  DS_StatObjConstructor();
  void Transfer(FieldIO& io) override;

  // The sprite array, marked as a placed picture for the bounds marker.
  std::unique_ptr<DS_ABObj> CreateObject() override;
  // The picture's bounding box (placement) instead of the view rectangle.
  core::QuadSpec GetViewQuad() const override;
  bool HitTest(float x, float y) override;

  // The picture at the placement's centre, turned by rotation; the
  // placement's edges become the turned picture's bounding box.
  void SpawnSprite(SpriteInstance& sprite) override;
  // A static picture stays where it was spawned.
  void UpdateSprite(SpriteInstance& sprite) override {}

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

  // The sway: the picture leans about the middle of its lower edge.
  void UpdateSprite(SpriteInstance& sprite) override;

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

  // A random sheet frame other than index; frame 0 for a sheet of one
  // frame (or none), which has no other frame to show.
  std::uint32_t NextFrame(std::uint32_t index) const override;

  ClassHeader dischargeHeader{u"DS_DischargeConstructor", 1};
};
