#include "lights/glass_ball_light.h"

#include "document/param_io.h"

namespace {
const bool registered = LightRegistry().Register<DS_GlassBallLight>(u"DS_GlassBallLight");
}  // namespace

DS_GlassBallLight::DS_GlassBallLight() = default;

void DS_GlassBallLight::Transfer(FieldIO& io) {
  Header(io, ballHeader);
  overlayImage1.Transfer(io, "overlayImage1");
  overlayImage2.Transfer(io, "overlayImage2");
  standImage.Transfer(io, "standImage");
  innerImage.Transfer(io, "innerImage");
  params::UInt32Set(io, "motionSpeed", motionSpeed);
  params::PointDirect(io, "ballPosition", ballPosition);
  params::UInt32Direct(io, "ballSize", ballSize);
  params::UInt32Direct(io, "ballLift", ballLift);
  params::ULongDirect(io, "showOverlay1", showOverlay1);
  params::ULongDirect(io, "showOverlay2", showOverlay2);
  params::ULongDirect(io, "showStand", showStand);
  params::ULongDirect(io, "innerMode", innerMode);
  params::ULongDirect(io, "motion", motion);
  params::Int32Direct(io, "gradientTop", gradientTop);
  params::Int32Direct(io, "gradientBottom", gradientBottom);
  DS_2D_Light::Transfer(io);
}
