#pragma once
// Fish, and the two families built on them: birds and ghosts.

#include "sprites/sprite_prop.h"

class DS_FishConstructor : public DS_BaseSpriteProp {
 public:
  DS_FishConstructor();
  void Transfer(FieldIO& io) override;

  ClassHeader fishHeader{u"DS_FishConstructor", 1};
  // Largest horizontal and vertical speeds, pixels per clock unit.
  float driftX = 80;
  float driftY = 50;
};

class DS_BirdConstructor : public DS_FishConstructor {
 public:
  DS_BirdConstructor();
  void Transfer(FieldIO& io) override;

  ClassHeader birdHeader{u"DS_BirdConstructor", 1};
};

class DS_GhostConstructor : public DS_FishConstructor {
 public:
  DS_GhostConstructor();
  void Transfer(FieldIO& io) override;

  ClassHeader ghostHeader{u"DS_GhostConstructor", 1};
};
