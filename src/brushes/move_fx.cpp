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
