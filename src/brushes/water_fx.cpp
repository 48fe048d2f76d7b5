#include "brushes/water_fx.h"

#include <cmath>
#include <numbers>

#include "document/param_io.h"

namespace {
const bool registered = ConstructorRegistry().Register<DS_WaterFX>(u"DS_WaterFX");
}  // namespace

DS_WaterFX::DS_WaterFX() {
  SetBrushDefaults(*this, 90, 50, 0.02f);
  maskScale.SetValue(30);
  params::BindFunction(controls, angle, this, &DS_WaterFX::UpdateDirection);
  UpdateDirection();
}

void DS_WaterFX::UpdateDirection() {
  const float phi = static_cast<float>(static_cast<std::int32_t>(angle.value)) * std::numbers::pi_v<float> / 180.0f;
  direction = {std::cos(phi), std::sin(phi), 0, 0};
}

void DS_WaterFX::DeriveAfterCopy() {
  DS_FX_Constructor::DeriveAfterCopy();
  UpdateDirection();
}

void DS_WaterFX::Transfer(FieldIO& io) {
  Header(io, waterHeader);
  params::UInt32Set(io, "shapeFactor", shapeFactor);
  params::UInt32Set(io, "bumpAmplitude", bumpAmplitude);
  params::UInt32Set(io, "drift", drift);
  params::UInt32Set(io, "wavelength", wavelength);
  // Stored directly: the direction keeps its value until a copy recomputes it.
  params::UInt32Direct(io, "angle", angle);
  params::UInt32Set(io, "shadows", shadows);
  params::UInt32Set(io, "lightHeight", lightHeight);
  params::Int32Direct(io, "color", color);
  bumpImage.Transfer(io, "bumpImage");
  DS_FX_Constructor::Transfer(io);
}
