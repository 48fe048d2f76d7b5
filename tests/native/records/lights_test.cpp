/*
 * Checks that layer records are read and written back without losing a byte. The record tests
 * build bytes by hand, a class's own header and fields first and the shared layer level from
 * LayerLevel last, read them through LightRegistry() and compare stored values, derived values and
 * the output of Write. The fixture test goes the other way, from constructed objects through
 * RoundTrip and a golden file. Each level has its own version, which decides which fields are
 * present and which keep their constructed defaults.
 */
#include <gtest/gtest.h>

#include "brushes/underwater_light.h"
#include "layers/layer_2d.h"
#include "lights/flame_light.h"
#include "lights/glass_ball_light.h"
#include "lights/lake_light.h"
#include "lights/matrix_code_light.h"
#include "lights/water_ring_light.h"
#include "records/record_test_util.h"

using namespace records_test;

namespace {

Bytes LayerLevel(int version) {
  Bytes b;
  b.header(u"DS_2D_Light", version);
  // A version 1 layer level is the header alone; from version 2 a link follows, made of a name and
  // a number that reads back as the key's stamp.
  if (version > 1) b.link(u"C:\\\u041a\u0430\u0440\u0442\u0438\u043d\u043a\u0438\\lake.jpg", 1331467642);
  return b;
}

TEST(LayerRecords, PlainLayerCarriesItsLinkFromVersionTwoOn) {
  Bytes v1;
  v1.header(u"DS_2D_Light", 1);
  auto a = Read<DS_2D_Light>(v1.data(), LightRegistry());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->image.key, ResourceKey(u"shared_assets.dll", 5));  // the constructed default
  // The object holds a default image key here, yet the writer must go by the version that was read
  // and leave the link out, or the record would grow.
  EXPECT_EQ(Write(*a), v1.data());

  const Bytes v2 = LayerLevel(2);
  auto b = Read<DS_2D_Light>(v2.data(), LightRegistry());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->image.key.stamp, 1331467642);
  // The first three characters are the drive prefix, so the eight from index 3 are the Cyrillic
  // folder name. Comparing them shows that text outside ASCII survives reading.
  EXPECT_EQ(b->image.key.name.substr(3, 8), u"\u041a\u0430\u0440\u0442\u0438\u043d\u043a\u0438");
  EXPECT_EQ(Write(*b), v2.data());
}

TEST(LayerRecords, WaterRingLayerOfTheShippedDocument) {
  Bytes b;
  b.header(u"DS_WaterRingLight", 2).u32(0).u32(90).u32(0).u32(41).u32(13).u32(57);
  b.u32(34).u32(33).u32(100).u32(0).append(LayerLevel(2));
  auto w = Read<DS_WaterRingLight>(b.data(), LightRegistry());
  ASSERT_TRUE(w);
  EXPECT_EQ(w->rowDensity.value, 90u);
  EXPECT_EQ(w->dropStrength.value, 41u);
  EXPECT_EQ(w->damping.value, 13u);
  EXPECT_EQ(w->refractionDepth.value, 57u);
  // The bytes hold whole numbers and the derived floats are computed while reading: 34 gives about
  // 0.5667, 33 gives 0.33 and 100 gives 80.
  EXPECT_NEAR(w->dropRate.derived, 0.5667f, 1e-4f);  // set and notified
  EXPECT_FLOAT_EQ(w->specularLevel.derived, 0.33f);
  EXPECT_FLOAT_EQ(w->specularPower.derived, 80.0f);
  EXPECT_EQ(w->waterMode.value, 0);
  EXPECT_EQ(w->layerHeader.version, 2);
  EXPECT_EQ(Write(*w), b.data());
  ExpectEveryPrefixFails(b.data(), LightRegistry());
}

