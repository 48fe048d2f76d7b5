#include "stand_in_classes.h"

#include "document/scene_document.h"

ClassRegistry<StandInObjConstructor>& StandInConstructors() {
  static ClassRegistry<StandInObjConstructor> registry("ConstructorRegistry");
  return registry;
}

ClassRegistry<StandInLight>& StandInLights() {
  static ClassRegistry<StandInLight> registry("LightRegistry");
  return registry;
}

ClassRegistry<StandInSlide>& StandInSlides() {
  static ClassRegistry<StandInSlide> registry("SlideRegistry");
  return registry;
}

void RegisterStandIns() {
  StandInConstructors().Register<StandInButterfly>(u"DS_ButterflyConstructor");
  StandInLights().Register<StandInLight>(u"DS_2D_Light");
  // Goes into the lights' registry because a slide looks up its light there.
  StandInLights().Register<StandInFlameLight>(u"DS_FlameLight");
  StandInSlides().Register<StandInSlide>(u"DS_SlideContainer");
  SetSlideShowFactory([] { return std::unique_ptr<DS_IOF_Item>(new StandInSlideShow); });
}
