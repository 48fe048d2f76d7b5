#pragma once
// Fish, and the two families built on them: birds and ghosts.

#include "sprites/sprite_prop.h"

class DS_FishConstructor : public DS_BaseSpriteProp {
 public:
  DS_FishConstructor();
  void Transfer(FieldIO& io) override;

  // A random speed within the drifts at a random point, facing its way.
  void SpawnSprite(SpriteInstance& sprite) override;
  // Swim; turn round once wholly past the left or right edge; bounce off
  // the top and bottom; now and then a new speed on the same heading.
  void UpdateSprite(SpriteInstance& sprite) override;

  // magnitude with the sprite's heading: the sign of its horizontal
  // velocity, or, while that is 0, the way it faces (halfWidth < 0: left).
  static float OnHeading(float magnitude, const SpriteInstance& sprite);

  ClassHeader fishHeader{u"DS_FishConstructor", 1};
  // Largest horizontal and vertical speeds, pixels per clock unit.
  float driftX = 80;
  float driftY = 50;
};

class DS_BirdConstructor : public DS_FishConstructor {
 public:
  DS_BirdConstructor();
  void Transfer(FieldIO& io) override;

  // The fish's swim, then a brisk horizontal pace and a tendency to sink.
  void UpdateSprite(SpriteInstance& sprite) override;

  ClassHeader birdHeader{u"DS_BirdConstructor", 1};
};

class DS_GhostConstructor : public DS_FishConstructor {
 public:
  DS_GhostConstructor();
  void Transfer(FieldIO& io) override;

  // The fish's spawn at a random point in the pulse.
  void SpawnSprite(SpriteInstance& sprite) override;
  // The fish's swim, then the pulse: at the bottom of each fade the ghost
  // comes back elsewhere.
  void UpdateSprite(SpriteInstance& sprite) override;

  ClassHeader ghostHeader{u"DS_GhostConstructor", 1};
};
