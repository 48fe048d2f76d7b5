#pragma once
// Direction-based brushes: a direction given as an angle and an amount.
// DS_MoveFX sways the masked picture back and forth along the direction.

#include "brushes/fx_constructor.h"
#include "core/math.h"
#include "params/function_controls.h"

class DS_DirectionBased : public DS_FX_Constructor {
 public:
  DS_DirectionBased();
  void Transfer(FieldIO& io) override;
  // The angle is stored without notification: a copy derives its direction
  // afresh.
  void DeriveAfterCopy() override;

  // direction = (cos t, sin t, 0, 0) with t = (360 - angle) degrees.
  void UpdateDirection();

  ClassHeader directionHeader{u"DS_DirectionBased", 1};
  params::UINTSclaleTo<float> amount{0, 1.0f, 0.0f};  // length of the sway
  params::MediaParamT<std::uint32_t> angle{0};         // degrees

  core::Vec4 direction;

 private:
  params::ControlList controls;
};

// The sway's length factor at phase p: one octave of fractal noise of 50 p
// in noise mode (1), sin p otherwise.
float MoveSway(float phase, std::int32_t mode);

class DS_MoveFX : public DS_DirectionBased {
 public:
  DS_MoveFX();
  void Transfer(FieldIO& io) override;
  // The clock, then moveOffset = direction x MoveSway x amount.
  void Animate(float t) override;
  // "Direction" = moveOffset, then ApplyBrush.
  void Paint(DS_2D_Light& layer) override;
  // "Main" blends by the mask's coverage.
  bool MainKeepsUnmaskedPixels() const override { return true; }
  // The sine repeats after 2 pi phase units. The noise never repeats; it is
  // folded back after 6144 units (1.5 x 4096, where its argument reaches a
  // whole integer), where the sway jumps as noise does anyway.
  double PhasePeriod() const override;

  ClassHeader moveHeader{u"DS_MoveFX", 1};
  params::MediaParamT<std::int32_t> moveMode{0};  // 1: noise; otherwise sine
  float moveOffset[2] = {0, 0};                   // runtime: the value sent as "Direction"

 protected:
  void CopyRuntimeState(const DS_FX_Constructor& from) override;
};
