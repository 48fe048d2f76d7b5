#include "sprites/small_families.h"

#include "document/registry.h"

namespace {
const bool sparkle_registered =
    Register(ConstructorRegistry(), u"DS_SparkleConstructor", IOF_Virtual_ReaderT<DS_SparkleConstructor>::entry);
const bool fog_registered =
    Register(ConstructorRegistry(), u"DS_FogConstructor", IOF_Virtual_ReaderT<DS_FogConstructor>::entry);
const bool lighting_registered = Register(ConstructorRegistry(), u"DS_LightingConstructor",
                                          IOF_Virtual_ReaderT<DS_LightingConstructor>::entry);
const bool grass_registered =
    Register(ConstructorRegistry(), u"DS_GrassConstructor", IOF_Virtual_ReaderT<DS_GrassConstructor>::entry);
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

void DS_SparkleConstructor::CopySettings(const DS_SparkleConstructor& from) {
  CopySpriteSettings(from);
  sparkleHeader = from.sparkleHeader;
}

void DS_FogConstructor::CopySettings(const DS_FogConstructor& from) {
  CopySpriteSettings(from);
  fogHeader = from.fogHeader;
  driftX = from.driftX;
  driftY = from.driftY;
}

void DS_LightingConstructor::CopySettings(const DS_LightingConstructor& from) {
  CopySpriteSettings(from);
  lightingHeader = from.lightingHeader;
}

void DS_GrassConstructor::CopySettings(const DS_GrassConstructor& from) {
  CopySpriteSettings(from);
  grassHeader = from.grassHeader;
  swayAmplitude = from.swayAmplitude;
}
