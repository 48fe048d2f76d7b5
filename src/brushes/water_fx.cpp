/*
 * Turns the water brush's settings into effect parameters and paints a 2D layer with them. Prepare
 * picks the bump texture, Animate rebuilds the bump matrix from the clock phase, and Paint derives
 * the other values through ComputeWaterValues, which depends on its arguments alone. The direction
 * is cached: the constructor, the control bound to the angle and DeriveAfterCopy refresh it, while
 * Paint only reads it.
 */
#include "brushes/water_fx.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/scene_context.h"
#include "document/param_io.h"
#include "document/resource_manager.h"

namespace {
// The constant exists for its initializer, which registers the class by name during static
// initialization.
const bool registered = ConstructorRegistry().Register<DS_WaterFX>(u"DS_WaterFX");
}  // namespace

DS_WaterFX::DS_WaterFX() {
  SetBrushDefaults(*this, 90, 50, 0.02f);
  maskScale.SetValue(30);
  params::BindFunction(controls, angle, this, &DS_WaterFX::UpdateDirection);
  UpdateDirection();
}

void DS_WaterFX::UpdateDirection() {
  // The signed cast lets a negative angle survive its unsigned storage: 0xFFFFFFFF counts as -1
  // degree, not as about 4.29 billion.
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

// Over 16 pi the bump turns 72 pi (36 full turns) and the waves 32 pi (16 full turns), so both end
// where they began. A change to either factor needs a new common period here.
double DS_WaterFX::PhasePeriod() const { return 16.0 * std::numbers::pi; }

void DS_WaterFX::CopyRuntimeState(const DS_FX_Constructor& from) {
  DS_FX_Constructor::CopyRuntimeState(from);
  // The cast is unchecked, so from must be a DS_WaterFX.
  const auto& water = static_cast<const DS_WaterFX&>(from);
  bumpTexture = water.bumpTexture;
  bumpTransform = water.bumpTransform;
}

void DS_WaterFX::Prepare(gfx::Ref<gfx::Texture>& maskSlot) {
  // Cleared first, so that without a manager or with an empty image set no texture of an earlier
  // call stays behind.
  bumpTexture = nullptr;
  if (DS_DocResManager* manager = core::CurrentScene().resources) {
    ImageSet& set = manager->GetImageSet(bumpImage);
    if (!set.textures.empty()) bumpTexture = set.textures.front().texture;
  }
  DS_FX_Constructor::Prepare(maskSlot);
}

std::array<float, 4> WaterBumpTransform(float amplitude, float phase) {
  const float half = static_cast<float>(phase * 0.5);
  const float theta = static_cast<float>(half * 9.0);
  const float c = std::cos(theta), s = std::sin(theta);
  return {amplitude * c, -amplitude * s, amplitude * s, amplitude * c};
}

void DS_WaterFX::Animate(float t) {
  DS_FX_Constructor::Animate(t);
  // Reads the phase after the base call, so the matrix and the values Paint derives belong to the
  // same moment.
  bumpTransform = WaterBumpTransform(bumpAmplitude.derived, speed.phase);
}

WaterEffectValues ComputeWaterValues(float shape, float drift, float wavelength, float shadows, float light_height,
                                     float x, float y, std::uint32_t color, float phase) {
  WaterEffectValues v;
  v.direction1[0] = -x * 0.5f / wavelength;
  v.direction1[1] = -y * 0.5f / wavelength;
  v.direction2[0] = -x * (0.5f * drift);
  v.direction2[1] = -y * (0.5f * drift);
  v.p1[0] = shape - 1.0f;
  v.p1[1] = -1.0f;
  v.p1[2] = shape - 1.0f;
  // A of 0 would make k infinite and A above 2 its root imaginary.
  const float a = std::isfinite(shape) && shape >= 0.0001f ? shape : 0.0001f;
  const float k = std::max(static_cast<float>(2.0f / a - 1.0f), 0.0f);
  const float s = std::sqrt(k);
  // A = 0.5 gives k = 3 and a middle of (3 + 1.732) / 2 = 2.366. Close to A = 1 the quotient grows
  // without bound, positive below 1 and negative above, hence the clamp to both sides.
  float middle = k == 1.0f ? kWaterShapeLimit : (k + s) / (k - 1.0f);
  middle = std::clamp(middle, -kWaterShapeLimit, kWaterShapeLimit);
  v.p2[0] = 1.0f;
  v.p2[1] = middle;
  v.p2[2] = 1.0f;
  v.time = 2.0f * phase;
  v.shadows = shadows;
  const float lx = 0.0f + 1.0f, ly = 2.0f, lz = 0.0f + light_height;
  // The fixed x and y parts keep the length at sqrt(5) or more, so a light height of 0 is no
  // division by zero: it gives (0.447, 0.894, 0).
  const float length = std::sqrt(lx * lx + ly * ly + lz * lz);
  v.vhalf[0] = lx / length;
  v.vhalf[1] = ly / length;
  v.vhalf[2] = lz / length;
  v.color[0] = static_cast<float>(color & 0xFFu) / 255.0f;
  v.color[1] = static_cast<float>((color >> 8) & 0xFFu) / 255.0f;
  v.color[2] = static_cast<float>((color >> 16) & 0xFFu) / 255.0f;
  return v;
}

void DS_WaterFX::Paint(DS_2D_Light& layer) {
  gfx::Effect* fx = effect.Get();
  if (fx) {
    const WaterEffectValues v =
        ComputeWaterValues(shapeFactor.derived, drift.derived, wavelength.derived, shadows.derived,
                           lightHeight.derived, direction.x, direction.y, color.value, speed.phase);
    fx->SetTexture("BumpMap", bumpTexture.Get());
    fx->SetFloatArray("BampTrans", bumpTransform);
    fx->SetFloatArray("P1", v.p1);
    fx->SetFloatArray("P2", v.p2);
    fx->SetFloat("Time", v.time);
    fx->SetFloatArray("Direction1", v.direction1);
    fx->SetFloatArray("Direction2", v.direction2);
    fx->SetFloat("Shadows", v.shadows);
    fx->SetFloatArray("Vhalf", v.vhalf);
    fx->SetFloatArray("Color", v.color);
  }
  // Runs without an effect too; only the parameters are skipped then.
  ApplyBrush(*this, layer);
}
