#pragma once
// Four small sprite families: sparkles, fog, lightning and grass.

#include "sprites/sprite_prop.h"

class DS_SparkleConstructor : public DS_BaseSpriteProp {
 public:
  DS_SparkleConstructor();
  void Transfer(FieldIO& io) override;

  ClassHeader sparkleHeader{u"DS_SparkleConstructor", 1};
};

class DS_FogConstructor : public DS_BaseSpriteProp {
 public:
  DS_FogConstructor();
  void Transfer(FieldIO& io) override;

  ClassHeader fogHeader{u"DS_FogConstructor", 1};
  // Largest drift, pixels per clock unit.
  float driftX = 40;
  float driftY = 40;
};

class DS_LightingConstructor : public DS_BaseSpriteProp {
 public:
  DS_LightingConstructor();
  void Transfer(FieldIO& io) override;

  ClassHeader lightingHeader{u"DS_LightingConstructor", 1};
};

class DS_GrassConstructor : public DS_BaseSpriteProp {
 public:
  DS_GrassConstructor();
  void Transfer(FieldIO& io) override;

  ClassHeader grassHeader{u"DS_GrassConstructor", 1};
  // The largest lean of a blade, degrees.
  float swayAmplitude = 3;
};