TEST(LayerRecords, VersionOneWaterRingLayerStoresOnlyItsMode) {
  Bytes b;
  // Only the mode lies between the two headers; the settings checked below keep what the
  // constructor gave them.
  b.header(u"DS_WaterRingLight", 1).u32(1).append(LayerLevel(2));
  auto w = Read<DS_WaterRingLight>(b.data(), LightRegistry());
  ASSERT_TRUE(w);
  EXPECT_EQ(w->waterMode.value, 1);
  EXPECT_EQ(w->dropStrength.value, 50u);
  EXPECT_NEAR(w->dropRate.derived, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(w->specularPower.derived, 40.0f);
  EXPECT_EQ(Write(*w), b.data());
}

TEST(LayerRecords, MatrixCodeLayerCarriesItsGlyphLinkFromVersionTwoOn) {
  for (int version : {1, 2}) {
    Bytes b;
    b.header(u"DS_MatrixCodeLight", version).u32(0).u32(150).u32(1).u32(1).u32(1).u32(0);
    b.i32(0x0000FF00).i32(0x00FFFFFF).u32(100);
    // The constructed default link has the number 40, so a stored 41 tells a link that was read
    // from one that was left alone.
    if (version > 1) b.link(u"addon_pack.dll", 41);
    // A version 1 layer level under either matrix version shows that the two version numbers are
    // judged separately.
    b.append(LayerLevel(1));
    auto m = Read<DS_MatrixCodeLight>(b.data(), LightRegistry());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->cellSize.value, 0u);  // stored as read
    EXPECT_EQ(m->density.value, 150u);
    EXPECT_EQ(m->backgroundMode.value, 1);
    EXPECT_EQ(m->glyphColour.value, 0x0000FF00u);
    // Transparency turns into its opposite: a stored 100 derives 0, and 25 in the fixture test
    // derives 0.75.
    EXPECT_NEAR(m->transparency.derived, 0.0f, 1e-6f);
    EXPECT_EQ(m->glyphImage.key.stamp, version > 1 ? 41 : 40);
    EXPECT_EQ(Write(*m), b.data());
  }
}

TEST(LayerRecords, LakeOfVersionOneKeepsItsSettingsButReadsItsKey) {
  const std::u16string guid = u"{00112233-4455-6677-8899-AABBCCDDEEFF}";
  Bytes v1;
  v1.header(u"FakeLake2D", 1).str(guid).str(u"lake").u8({0}).append(LayerLevel(2));
  auto a = Read<FakeLake2D>(v1.data(), LightRegistry());
  ASSERT_TRUE(a);
  // Version 1 stores only the id, the label and the flag byte, so these settings are constructed
  // defaults.
  EXPECT_FLOAT_EQ(a->waterLine.derived, 0.375f);
  EXPECT_FLOAT_EQ(a->tintOpacity.derived, 0.248f);
  EXPECT_EQ(a->lakeColour.value, 0x408000u);
  EXPECT_EQ(a->lakeId, guid);
  EXPECT_EQ(a->lakeLabel, u"lake");
  EXPECT_EQ(a->lakeFlag, 0);
  EXPECT_EQ(Write(*a), v1.data());

  Bytes v2;
  v2.header(u"FakeLake2D", 2).u32(150).u32(40).u32(0).u32(100).u32(31).u32(58).u32(25).u32(9).u32(0).i32(0x102030);
  v2.str(guid).str(u"").u8({1}).append(LayerLevel(2));
  auto b = Read<FakeLake2D>(v2.data(), LightRegistry());
  ASSERT_TRUE(b);
  EXPECT_FLOAT_EQ(b->bumpTiling.derived, 1.5f);
  EXPECT_FLOAT_EQ(b->rippleSpeed.derived, 0.8f);
  EXPECT_FLOAT_EQ(b->waterLine.derived, 0.5f);
  EXPECT_EQ(b->bandHeight.value, 9u);
  EXPECT_EQ(b->reflectionDetail.value, 0);
  EXPECT_EQ(b->lakeColour.value, 0x102030u);
  EXPECT_EQ(Write(*b), v2.data());
}

