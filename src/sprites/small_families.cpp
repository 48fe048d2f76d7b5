#include "sprites/small_families.h"

namespace {
const bool sparkle_registered = ConstructorRegistry().Register<DS_SparkleConstructor>(u"DS_SparkleConstructor");
const bool fog_registered = ConstructorRegistry().Register<DS_FogConstructor>(u"DS_FogConstructor");
const bool lighting_registered = ConstructorRegistry().Register<DS_LightingConstructor>(u"DS_LightingConstructor");
const bool grass_registered = ConstructorRegistry().Register<DS_GrassConstructor>(u"DS_GrassConstructor");
}  // namespace

DS_SparkleConstructor::DS_SparkleConstructor() { viewOption = 1; }

void DS_SparkleConstructor::Transfer(FieldIO& io) {
  Header(io, sparkleHeader);
  DS_BaseSpriteProp::Transfer(io);
}

DS_FogConstructor::DS_FogConstructor() {
  minAlpha = 0.2f;
  maxAlpha = 1;
  transparency.SetValue(50);
}

void DS_FogConstructor::Transfer(FieldIO& io) {
  Header(io, fogHeader);
  io.Float("driftX", driftX);
  io.Float("driftY", driftY);
  DS_BaseSpriteProp::Transfer(io);
}

DS_LightingConstructor::DS_LightingConstructor() {
  additive.value = 1;
  viewOption = 1;
}

void DS_LightingConstructor::Transfer(FieldIO& io) {
  Header(io, lightingHeader);
  DS_BaseSpriteProp::Transfer(io);
}

DS_GrassConstructor::DS_GrassConstructor() = default;

void DS_GrassConstructor::Transfer(FieldIO& io) {
  Header(io, grassHeader);
  io.Float("swayAmplitude", swayAmplitude);
  DS_BaseSpriteProp::Transfer(io);
}
