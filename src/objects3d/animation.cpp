/*
 * Turns a node's local matrix into its world matrix on each Animate call. The butterfly keeps its
 * flight in four Ramps: it poses itself from their current values, steps them by the constructor's
 * timeStep, then lets the view edges and Decide aim them for later frames. It passes the wing beat
 * on through each wing's wingMatrix. The clock's face uses matrices rebuilt when size or placement
 * changes, and its hands ask for the time. In a matrix product the leftmost factor acts on the
 * model first. Constructors are not owned and must outlive their controllers.
 */
#include "objects3d/animation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/random.h"
#include "objects3d/clock_time.h"
#include "objects3d/object_3d.h"

namespace {
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
}  // namespace

// A butterfly size of 250 over 100 gives 2.5, and a size of 0 gives 0.01.
float SizeScaleOf(std::uint32_t size, float divisor) {
  return static_cast<float>(size == 0 ? 1u : size) / divisor;
}

// --- Ramp -------------------------------------------------------------------

void Ramp::Step(float d) {
  if (current == target) return;
  current += d * rate;
  // An overshooting step lands exactly on the target, which the equality tests on bank and heading
  // rely on.
  if ((rate > 0 && current > target) || (rate < 0 && current < target)) current = target;
}

void Ramp::Aim(float newTarget, float newRate) {
  if (newRate != 0) rate = newRate;
  target = newTarget;
  rate = target > current ? std::fabs(rate) : -std::fabs(rate);
}

// --- AC_ButterflyWing -------------------------------------------------------

void AC_ButterflyWing::Animate(DS_Frame& node) {
  node.world = node.local * wingMatrix;
  node.mirror = mirrored;
}

// --- AC_Butterfly -----------------------------------------------------------

AC_Butterfly::AC_Butterfly(DS_ButterflyConstructor* constructor_)
    : constructor(constructor_),
      position(constructor_->RandomPointInView()),
      baseTilt(core::RotationX(0.1745329f)),
      wingMirror(core::Scaling(-1, 1, 1)) {
  const float h = core::RandomUnit() * 360.0f;
  // A random value of 1 would give 360, the same heading as 0.
  heading = {h >= 360.0f ? 0.0f : h, h >= 360.0f ? 0.0f : h, 350};
  params::BindFunction(controls_, constructor->size, this, &AC_Butterfly::OnSizeChanged);
}

void AC_Butterfly::OnSizeChanged(std::uint32_t size) {
  const float s = SizeScaleOf(size, 100.0f);
  sizeScale = core::Scaling(s, s, s);
}

void AC_Butterfly::Animate(DS_Frame& node) {
  const float d = constructor->timeStep;
  const float c = constructor->clock;

  core::Matrix world = core::RotationY(heading.current * kDegrees) * node.local;
  const float turn = heading.current - heading.target;
  if (turn < -5)
    bank.Aim(25, 0);
  else if (turn > 5)
    bank.Aim(-25, 0);
  // A slow butterfly pitches up, by up to 15 degrees.
  if (forwardSpeed.current < 100)
    world = core::RotationX((1 - forwardSpeed.current / 100) * 15 * kDegrees) * world;
  world = baseTilt * world;
  world = core::RotationZ(bank.current * kDegrees) * world;
  // A finished roll starts to level out at once. While the heading is still more than 5 degrees
  // off, the next frame aims it back at 25 or -25.
  if (bank.current == bank.target) bank.Aim(0, 0);

  // Wing beat.
  flapAngle += d * 7 * flapSpeed;
  if (flapAngle > flapMax) flapSpeed = -160;
  if (flapAngle < flapMin) flapSpeed = 100;
  // The body bobs with the beat.
  world = core::Translation(0, -3 * flapAngle / 45, 0) * world;
  // Both wings share one beat, and wingB gets it reflected in x after the rotation. The wings
  // apply these matrices in their own Animate.
  const core::Matrix flap = core::RotationZ(flapAngle * kDegrees);
  if (wingA) {
    wingA->wingMatrix = flap;
    wingA->mirrored = flapAngle > 0 ? 1 : 0;
  }
  if (wingB) {
    wingB->wingMatrix = flap * wingMirror;
    wingB->mirrored = flapAngle < 0 ? 1 : 0;
  }

  // Travel along the heading; y grows downwards.
  const core::Vec3 v = core::TransformNormal({forwardSpeed.current, 0, 0}, core::RotationY(heading.current * kDegrees));
  position.x += d * v.x;
  position.y += d * verticalSpeed.current;
  position.z = 0;
  world = world * core::Translation(position.x, position.y, position.z);

  // The ramps move after the pose is built, so targets aimed below first show in the next frame.
  verticalSpeed.Step(d);
  bank.Step(d);
  heading.Step(d);
  forwardSpeed.Step(d);

  // The band's edges, in view pixels: back in when outside.
  if (constructor->ViewEdgeTop() > position.y) {
    targetFlightState = 1;
    verticalSpeed.Aim(100, 0);
  } else if (constructor->ViewEdgeBottom() < position.y) {
    targetFlightState = 0;
    verticalSpeed.Aim(-190, 0);
  }
  if (constructor->ViewEdgeLeft() > position.x) {
    heading.Aim(0, 350);
    forwardSpeed.Aim(300, 0);
  } else if (constructor->ViewEdgeRight() < position.x) {
    heading.Aim(-180, 350);
    forwardSpeed.Aim(300, 0);
  }

  Decide(c);
  // The size acts before the bob and the travel, so neither distance grows with the butterfly.
  node.world = sizeScale * world;
}

