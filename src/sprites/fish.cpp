#include "sprites/fish.h"

namespace {
const bool fish_registered = ConstructorRegistry().Register<DS_FishConstructor>(u"DS_FishConstructor");
const bool bird_registered = ConstructorRegistry().Register<DS_BirdConstructor>(u"DS_BirdConstructor");
const bool ghost_registered = ConstructorRegistry().Register<DS_GhostConstructor>(u"DS_GhostConstructor");
}  // namespace

DS_FishConstructor::DS_FishConstructor() = default;

void DS_FishConstructor::Transfer(FieldIO& io) {
  Header(io, fishHeader);
  io.Float("driftX", driftX);
  io.Float("driftY", driftY);
  DS_BaseSpriteProp::Transfer(io);
}

DS_BirdConstructor::DS_BirdConstructor() = default;

void DS_BirdConstructor::Transfer(FieldIO& io) {
  Header(io, birdHeader);
  DS_FishConstructor::Transfer(io);
}

DS_GhostConstructor::DS_GhostConstructor() {
  driftX = 50;
  driftY = 50;
  pulseSpeed = 0.66f;
  transparency.SetValue(50);
  minScale = 1;
  maxScale = 1;
}

void DS_GhostConstructor::Transfer(FieldIO& io) {
  Header(io, ghostHeader);
  DS_FishConstructor::Transfer(io);
}
