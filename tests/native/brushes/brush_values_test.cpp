// The numbers the brushes hand their effects: the noise, the light brush's
// blink modes, the water brush's derived values and the clock's folding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "brushes/fx_constructor.h"
#include "brushes/light_fx.h"
#include "brushes/water_fx.h"

namespace {

// v(n) written out in 64-bit arithmetic, kept to 32 bits at every step.
double ReferenceValue(std::int64_t n) {
  const std::uint64_t kMask = 0xFFFFFFFFu;
  std::uint64_t m = static_cast<std::uint64_t>(n) & kMask;
  m = (m ^ (m << 13)) & kMask;
  const std::uint64_t inner = (m * m % (kMask + 1) * 15731 + 789221) & kMask;
  const std::uint64_t k = ((m * inner - 771171059) & kMask) & 0x7FFFFFFFu;
  return 1.0 - static_cast<double>(k) / 1073741824.0;
}

TEST(Noise, ValuesAtAndBetweenIntegers) {
  EXPECT_NEAR(Noise1(0.0), -0.28179, 1e-5);
  EXPECT_EQ(Noise1(0.0), 1.0 - static_cast<double>((-771171059) & 0x7FFFFFFF) / 1073741824.0);
  for (std::int32_t n : {0, 1, 2, 17, -1, -40, 65535, 1 << 20, std::numeric_limits<std::int32_t>::max(),
                         std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(NoiseValue(n), ReferenceValue(n));
    // At an integer the weight is 0: exactly v(n).
    EXPECT_EQ(Noise1(static_cast<double>(n)), NoiseValue(n));
  }
  // Half way between the integer toward zero and the next one up: the
  // average of their values.
  for (std::int32_t n : {0, 3, 1000, -7}) {
    SCOPED_TRACE(n);
    const double x = n >= 0 ? n + 0.5 : n - 0.5;
    EXPECT_NEAR(Noise1(x), (NoiseValue(n) + NoiseValue(n + 1)) / 2, 1e-12);
  }
  // Always within [-1, 1].
  for (double x = -50; x < 50; x += 0.37) {
    EXPECT_GE(Noise1(x), -1.0);
    EXPECT_LE(Noise1(x), 1.0);
  }
}

// x beyond the 32-bit range: the integers wrap modulo 2^32 instead of
// overflowing, and values that are no number read as 0.
TEST(Noise, HugeAndNonFiniteInputsHaveDefinedValues) {
  const double two32 = 4294967296.0;
  EXPECT_EQ(Noise1(two32 + 3.25), Noise1(3.25));
  EXPECT_EQ(Noise1(-two32 * 5 - 2.0), Noise1(-2.0));
  // i0 = 2^31 - 1: its neighbour wraps to -2^31.
  const double top = 2147483647.5;
  EXPECT_NEAR(Noise1(top), (NoiseValue(std::numeric_limits<std::int32_t>::max()) +
                            NoiseValue(std::numeric_limits<std::int32_t>::min())) / 2, 1e-12);
  EXPECT_EQ(Noise1(2147483648.0), NoiseValue(std::numeric_limits<std::int32_t>::min()));
  for (double x : {1e15, -1e15, 1e300, -1e300}) {
    EXPECT_TRUE(std::isfinite(Noise1(x))) << x;
    EXPECT_LE(std::fabs(Noise1(x)), 1.0) << x;
  }
  for (double x : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()})
    EXPECT_EQ(Noise1(x), Noise1(0.0)) << x;
}

TEST(Noise, FractalNoiseSumsOctaves) {
  EXPECT_EQ(FractalNoise(12.3, 75, 0.5, 0), 0.0);
  EXPECT_EQ(FractalNoise(12.3, 75, 0.5, -4), 0.0);
  EXPECT_EQ(FractalNoise(12.3, 75, 0.5, 1), Noise1(12.3 / 75));
  EXPECT_DOUBLE_EQ(FractalNoise(400, 75, 0.5, 2), Noise1(400.0 / 75) + 0.5 * Noise1(800.0 / 75));
  EXPECT_DOUBLE_EQ(FractalNoise(400, 75, 0.25, 3),
                   Noise1(400.0 / 75) + 0.25 * Noise1(800.0 / 75) + 0.0625 * Noise1(1600.0 / 75));
}

TEST(LightBrush, BlinkModes) {
  auto smooth = [](float p) { return (std::sin(p * 0.2f) + 1.0f) * 0.5f; };
  auto flicker = [](float p) { return static_cast<float>((FractalNoise(p * 10.0, 75, 0.5, 2) + 1) * 0.5); };
  const struct {
    const char* what;
    std::int32_t mode;
    float phase;
    float want;
  } cases[] = {
      {"smooth at phase 0: half way", 0, 0.0f, 0.5f},
      {"smooth at phase 5", 0, 5.0f, smooth(5.0f)},
      {"smooth at its trough", 0, 15 * std::numbers::pi_v<float> / 2, 0.0f},
      {"on/off at phase 0 (exactly one half) is off", 1, 0.0f, 0.0f},
      {"on/off on the rising half", 1, 5.0f, 1.0f},
      {"on/off on the falling half", 1, 20.0f, 0.0f},
      {"a negative mode is smooth", -3, 5.0f, smooth(5.0f)},
      {"a negative mode at phase 0", -3, 0.0f, 0.5f},
      {"mode 2 flickers", 2, 37.0f, flicker(37.0f)},
      {"mode 9 flickers the same", 9, 37.0f, flicker(37.0f)},
      {"mode 2 at phase 0", 2, 0.0f, flicker(0.0f)},
  };
  for (const auto& c : cases) EXPECT_NEAR(LightBlink(c.phase, c.mode), c.want, 1e-6f) << c.what;
  // The flicker is passed on unclamped: somewhere the two octaves leave
  // [0, 1].
  float low = 1, high = 0;
  for (float p = 0; p < 5000; p += 0.5f) {
    low = std::min(low, LightBlink(p, 2));
    high = std::max(high, LightBlink(p, 2));
  }
  EXPECT_LT(low, 0.0f);
  EXPECT_GT(high, 1.0f);
  EXPECT_GE(low, -0.25f);
  EXPECT_LE(high, 1.25f);
}

// The shipped "Water brush": settings 1, 99, 63, 34, angle 272, 46, 18,
// white.
TEST(WaterBrush, DerivedValuesOfTheShippedBrush) {
  DS_WaterFX water;
  water.shapeFactor.SetValue(1);
  water.bumpAmplitude.SetValue(99);
  water.drift.SetValue(63);
  water.wavelength.SetValue(34);
  water.angle.SetValue(272);
  water.shadows.SetValue(46);
  water.lightHeight.SetValue(18);
  EXPECT_NEAR(water.direction.x, 0.0349f, 1e-4f);
  EXPECT_NEAR(water.direction.y, -0.9994f, 1e-4f);
  const float x = water.direction.x, y = water.direction.y;
  const WaterEffectValues v =
      ComputeWaterValues(water.shapeFactor.derived, water.drift.derived, water.wavelength.derived,
                         water.shadows.derived, water.lightHeight.derived, x, y, water.color.value, 3.0f);
  EXPECT_FLOAT_EQ(v.p1[0], -0.9999f);
  EXPECT_EQ(v.p1[1], -1.0f);
  EXPECT_FLOAT_EQ(v.p1[2], -0.9999f);
  EXPECT_EQ(v.p2[0], 1.0f);
  EXPECT_NEAR(v.p2[1], 1.007122f, 1e-5f);
  EXPECT_EQ(v.p2[2], 1.0f);
  EXPECT_NEAR(v.direction1[0], -27.778f * x, 1e-3f);
  EXPECT_NEAR(v.direction1[1], -27.778f * y, 1e-3f);
  EXPECT_NEAR(v.direction2[0], -0.007875f * x, 1e-7f);
  EXPECT_NEAR(v.direction2[1], -0.007875f * y, 1e-7f);
  EXPECT_FLOAT_EQ(v.shadows, 0.46f);
  EXPECT_NEAR(v.vhalf[0], 0.3484f, 1e-4f);
  EXPECT_NEAR(v.vhalf[1], 0.6967f, 1e-4f);
  EXPECT_NEAR(v.vhalf[2], 0.6271f, 1e-4f);
  EXPECT_EQ(v.color[0], 1.0f);
  EXPECT_EQ(v.color[1], 1.0f);
  EXPECT_EQ(v.color[2], 1.0f);
  EXPECT_EQ(v.time, 6.0f);
}

TEST(WaterBrush, ColourBytesAreRedGreenBlueFromTheLowByte) {
  const WaterEffectValues v = ComputeWaterValues(0.002f, 0.005f, 0.011f, 0, 0, 1, 0, 0x000080FFu, 0);
  EXPECT_EQ(v.color[0], 1.0f);
  EXPECT_NEAR(v.color[1], 0.502f, 1e-3f);
  EXPECT_EQ(v.color[2], 0.0f);
  // No light height: the half vector lies in the picture's plane.
  EXPECT_NEAR(v.vhalf[0], 1 / std::sqrt(5.0f), 1e-6f);
  EXPECT_EQ(v.vhalf[2], 0.0f);
}

// A shape of 0, of exactly 1 and above 2 would send infinities or NaN to
// the effect; every value stays finite, and near the faults the values
// follow the formula.
TEST(WaterBrush, ShapeValuesStayFiniteAtEverySetting) {
  auto middle = [](std::uint32_t setting) {
    params::UINTSclaleTo<float> shape{setting, 0.0001f, 0.0f};
    return ComputeWaterValues(shape.derived, 0.005f, 0.011f, 0, 0, 1, 0, 0xFFFFFF, 0).p2[1];
  };
  for (std::uint32_t setting : {0u, 1u, 2u, 9999u, 10000u, 10001u, 19999u, 20000u, 20001u, 30000u, 4000000000u}) {
    SCOPED_TRACE(setting);
    const float m = middle(setting);
    EXPECT_TRUE(std::isfinite(m));
    EXPECT_LE(std::fabs(m), kWaterShapeLimit);
  }
  // A setting of 0 acts as the smallest one.
  EXPECT_EQ(middle(0), middle(1));
  // Away from the faults the formula holds: A = 0.5 gives k = 3.
  const float k = 3, s = std::sqrt(3.0f);
  EXPECT_NEAR(middle(5000), (k + s) / (k - 1), 1e-5f);
  // At A = 2 and above k is 0: (0 + 0) / (0 - 1).
  EXPECT_EQ(middle(20000), 0.0f);
  EXPECT_EQ(middle(30000), 0.0f);
}

TEST(WaterBrush, BumpTurnsAtFourAndAHalfRadiansPerPhaseUnit) {
  const auto at0 = WaterBumpTransform(0.099f, 0);
  EXPECT_EQ(at0[0], 0.099f);
  EXPECT_EQ(at0[1], -0.0f);
  EXPECT_EQ(at0[2], 0.0f);
  EXPECT_EQ(at0[3], 0.099f);
  const auto at1 = WaterBumpTransform(2.0f, 1.0f);
  EXPECT_NEAR(at1[0], 2 * std::cos(4.5f), 1e-6f);
  EXPECT_NEAR(at1[1], -2 * std::sin(4.5f), 1e-6f);
  EXPECT_NEAR(at1[2], 2 * std::sin(4.5f), 1e-6f);
  EXPECT_NEAR(at1[3], 2 * std::cos(4.5f), 1e-6f);
}

// With speed 1.0 and ten seconds of frames of at most 0.2 s, "Time" is 20.
TEST(WaterBrush, TimeRunsAtTwiceThePhase) {
  DS_WaterFX water;
  for (int frame = 1; frame <= 50; ++frame) water.Animate(frame * 0.2f);
  EXPECT_NEAR(water.speed.phase, 10.0f, 1e-4f);
  const WaterEffectValues v = ComputeWaterValues(0.002f, 0.005f, 0.011f, 0, 0, 1, 0, 0, water.speed.phase);
  EXPECT_NEAR(v.time, 20.0f, 2e-4f);
  EXPECT_EQ(water.bumpTransform, WaterBumpTransform(water.bumpAmplitude.derived, water.speed.phase));
}

// After days of running the clock's phase stays within the brush's period,
// so it keeps its precision, and what the brush shows is what the unfolded
// phase would show.
TEST(BrushClock, PhaseIsFoldedBackByWholePeriods) {
  const double day = 86400;
  DS_LightFX light;  // speed 40: 40 phase units a second
  DS_LightFX flicker;
  flicker.blinkMode.value = 2;
  DS_WaterFX water;  // speed 1
  // A frame rate of 30: the phase starts a frame before three days.
  const double start = 3 * day;
  for (auto* brush : std::initializer_list<DS_FX_Constructor*>{&light, &flicker, &water}) {
    const double period = brush->PhasePeriod();
    ASSERT_GT(period, 0);
    brush->speed.phase = static_cast<float>(std::fmod(start * brush->speed.derived, period));
    brush->speed.lastTime = 0;
  }
  double unfolded = start * 40;
  float previous = LightBlink(light.speed.phase, 0);
  for (int frame = 1; frame <= 2000; ++frame) {
    const float t = frame / 30.0f;
    light.Animate(t);
    flicker.Animate(t);
    water.Animate(t);
    unfolded += 40.0 / 30.0;
    for (auto* brush : std::initializer_list<DS_FX_Constructor*>{&light, &flicker, &water}) {
      EXPECT_GE(brush->speed.phase, 0);
      EXPECT_LT(brush->speed.phase, brush->PhasePeriod());
    }
    const float shown = LightBlink(light.speed.phase, 0);
    EXPECT_NEAR(shown, (std::sin(unfolded * 0.2) + 1) / 2, 2e-3) << frame;
    // Smooth: one frame moves the pulse by at most 0.2 x 1.33 / 2.
    EXPECT_LE(std::fabs(shown - previous), 0.14f) << frame;
    previous = shown;
  }
  // The water turns as the unfolded phase would.
  const double water_unfolded = start + 2000 / 30.0;
  const auto want = WaterBumpTransform(1.0f, static_cast<float>(std::fmod(water_unfolded, 2 * std::numbers::pi / 4.5)));
  const auto got = WaterBumpTransform(1.0f, water.speed.phase);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 2e-3f) << i;
}

TEST(BrushAspect, WidthOverHeightAndOneWithoutHeight) {
  EXPECT_EQ(BrushAspect(1920, 1200), 1.6f);
  EXPECT_EQ(BrushAspect(640, 480), static_cast<float>(640.0 / 480.0));
  EXPECT_EQ(BrushAspect(0, 0), 1.0f);
  EXPECT_EQ(BrushAspect(512, 0), 1.0f);
}

}  // namespace