void AC_Butterfly::Decide(float c) {
  if (flightState == targetFlightState) {
    // At most one choice per 0.25 clock units, and none while a change of flight state is pending.
    if (c - lastDecisionTime <= 0.25f) return;
    switch (core::Random() % 5) {
      case 0:  // climb or hold
        targetFlightState = 0;
        verticalSpeed.Aim(-190 + core::RandomUnit() * 190, 0);
        break;
      case 1:  // sink
        targetFlightState = 1;
        verticalSpeed.Aim(100 + core::RandomUnit() * 50, 0);
        break;
      case 2:
        targetFlightState = 0;
        forwardSpeed.Aim(-25 + core::RandomUnit() * 325, 0);
        break;
      default:
        // Cases 3 and 4 both land here, so two draws in five may turn the butterfly, but only
        // while it flaps and its last turn is complete.
        if (flightState == 0 && heading.current == heading.target) {
          const bool turnAbout = core::RandomEven();
          const float q = 50 + core::RandomUnit() * 300;
          if (turnAbout)
            heading.Aim(155 + core::RandomUnit() * 50, q);
          else
            heading.Aim(-25 + core::RandomUnit() * 50, q);
        }
        break;
    }
    lastDecisionTime = c;
  } else if (targetFlightState == 1) {
    // Starting to glide: the wings sink slowly and stay low.
    flapMax = 0;
    // With flapMin at -55 the glide begins below -27.5, where a flapSpeed of -160 becomes -1.6,
    // about 11 degrees per clock unit.
    if (flapAngle < flapMin / 2) {
      flightState = 1;
      flapSpeed = -std::fabs(flapSpeed) / 100;
    }
  } else {
    // Leaving a glide: beating again.
    flightState = 0;
    flapMax = -flapMin;
    // At forward speed 300 the first beat speed lies between -160 and 50; crossing a limit then
    // restores the usual speeds.
    flapSpeed = forwardSpeed.current > 20
                    ? -160 + core::RandomUnit() * (forwardSpeed.current / 3 - 50 + 160)
                    : 160;
  }
}

// --- AC_Static --------------------------------------------------------------

AC_Static::AC_Static(DS_ClockConstructor* constructor_) : constructor(constructor_) {
  params::BindFunction(controls_, constructor->size, this, &AC_Static::OnSizeChanged);
  OnSizeChanged();
  params::BindFunction(controls_, constructor->placement, this, &AC_Static::OnPlacementChanged);
  OnPlacementChanged();
}

void AC_Static::PlaceEdges() {
  params::MediaRectangle& p = constructor->placement;
  // In 64 bits, kept within an int: a giant size or a far centre from the
  // document never wraps an edge around.
  const std::int64_t h = constructor->size.value / 2;
  const std::int64_t cx = p.extra1.value, cy = p.extra2.value;
  const auto edge = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  p.x1.SetValue(edge(cx - h));
  p.x2.SetValue(edge(cx + h));
  p.y1.SetValue(edge(cy - h));
  p.y2.SetValue(edge(cy + h));
}

void AC_Static::OnSizeChanged() {
  PlaceEdges();
  const float s = SizeScaleOf(constructor->size.value, 1.0f);
  sizeMatrix = core::Scaling(s, s, s);
}

void AC_Static::OnPlacementChanged() {
  // The edges are derived from centre and size and never read here, so this overwrites an edge set
  // by hand.
  PlaceEdges();
  centreMatrix = core::Translation(static_cast<float>(constructor->placement.extra1.value),
                                   static_cast<float>(constructor->placement.extra2.value), 0);
}

// Scaling comes before the local matrix, so an offset within that matrix is not scaled.
void AC_Static::Animate(DS_Frame& node) { node.world = sizeMatrix * node.local * centreMatrix; }

// --- AC_ClockArrow ----------------------------------------------------------

void AC_ClockArrow::Animate(DS_Frame& node) {
  objects3d::TimeOfDay now;
  // Without a time the hand stays where it was.
  if (objects3d::CurrentTimeOfDay(now)) angle = objects3d::HandAngle(now, isHourHand != 0);
  node.world = node.local * core::RotationY(angle * kDegrees);
}