TEST(LayerRecords, UnderwaterLayerVersionOneHalvesTheStoredSpeed) {
  Bytes b;
  b.header(u"FakeUndervater", 1).u32(50).append(LayerLevel(2));
  auto u = Read<FakeUndervater>(b.data(), LightRegistry());
  ASSERT_TRUE(u);
  EXPECT_EQ(u->underwater.speed.value, 25u);
  EXPECT_FLOAT_EQ(u->underwater.speed.derived, 25.0f);
  // Write must turn the held 25 back into 50 for a version 1 record; writing the held value would
  // change the bytes.
  EXPECT_EQ(Write(*u), b.data());
}

TEST(LayerRecords, UnderwaterLayerCopiesAWholeBrushRecord) {
  // Every stored field of the brush differs from its default, so writing the
  // layer back shows any field the copy dropped.
  Bytes b;
  b.header(u"FakeUndervater", 2);
  // The brush is a whole record inside the layer: three levels, each with its own header, from
  // DS_UnderwaterFX down to the name. The layer level follows only after them.
  b.header(u"DS_UnderwaterFX", 1).u32(80).u32(10);
  b.header(u"DS_FX_Constructor", 1).u32(30).u32(1).str(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}").str(u"m").u8({0});
  b.link(u"effects.dll", 89).header(u"DS_ABObj_Constructor", 1).str(u"Under water");
  b.append(LayerLevel(2));
  auto u = Read<FakeUndervater>(b.data(), LightRegistry());
  ASSERT_TRUE(u);
  EXPECT_EQ(u->underwater.amplitude.value, 80u);
  EXPECT_FLOAT_EQ(u->underwater.amplitude.derived, 0.01f);
  EXPECT_FLOAT_EQ(u->underwater.wavelength.derived, 0.021f);
  // Version 2 takes the speed as stored, so 30 stays 30; the version 1 rule would give 15.
  EXPECT_EQ(u->underwater.speed.value, 30u);
  EXPECT_FLOAT_EQ(u->underwater.speed.derived, 30.0f);
  EXPECT_EQ(u->underwater.maskId, u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  EXPECT_EQ(u->underwater.name, u"Under water");
  EXPECT_EQ(Write(*u), b.data());
}

TEST(LayerRecords, RegistryNamesAreExact) {
  EXPECT_EQ(LightRegistry().Find(u"ds_flamelight"), nullptr);
  EXPECT_NE(LightRegistry().Find(u"DS_FlameLight"), nullptr);
  for (const char16_t* name : {u"DS_2D_Light", u"DS_FlameLight", u"DS_GlassBallLight", u"DS_MatrixCodeLight",
                               u"FakeUndervater", u"FakeLake2D", u"DS_WaterRingLight"}) {
    EXPECT_NE(LightRegistry().Find(name), nullptr);
    // Layer names must stay out of the item registry, so that a layer is not created where a
    // document lists its items.
    EXPECT_EQ(ConstructorRegistry().Find(name), nullptr);
  }
}

TEST(LayerFixtures, EverySpecialisedLayer) {
  DS_WaterRingLight ring;
  ring.waterMode.value = 1, ring.waveGain.value = 5, ring.damping.value = 100;
  ring.dropRate.SetValue(34), ring.specularLevel.SetValue(33);
  ring.image.key = ResourceKey(u"C:\\pics\\sea.jpg", 1331467642);
  // RoundTrip returns an object read from the golden file, so the checks below test what the bytes
  // carry and not what was set in memory.
  auto r = RoundTrip<DS_WaterRingLight>("water_ring_light", ring, LightRegistry());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->waterMode.value, 1);
  EXPECT_EQ(r->damping.value, 100u);
  EXPECT_EQ(r->dropRate.value, 34u);
  EXPECT_EQ(r->image.key.name, u"C:\\pics\\sea.jpg");

  DS_FlameLight flame;
  flame.showFlame.value = 0, flame.flameOffset.value = 20, flame.flameSpeed.SetValue(75);
  flame.heat.strength.SetValue(40), flame.heat.bumpScale.SetValue(10);
  flame.flame.noiseImage.key = ResourceKey(u"addon_pack.dll", 9);
  auto f = RoundTrip<DS_FlameLight>("flame_light", flame, LightRegistry());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->showFlame.value, 0);
  EXPECT_EQ(f->flameOffset.value, 20u);
  EXPECT_FLOAT_EQ(f->flameSpeed.derived, 1.5f);
  EXPECT_FLOAT_EQ(f->heat.bumpScale.derived, 0.91f);
  EXPECT_EQ(f->flame.noiseImage.key.stamp, 9);
  EXPECT_EQ(f->heat.effectLink.key, ResourceKey(u"shared_assets.dll", 63));

  DS_GlassBallLight ball;
  ball.motionSpeed.SetValue(50), ball.ballPosition.value = {-120, 45}, ball.ballSize.value = 80;
  ball.showStand.value = 1, ball.innerMode.value = 1, ball.motion.value = 2;
  ball.gradientTop.value = 0x00FF0000, ball.gradientBottom.value = 0x000000FF;
  auto g = RoundTrip<DS_GlassBallLight>("glass_ball_light", ball, LightRegistry());
  ASSERT_TRUE(g);
  EXPECT_FLOAT_EQ(g->motionSpeed.derived, 2.0f);
  EXPECT_EQ(g->ballPosition.value, (Point{-120, 45}));
  EXPECT_EQ(g->motion.value, 2);
  EXPECT_EQ(g->gradientBottom.value, 0x000000FFu);

  DS_MatrixCodeLight matrix;
  matrix.cellSize.value = 24, matrix.insertMode.value = 0, matrix.glowColour.value = 0x00FFFFFF;
  matrix.transparency.SetValue(25);
  auto m = RoundTrip<DS_MatrixCodeLight>("matrix_code_light", matrix, LightRegistry());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->cellSize.value, 24u);
  EXPECT_FLOAT_EQ(m->transparency.derived, 0.75f);

  FakeLake2D lake;
  // A new lake gets a fresh GUID, so without a fixed one the written bytes would not match the
  // golden file.
  lake.lakeId = u"{00112233-4455-6677-8899-AABBCCDDEEFF}";
  // A water line of 0 derives 0.5, not 0, which also differs from the constructed 0.375.
  lake.waterLine.SetValue(0), lake.lakeColour.value = 0x123456, lake.lakeLabel = u"bump";
  auto l = RoundTrip<FakeLake2D>("lake_light", lake, LightRegistry());
  ASSERT_TRUE(l);
  EXPECT_FLOAT_EQ(l->waterLine.derived, 0.5f);
  EXPECT_EQ(l->lakeLabel, u"bump");

  FakeUndervater under;
  under.underwater.maskId = u"{00112233-4455-6677-8899-AABBCCDDEEFF}";
  // Amplitude and name belong to the brush record that the version 2 form holds and version 1
  // lacks, so seeing them again shows that a new layer is written in the fuller form.
  under.underwater.amplitude.SetValue(70);
  under.underwater.name = u"Under water";
  auto u = RoundTrip<FakeUndervater>("underwater_light", under, LightRegistry());
  ASSERT_TRUE(u);
  EXPECT_EQ(u->underwater.amplitude.value, 70u);
  EXPECT_EQ(u->underwater.name, u"Under water");
}

TEST(LayerRecords, ConstructorDefaultsOfDerivedValues) {
  DS_FlameLight flame;
  EXPECT_FLOAT_EQ(flame.heat.heatSpeed.derived, 0.05f);
  EXPECT_FLOAT_EQ(flame.heat.strength.derived, 0.05f);
  EXPECT_NEAR(flame.heat.bumpScale.derived, 0.208f, 1e-6f);
  EXPECT_FLOAT_EQ(DS_GlassBallLight().motionSpeed.derived, 1.0f);
  EXPECT_EQ(DS_MatrixCodeLight().transparency.derived, 1.0f);
  // Thirty-two digits, four hyphens and two braces make 38 characters.
  EXPECT_EQ(FakeLake2D().lakeId.size(), 38u);  // a fresh GUID in registry text form
  FakeUndervater under;
  EXPECT_FLOAT_EQ(under.underwater.speed.derived, 25.0f);
}

}  // namespace
