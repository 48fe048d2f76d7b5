/*
 * Checks how brush records are read, written and constructed. Records are laid out by hand as
 * bytes or filled in as objects, then read through the constructor registry and compared field by
 * field. A parameter has a stored `value` and may have a `derived` number: SetValue updates both
 * and can recompute a direction, while assigning `value` touches nothing else. Reading uses the
 * first way for some fields and the second for others, so the tests look at both sides of a
 * parameter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "brushes/background_copy.h"
#include "brushes/light_fx.h"
#include "brushes/move_fx.h"
#include "brushes/pattern_brush.h"
#include "brushes/underwater_fx.h"
#include "brushes/water_fx.h"
#include "brushes/waves_fx.h"
#include "core/guid.h"
#include "records/record_test_util.h"

using namespace records_test;

namespace {

// Each new brush makes its own mask id, so only a fixed text like this one can show that the
// stored id was read.
const std::u16string kGuid = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// Builds the part that ends each brush's bytes: the DS_FX_Constructor level with speed, background
// switch, mask id, label, flag and effect link, then the DS_ABObj_Constructor level with the name.
// The order is the record's layout; a brush puts its own fields in front.
Bytes FxLevel(std::uint32_t speed, std::int64_t effect, const std::u16string& name) {
  Bytes b;
  b.header(u"DS_FX_Constructor", 1).u32(speed).u32(0).str(kGuid).str(u"").u8({1});
  b.link(u"shared_assets.dll", effect);
  b.header(u"DS_ABObj_Constructor", 1).str(name);
  return b;
}

TEST(BrushRecords, BlinkingBrushReadsFieldByField) {
  Bytes b;
  // The brush's own fields are the amount, 40, and the blink mode, 0; the shared levels follow.
  b.header(u"DS_LightFX", 1).u32(40).u32(0).append(FxLevel(40, 76, u"Blinking brush"));
  auto light = Read<DS_LightFX>(b.data(), ConstructorRegistry());
  ASSERT_TRUE(light);
  EXPECT_EQ(light->amount.value, 40u);
  // The amount is a percentage: 40 becomes 0.4.
  EXPECT_FLOAT_EQ(light->amount.derived, 0.4f);
  EXPECT_EQ(light->blinkMode.value, 0);
  EXPECT_EQ(light->speed.value, 40u);
  EXPECT_EQ(light->speed.derived, 40.0f);  // set and notified with the class's scale 1.0
  EXPECT_EQ(light->useBackground.value, 0);
  EXPECT_EQ(light->maskId, kGuid);
  EXPECT_EQ(light->maskLabel, u"");
  EXPECT_EQ(light->maskFlag, 1);
  EXPECT_EQ(light->effectLink.key, ResourceKey(u"shared_assets.dll", 76));
  EXPECT_EQ(light->name, u"Blinking brush");
  // Nothing was changed since reading, so writing must give back the same bytes.
  EXPECT_EQ(Write(*light), b.data());
  ExpectEveryPrefixFails(b.data(), ConstructorRegistry());
}

TEST(BrushRecords, WaterBrushStoresTheAngleWithoutTellingItsControl) {
  Bytes b;
  // In order: shape factor 1, bump amplitude 99, drift 63, wavelength 34, angle 272, shadows 46,
  // light height 18, then the colour. The bump image's link with stamp 89 comes before the shared
  // levels, whose effect link has stamp 90.
  b.header(u"DS_WaterFX", 1).u32(1).u32(99).u32(63).u32(34).u32(272).u32(46).u32(18).i32(0x00FFFFFF);
  b.link(u"shared_assets.dll", 89).append(FxLevel(42, 90, u"Water brush"));
  auto water = Read<DS_WaterFX>(b.data(), ConstructorRegistry());
  ASSERT_TRUE(water);
  EXPECT_FLOAT_EQ(water->shapeFactor.derived, 0.0001f);
  // Reading recomputes these derived values with a scale for each field: a drift of 63 at 0.00025
  // a step gives 0.01575, and shadows of 46 give 0.46.
  EXPECT_FLOAT_EQ(water->drift.derived, 0.01575f);
  EXPECT_FLOAT_EQ(water->wavelength.derived, 0.018f);
  EXPECT_FLOAT_EQ(water->shadows.derived, 0.46f);
  EXPECT_FLOAT_EQ(water->lightHeight.derived, 1.8f);
  EXPECT_EQ(water->angle.value, 272u);
  // The direction still belongs to the constructed angle of 40 degrees.
  EXPECT_NEAR(water->direction.x, std::cos(40 * std::numbers::pi / 180), 1e-6);
  // At 40 degrees the direction is about (0.77, 0.64); had reading applied the stored 272 it would
  // be about (0.03, -1).
  EXPECT_NEAR(water->direction.y, std::sin(40 * std::numbers::pi / 180), 1e-6);
  // A later change through the parameter recomputes it.
  water->angle.SetValue(272);  // equal: nothing happens
  // After a read, setting the angle to the value it already holds does not bring the direction up
  // to date; only a different value does.
  EXPECT_NEAR(water->direction.y, std::sin(40 * std::numbers::pi / 180), 1e-6);
  water->angle.SetValue(90);
  EXPECT_NEAR(water->direction.y, 1.0, 1e-6);
  EXPECT_FLOAT_EQ(water->speed.derived, 0.84f);
  EXPECT_FLOAT_EQ(water->maskScale.derived, 0.6f);
  EXPECT_EQ(water->color.value, 0x00FFFFFFu);
  // Puts the stored angle back without notifying. The direction still belongs to 90 degrees, yet
  // the bytes match, so the direction is not part of the record.
  water->angle.value = 272;
  EXPECT_EQ(Write(*water), b.data());
}

TEST(BrushRecords, AnEmptyStoredGuidKeepsTheFreshOne) {
  Bytes b;
  // Four zeros open the rectangle, 96 and -60 are its two extras, and the closing 1 is shiftX.
  b.header(u"DS_BackgroundCopy", 1).u32(0).u32(0).u32(0).u32(0).u32(96).i32(-60).u32(0).u32(1);
  b.header(u"DS_FX_Constructor", 1).u32(0).u32(1).str(u"").str(u"label").u8({0}).link(u"", 0);
  b.header(u"DS_ABObj_Constructor", 1).str(u"Copy");
  auto copy = Read<DS_BackgroundCopy>(b.data(), ConstructorRegistry());
  ASSERT_TRUE(copy);
  // The empty id in the record must not overwrite the one made by the constructor. Its length is
  // 32 digits, 4 dashes and 2 braces, 38 in all.
  EXPECT_EQ(copy->maskId.size(), 38u);
  EXPECT_EQ(copy->copyRect.extra1.value, 96);
  EXPECT_EQ(copy->copyRect.extra2.value, -60);
  EXPECT_EQ(copy->shiftX.value, 1);
  EXPECT_EQ(copy->useBackground.value, 1);
  EXPECT_EQ(copy->maskLabel, u"label");
  EXPECT_EQ(copy->maskFlag, 0);
  EXPECT_EQ(copy->effectLink.key, ResourceKey());
}

TEST(BrushRecords, FreshGuidsAreDistinctRegistryTexts) {
  const std::u16string a = core::NewGuidText(), b = core::NewGuidText();
  EXPECT_NE(a, b);
  // Stops here on a wrong length, since the loop below checks fixed positions: braces at 0 and 37,
  // and dashes at 9, 14, 19 and 24 around groups of 8, 4, 4, 4 and 12 digits. Lower-case digits
  // fail.
  ASSERT_EQ(a.size(), 38u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char16_t c = a[i];
    if (i == 0) EXPECT_EQ(c, u'{');
    else if (i == 37) EXPECT_EQ(c, u'}');
    else if (i == 9 || i == 14 || i == 19 || i == 24) EXPECT_EQ(c, u'-');
    else EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << i;
  }
  // Two separate objects: the id is made for each brush, not once for the class.
  EXPECT_NE(DS_LightFX().maskId, DS_LightFX().maskId);
}

TEST(BrushRecords, ConstructorDefaults) {
  struct Case {
    const char* name;
    // Held by the base class because the table compares only what the brushes share. The pointer
    // cannot be copied, so the loop takes each row by reference.
    std::unique_ptr<DS_FX_Constructor> brush;
    std::int64_t effect;
    float speed;
    float maskScale;
  };
  Case cases[] = {
      {"water", std::make_unique<DS_WaterFX>(), 90, 1.0f, 0.6f},
      {"light", std::make_unique<DS_LightFX>(), 76, 40.0f, 1.0f},
      {"waves", std::make_unique<DS_WavesFX>(), 77, 25.0f, 1.0f},
      {"pattern", std::make_unique<DS_PatternBrush>(), 78, 1.0f, 1.0f},
      {"pattern C", std::make_unique<DS_PatternBrushC>(), 78, 1.0f, 1.0f},
      {"copy", std::make_unique<DS_BackgroundCopy>(), 75, 0.0f, 1.0f},
      {"move", std::make_unique<DS_MoveFX>(), 91, 1.0f, 1.0f},
      {"underwater", std::make_unique<DS_UnderwaterFX>(), 88, 25.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.brush->effectLink.key, ResourceKey(u"shared_assets.dll", c.effect));
    EXPECT_FLOAT_EQ(c.brush->speed.derived, c.speed);
    EXPECT_FLOAT_EQ(c.brush->maskScale.derived, c.maskScale);
  }
}

TEST(BrushRecords, DirectionsFollowTheirSettings) {
  DS_WavesFX waves;
  EXPECT_NEAR(waves.direction.x, 1, 1e-6);
  EXPECT_NEAR(waves.directionN.x, 0, 1e-6);
  // directionN is the direction turned by a quarter: (x, y) becomes (-y, x), so (1, 0) gives (0,
  // 1).
  EXPECT_NEAR(waves.directionN.y, 1, 1e-6);
  waves.oppositeWaves.SetValue(1);
  // With opposite waves on, the second direction is the reverse of the first instead of its
  // quarter turn.
  EXPECT_NEAR(waves.directionN.x, -1, 1e-6);
  // Switched off again so that the next checks see the quarter turn.
  waves.oppositeWaves.SetValue(0);
  waves.angle.SetValue(90);  // 270 degrees
  // The angle runs the other way round: 90 is used as 270 degrees, which gives (0, -1), and its
  // quarter turn is (1, 0).
  EXPECT_NEAR(waves.direction.y, -1, 1e-6);
  EXPECT_NEAR(waves.directionN.x, 1, 1e-6);
  EXPECT_FLOAT_EQ(waves.wavelength.derived, 0.026f);
  EXPECT_FLOAT_EQ(waves.amplitude.derived, 0.0125f);

  DS_MoveFX move;
  EXPECT_FLOAT_EQ(move.amount.derived, 0.01f);
  EXPECT_NEAR(move.direction.x, 1, 1e-6);
  move.angle.SetValue(90);
  EXPECT_NEAR(move.direction.x, 0, 1e-6);
  EXPECT_NEAR(move.direction.y, -1, 1e-6);

  DS_PatternBrush pattern;
  pattern.offsetX.SetValue(25);
  pattern.offsetY.SetValue(25);
  // The horizontal offset changes sign and the vertical one does not: 25 becomes -0.25 and 0.25.
  EXPECT_FLOAT_EQ(pattern.offsetX.derived, -0.25f);
  EXPECT_FLOAT_EQ(pattern.offsetY.derived, 0.25f);
  EXPECT_FLOAT_EQ(pattern.patternScale.derived, 1.0f);

  DS_UnderwaterFX underwater;
  // Half the 0.0125 of a new DS_WavesFX, so the two brushes' amplitudes cannot share one expected
  // number.
  EXPECT_FLOAT_EQ(underwater.amplitude.derived, 0.00625f);
  EXPECT_FLOAT_EQ(underwater.wavelength.derived, 0.101f);
}

// Fills the fields shared by all brushes with values that ExpectFxBase repeats; change the two
// together. The effect link points to another library than the constructors' default, so a link
// that was not read back is noticed.
void SetFxBase(DS_FX_Constructor& brush, const std::u16string& name) {
  brush.name = name;
  brush.speed.SetValue(33);
  brush.useBackground.value = 1;
  brush.maskId = kGuid;
  brush.maskLabel = u"mask";
  brush.maskFlag = 0;
  brush.effectLink.key = ResourceKey(u"addon_pack.dll", 120);
}

void ExpectFxBase(const DS_FX_Constructor& brush, const std::u16string& name) {
  EXPECT_EQ(brush.name, name);
  // Only the stored number is compared, because the derived speed depends on the brush: 40 gives
  // 40.0 for DS_LightFX, while 42 gives 0.84 for DS_WaterFX.
  EXPECT_EQ(brush.speed.value, 33u);
  EXPECT_EQ(brush.useBackground.value, 1);
  EXPECT_EQ(brush.maskId, kGuid);
  EXPECT_EQ(brush.maskLabel, u"mask");
  EXPECT_EQ(brush.maskFlag, 0);
  EXPECT_EQ(brush.effectLink.key, ResourceKey(u"addon_pack.dll", 120));
}

TEST(BrushFixtures, EveryRegisteredBrush) {
  DS_WaterFX water;
  SetFxBase(water, u"Water brush");
  water.shapeFactor.SetValue(1), water.bumpAmplitude.SetValue(99), water.drift.SetValue(63);
  water.wavelength.SetValue(34), water.angle.SetValue(272), water.shadows.SetValue(46);
  water.lightHeight.SetValue(18), water.color.value = 0x000080FF;
  // Its stamp, 90, differs from the 120 of the effect link, so two links read in the wrong order
  // would fail.
  water.bumpImage.key = ResourceKey(u"shared_assets.dll", 90);
  auto w = RoundTrip<DS_WaterFX>("water_fx", water, ConstructorRegistry());
  ASSERT_TRUE(w);
  ExpectFxBase(*w, u"Water brush");
  EXPECT_EQ(w->wavelength.value, 34u);
  EXPECT_EQ(w->angle.value, 272u);
  EXPECT_EQ(w->color.value, 0x000080FFu);
  EXPECT_EQ(w->bumpImage.key.stamp, 90);

  DS_LightFX light;
  SetFxBase(light, u"Blink");
  light.amount.SetValue(70), light.blinkMode.value = 2;
  auto l = RoundTrip<DS_LightFX>("light_fx", light, ConstructorRegistry());
  ASSERT_TRUE(l);
  ExpectFxBase(*l, u"Blink");
  EXPECT_EQ(l->blinkMode.value, 2);
  EXPECT_FLOAT_EQ(l->amount.derived, 0.7f);  // set and notified

  DS_WavesFX waves;
  SetFxBase(waves, u"Waves");
  waves.amplitude.SetValue(10), waves.wavelength.SetValue(20), waves.angle.SetValue(45);
  waves.oppositeWaves.SetValue(1);
  auto wv = RoundTrip<DS_WavesFX>("waves_fx", waves, ConstructorRegistry());
  ASSERT_TRUE(wv);
  EXPECT_EQ(wv->oppositeWaves.value, 1);
  EXPECT_EQ(wv->angle.value, 45u);
  EXPECT_FLOAT_EQ(wv->amplitude.derived, 0.0025f);  // set and notified
  // Reading does not recompute the direction, so it is still the constructor's (1, 0); an angle of
  // 45 would have given about 0.71.
  EXPECT_NEAR(wv->direction.x, 1, 1e-6);             // the angle is stored directly

  DS_PatternBrush pattern;
  SetFxBase(pattern, u"Pattern");
  pattern.patternImage.key = ResourceKey(u"C:\\patterns\\bricks.png", 1331467642);
  pattern.flipVertical.value = 1, pattern.angle.value = 90;
  pattern.patternScale.SetValue(150), pattern.offsetX.SetValue(25), pattern.offsetY.SetValue(5);
  auto p = RoundTrip<DS_PatternBrush>("pattern_brush", pattern, ConstructorRegistry());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->patternImage.key.stamp, 1331467642);
  EXPECT_EQ(p->flipVertical.value, 1);
  EXPECT_EQ(p->offsetX.value, 25u);
  EXPECT_FLOAT_EQ(p->offsetX.derived, -0.25f);  // set and notified

  DS_PatternBrushC patternC;
  SetFxBase(patternC, u"Pattern C");
  patternC.flipHorizontal.value = 1;
  auto pc = RoundTrip<DS_PatternBrushC>("pattern_brush_c", patternC, ConstructorRegistry());
  ASSERT_TRUE(pc);
  // This record has a header for its own class and one for DS_PatternBrush inside it, and both
  // names must survive.
  EXPECT_EQ(pc->patternCHeader.class_name, u"DS_PatternBrushC");
  EXPECT_EQ(pc->patternHeader.class_name, u"DS_PatternBrush");
  EXPECT_EQ(pc->flipHorizontal.value, 1);

  DS_BackgroundCopy copy;
  SetFxBase(copy, u"Copy");
  // The negative extra shows that the sign is kept through writing and reading.
  copy.copyRect.x2.value = 100, copy.copyRect.extra1.value = 96, copy.copyRect.extra2.value = -60;
  copy.shiftY.value = 1;
  auto c = RoundTrip<DS_BackgroundCopy>("background_copy", copy, ConstructorRegistry());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->copyRect.extra2.value, -60);
  EXPECT_EQ(c->shiftY.value, 1);

  DS_MoveFX move;
  SetFxBase(move, u"Move");
  move.moveMode.value = 1, move.amount.SetValue(80), move.angle.SetValue(30);
  auto m = RoundTrip<DS_MoveFX>("move_fx", move, ConstructorRegistry());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->directionHeader.class_name, u"DS_DirectionBased");
  EXPECT_EQ(m->moveMode.value, 1);
  EXPECT_EQ(m->amount.value, 80u);
  EXPECT_EQ(m->angle.value, 30u);
  // The amount of 80 at 0.0002 a step is 0.016.
  EXPECT_FLOAT_EQ(m->amount.derived, 0.016f);  // set and notified
  // An angle of 30 would make this about 0.87 if reading recomputed the direction.
  EXPECT_NEAR(m->direction.x, 1, 1e-6);        // the angle is stored directly
}

TEST(BrushRecords, TheUnderwaterBrushIsNotAConstructorOfItsOwn) {
  // A null result means the registry cannot make this class from a record, although code can
  // construct it directly, as ConstructorDefaults does. The two names below are levels inside
  // other brushes' records and have no entry either.
  EXPECT_EQ(ConstructorRegistry().Find(u"DS_UnderwaterFX"), nullptr);
  EXPECT_EQ(ConstructorRegistry().Find(u"DS_FX_Constructor"), nullptr);
  EXPECT_EQ(ConstructorRegistry().Find(u"DS_DirectionBased"), nullptr);
}

}  // namespace
