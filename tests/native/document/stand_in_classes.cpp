#include "stand_in_classes.h"

#include "document/scene_document.h"

void RegisterStandIns() {
  Register(ConstructorRegistry(), u"DS_ButterflyConstructor", IOF_Virtual_ReaderT<StandInButterfly>::entry);
  Register(LightRegistry(), u"DS_2D_Light", IOF_Virtual_ReaderT_II<StandInLight, StandInLight>::entry);
  Register(LightRegistry(), u"DS_FlameLight", IOF_Virtual_ReaderT_II<StandInFlameLight, StandInLight>::entry);
  Register(SlideRegistry(), u"DS_SlideContainer", IOF_Virtual_ReaderT_II<StandInSlide, StandInSlide>::entry);
  SetSlideShowFactory([] { return std::unique_ptr<DS_IOF_Item>(new StandInSlideShow); });
}
