#pragma once
// Fish, and the two families built on them: birds and ghosts.

#include "sprites/sprite_prop.h"

class DS_FishConstructor : public DS_BaseSpriteProp {
 public:
  DS_FishConstructor();
  void Transfer(FieldIO& io) override;
  std::unique_ptr<DS_BaseSpriteProp> Clone() const override { return CloneFamily(*this); }
  // The base levels' settings, then this family's.
  void CopySettings(const DS_FishConstructor& from);

  ClassHeader fishHeader{u"DS_FishConstructor", 1};
  // Largest horizontal and vertical speeds, pixels per clock unit.
  float driftX = 80;
  float driftY = 50;
};

class DS_BirdConstructor : public DS_FishConstructor {
 public:
  DS_BirdConstructor();
  void Transfer(FieldIO& io) override;
  std::unique_ptr<DS_BaseSpriteProp> Clone() const override { return CloneFamily(*this); }
  // The base levels' settings, then this family's.
  void CopySettings(const DS_BirdConstructor& from);

  ClassHeader birdHeader{u"DS_BirdConstructor", 1};
};

class DS_GhostConstructor : public DS_FishConstructor {
 public:
  DS_GhostConstructor();
  void Transfer(FieldIO& io) override;
  std::unique_ptr<DS_BaseSpriteProp> Clone() const override { return CloneFamily(*this); }
  // The base levels' settings, then this family's.
  void CopySettings(const DS_GhostConstructor& from);

  ClassHeader ghostHeader{u"DS_GhostConstructor", 1};
};
