#pragma once
// Four small sprite families: sparkles, fog, lightning and grass.

#include "sprites/sprite_prop.h"

class DS_SparkleConstructor : public DS_BaseSpriteProp {
 public:
  DS_SparkleConstructor();
  void Transfer(FieldIO& io) override;

  // A slow random drift from a random point, at a random point in the pulse.
  void SpawnSprite(SpriteInstance& sprite) override;
  // Drift, pulse (a new start elsewhere at the bottom of each fade), and a
  // size that swells and shrinks with the alpha.
  void UpdateSprite(SpriteInstance& sprite) override;

  ClassHeader sparkleHeader{u"DS_SparkleConstructor", 1};
};

class DS_FogConstructor : public DS_BaseSpriteProp {
 public:
  DS_FogConstructor();
  void Transfer(FieldIO& io) override;

  // A patch at a random point with a random drift, pulse point and turn.
  void SpawnSprite(SpriteInstance& sprite) override;
  // Drift, bounce off the view's edges, pulse between the alpha bounds
  // (never respawning) and turn by the patch's own small angle per frame.
  void UpdateSprite(SpriteInstance& sprite) override;

  ClassHeader fogHeader{u"DS_FogConstructor", 1};
  // Largest drift, pixels per clock unit.
  float driftX = 40;
  float driftY = 40;
};

class DS_LightingConstructor : public DS_BaseSpriteProp {
 public:
  DS_LightingConstructor();
  void Transfer(FieldIO& io) override;

  // A dark flash at a random place wholly inside the view, tilted by up to
  // 22.5 degrees either way and mirrored half of the time.
  void SpawnSprite(SpriteInstance& sprite) override;
  // A lit flash dies out in 1/6 clock unit and may flicker back; a dark
  // one waits at least a clock unit before it may flash somewhere new.
  void UpdateSprite(SpriteInstance& sprite) override;

  ClassHeader lightingHeader{u"DS_LightingConstructor", 1};
};

class DS_GrassConstructor : public DS_BaseSpriteProp {
 public:
  DS_GrassConstructor();
  void Transfer(FieldIO& io) override;

  // A blade standing on the view's bottom edge at a random x, with a
  // random phase, mirrored half of the time.
  void SpawnSprite(SpriteInstance& sprite) override;
  // The sway: a wave across the view; the blade's foot stays put.
  void UpdateSprite(SpriteInstance& sprite) override;

  ClassHeader grassHeader{u"DS_GrassConstructor", 1};
  // The largest lean of a blade, degrees.
  float swayAmplitude = 3;
};
