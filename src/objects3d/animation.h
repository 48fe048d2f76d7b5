#pragma once
// The animation controllers of the butterfly and the clock.

#include <cstdint>

#include "core/math.h"
#include "objects3d/object_array.h"
#include "params/function_controls.h"

class DS_ButterflyConstructor;
class DS_ClockConstructor;

// A value that moves towards a target at a rate.
struct Ramp {
  float current = 0;
  float target = 0;
  float rate = 0;

  // Moves current by d * rate towards target, stopping at it.
  void Step(float d);
  // A new target; a non-zero rate replaces the stored one. The rate's sign
  // then points from current towards the target.
  void Aim(float newTarget, float newRate);
};

// A wing: its node's world is the node's local matrix turned by wingMatrix.
class AC_ButterflyWing : public DS_AnimationBase {
 public:
  void Animate(DS_Frame& node) override;

  core::Matrix wingMatrix = core::Identity();
  std::uint8_t mirrored = 0;
};

// A butterfly's body: flight, wing beat and the choices it makes.
class AC_Butterfly : public DS_AnimationBase {
 public:
  // Starts at a random point of the view with a random heading, and follows
  // the constructor's size from now on.
  explicit AC_Butterfly(DS_ButterflyConstructor* constructor);
  void Animate(DS_Frame& node) override;

  DS_ButterflyConstructor* constructor;  // not owned
  // Owned by the wing nodes of the same instance.
  AC_ButterflyWing* wingA = nullptr;
  AC_ButterflyWing* wingB = nullptr;
  float flapAngle = 0, flapSpeed = 100, flapMax = 55, flapMin = -55;
  core::Vec3 position;
  Ramp verticalSpeed{50, 50, 250};  // view pixels per clock unit, positive down
  Ramp heading{0, 0, 350};          // degrees about the screen's vertical axis
  Ramp bank{0, 0, 50};              // degrees of roll
  Ramp forwardSpeed{50, 50, 350};   // view pixels per clock unit
  core::Matrix baseTilt;
  core::Matrix wingMirror;
  core::Matrix sizeScale = core::Identity();
  int flightState = 0;  // 0 flapping, 1 gliding
  int targetFlightState = 0;
  float lastDecisionTime = 0;

 private:
  void OnSizeChanged(std::uint32_t size);
  void Decide(float clock);

  params::ControlList controls_;
};

// The clock's face: scaled by the size and moved to the centre.
class AC_Static : public DS_AnimationBase {
 public:
  explicit AC_Static(DS_ClockConstructor* constructor);
  void Animate(DS_Frame& node) override;

  DS_ClockConstructor* constructor;  // not owned
  core::Matrix sizeMatrix = core::Identity();
  core::Matrix centreMatrix = core::Identity();

 private:
  void OnSizeChanged();
  void OnPlacementChanged();
  // The bounding box edges: centre +- half the size.
  void PlaceEdges();

  params::ControlList controls_;
};

// A clock hand, turned to the local time of day.
class AC_ClockArrow : public DS_AnimationBase {
 public:
  explicit AC_ClockArrow(bool hourHand) : isHourHand(hourHand ? 1 : 0) {}
  void Animate(DS_Frame& node) override;

  std::uint8_t isHourHand;
  // The angle last shown, kept while the time cannot be told.
  float angle = 0;
};

// The scale a size setting gives: size / divisor, with a size of 0 taken as
// 1 so that the matrices stay invertible.
float SizeScaleOf(std::uint32_t size, float divisor);
