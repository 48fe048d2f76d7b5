/*
 * Derives a unit direction from the stored angle, then on each clock step scales it by a sway
 * factor and the amount to get the offset sent to the effect. Animate does the computing and Paint
 * only sends the result, so a Paint before the first Animate uses a zero or copied offset.
 */
#include "brushes/move_fx.h"

#include <cmath>
#include <numbers>

#include "document/param_io.h"

namespace {
const bool registered = ConstructorRegistry().Register<DS_MoveFX>(u"DS_MoveFX");
}  // namespace

DS_DirectionBased::DS_DirectionBased() {
  params::BindFunction(controls, angle, this, &DS_DirectionBased::UpdateDirection);
  UpdateDirection();
}

void DS_DirectionBased::UpdateDirection() {
  // Widened to 64 bits before the subtraction, which could overflow in 32 bits for a very negative
  // angle. An angle of 90 gives 270 degrees, a direction of about (0, -1).
  const std::int64_t degrees = 360 - static_cast<std::int64_t>(static_cast<std::int32_t>(angle.value));
  const float theta = static_cast<float>(degrees) * std::numbers::pi_v<float> / 180.0f;
  direction = {std::cos(theta), std::sin(theta), 0, 0};
}

void DS_DirectionBased::DeriveAfterCopy() {
  DS_FX_Constructor::DeriveAfterCopy();
  UpdateDirection();
}

void DS_DirectionBased::Transfer(FieldIO& io) {
  Header(io, directionHeader);
  params::UInt32Set(io, "amount", amount);
  params::UInt32Direct(io, "angle", angle);
  DS_FX_Constructor::Transfer(io);
}

DS_MoveFX::DS_MoveFX() {
  SetBrushDefaults(*this, 91, 50, 0.02f);
  amount.SetScale(0.0002f, 0.0f);
  amount.SetValue(50);
}

void DS_MoveFX::Transfer(FieldIO& io) {
  Header(io, moveHeader);
  params::ULongDirect(io, "moveMode", moveMode);
  DS_DirectionBased::Transfer(io);
}

float MoveSway(float phase, std::int32_t mode) {
  if (mode == 1) return static_cast<float>(FractalNoise(static_cast<double>(phase) * 50.0, 75.0, 0.5, 1));
  return static_cast<float>(std::sin(static_cast<double>(phase)));
}

double DS_MoveFX::PhasePeriod() const { return moveMode.value == 1 ? 1.5 * 4096.0 : 2.0 * std::numbers::pi; }

void DS_MoveFX::Animate(float t) {
  // The base steps the phase first; the sway below reads the new value.
  DS_FX_Constructor::Animate(t);
  const float d = MoveSway(speed.phase, moveMode.value) * amount.derived;
  moveOffset[0] = direction.x * d;
  moveOffset[1] = direction.y * d;
}

void DS_MoveFX::Paint(DS_2D_Light& layer) {
  if (gfx::Effect* fx = effect.Get()) fx->SetFloatArray("Direction", moveOffset);
  ApplyBrush(*this, layer);
}

void DS_MoveFX::CopyRuntimeState(const DS_FX_Constructor& from) {
  DS_DirectionBased::CopyRuntimeState(from);
  // The cast is unchecked, so the source must be a DS_MoveFX.
  const auto& move = static_cast<const DS_MoveFX&>(from);
  moveOffset[0] = move.moveOffset[0];
  moveOffset[1] = move.moveOffset[1];
}
