/*
 * Checks the records of the sprite families, whose shared DS_BaseSpriteProp level differs over six
 * versions. Hand-built bytes are read through ConstructorRegistry(), compared field by field and
 * mostly written back; builders such as SparkleItem and PlainSpriteLevel supply the shared level.
 * In it the view level and the name come before the level's own fields. The last test sends one
 * object of each listed family through a golden file, with Family pairing the code that fills an
 * object and the code that checks it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "test_screen.h"
#include "records/record_test_util.h"
#include "sprites/fish.h"
#include "sprites/flow.h"
#include "sprites/god_ray.h"
#include "sprites/small_families.h"
#include "sprites/static_objects.h"

using namespace records_test;

namespace {

// The stored god ray item "Rays of light 1", field by field.
Bytes GodRayItem() {
  Bytes b;
  b.header(u"DS_GodRayConstructor", 1).u32(80);
  // The sprite level writes its header, then the nested view and root levels, and only then its
  // own fields, which start with the count 10. The ray's single field, 80, has been stored before
  // all of them.
  b.header(u"DS_BaseSpriteProp", 6);
  b.header(u"DS_ViewObjCtrl", 2);
  b.u32(0).u32(1920).u32(0).u32(1200).u32(0).u32(0);
  b.f32(0).f32(1).f32(0).f32(1);
  b.u8({0}).u32(50);
  b.header(u"DS_ABObj_Constructor", 1).str(u"Rays of light 1");
  b.u32(10).u32(40).u32(68).u32(0).i32(0x0000FFFF);
  b.f32(1).f32(0).f32(1).f32(1).f32(1);
  b.link(u"shared_assets.dll", 26).link(u"", 0);
  b.u32(1).f32(0).u32(1).f32(0).u8({0});
  b.u32(0);          // image kind
  b.u32(0).u32(0);   // flips
  b.u32(0);          // freeze
  return b;
}

TEST(SpriteRecords, GodRayWorkedExampleReadsFieldByField) {
  const Bytes bytes = GodRayItem();
  auto ray = Read<DS_GodRayConstructor>(bytes.data(), ConstructorRegistry());
  ASSERT_TRUE(ray);
  EXPECT_EQ(ray->rayAngle.value, 80u);
  EXPECT_EQ(ray->spriteHeader.version, 6);
  EXPECT_EQ(ray->viewHeader.version, 2);
  EXPECT_EQ(ray->viewRect.x2.value, 1920);
  EXPECT_EQ(ray->viewRect.y2.value, 1200);
  EXPECT_EQ(ray->viewRight, 1.0f);
  EXPECT_EQ(ray->speed.value, 50u);
  EXPECT_EQ(ray->name, u"Rays of light 1");
  EXPECT_EQ(ray->count.value, 10u);
  EXPECT_EQ(ray->size.value, 40u);
  EXPECT_EQ(ray->transparency.value, 68u);
  // Transparency is a percentage and the derived opacity runs up to 255: 255 * (100 - 68) / 100 is
  // 81.6, and the fraction is dropped.
  EXPECT_EQ(ray->transparency.derived, 81);  // set and notified: the opacity follows
  EXPECT_EQ(ray->color.value, 0x0000FFFFu);
  EXPECT_EQ(ray->pulseSpeed, 1.0f);
  EXPECT_EQ(ray->image.key, ResourceKey(u"shared_assets.dll", 26));
  EXPECT_EQ(ray->glowImage.key, ResourceKey());
  EXPECT_EQ(ray->frameCount, 1u);
  EXPECT_EQ(Write(*ray), bytes.data());
}

TEST(SpriteRecords, TruncatedGodRayItemFailsAtEveryLength) {
  ExpectEveryPrefixFails(GodRayItem().data(), ConstructorRegistry());
}

// A DS_BaseSpriteProp level of the given version under a sparkle header,
// with the fields each version carries.
Bytes SparkleItem(int version, std::uint32_t viewSpeed = 70) {
  Bytes b;
  b.header(u"DS_SparkleConstructor", 1);
  b.header(u"DS_BaseSpriteProp", version);
  b.header(u"DS_ViewObjCtrl", 2);
  b.u32(10).u32(20).u32(30).u32(40).u32(5).u32(6);
  b.f32(0.25f).f32(0.75f).f32(0.125f).f32(0.5f);
  b.u8({1}).u32(viewSpeed);  // the view level's speed
  b.header(u"DS_ABObj_Constructor", 1).str(u"Dust");
  b.u32(12);
  // Versions 1 and 2 store the speed again in the sprite level, between the count and the size. 90
  // differs from the view level's default of 70, which shows which of the two ended up in the
  // object.
  if (version < 3) b.u32(90);  // the older place of the speed
  b.u32(33).u32(100).u32(1).i32(0x00336699);
  b.f32(0.5f).f32(0.1f).f32(0.9f).f32(0.5f).f32(2);
  // Version 1 embeds its images: a frame count, then for each frame a size of 3, three bytes and a
  // file name, and last a glow image of size 0. From version 2 two links take their place.
  if (version == 1) {
    b.i32(2);
    for (int i = 0; i < 2; ++i) b.i32(0).str(u"").i32(3).u8({1, 2, 3}).str(u"frame.png");
    b.i32(0).str(u"").i32(0).str(u"");  // an empty glow image
  } else {
    b.link(u"C:\\art\\dust.png", 1331467642).link(u"shared_assets.dll", 6);
  }
  b.u32(4).f32(1.5f).u32(8).f32(12).u8({1});
  if (version == 1) {
    b.i32(2).f32(0.5f).f32(0.25f);
    return b;
  }
  // Later versions add at the end: image kind from 4, the vertical and horizontal flip from 5, the
  // geometry freeze from 6. The flips are 1 and 0 so that a swap would show.
  if (version >= 4) b.u32(1);
  if (version >= 5) b.u32(1).u32(0);
  if (version >= 6) b.u32(1);
  return b;
}

TEST(SpriteRecords, BaseLevelFieldsFollowTheVersion) {
  for (int version = 1; version <= 6; ++version) {
    SCOPED_TRACE(version);
    const Bytes bytes = SparkleItem(version);
    auto s = Read<DS_SparkleConstructor>(bytes.data(), ConstructorRegistry());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->viewRect.extra2.value, 6);
    EXPECT_EQ(s->viewBottom, 0.5f);
    EXPECT_EQ(s->viewOption, 1);
    EXPECT_EQ(s->count.value, 12u);
    // A version-2 record carries the speed twice; the later value wins.
    EXPECT_EQ(s->speed.value, version < 3 ? 90u : 70u);
    EXPECT_EQ(s->size.value, 33u);
    EXPECT_EQ(s->transparency.derived, 0);
    EXPECT_EQ(s->additive.value, 1);
    EXPECT_EQ(s->maxScale, 2.0f);
    EXPECT_EQ(s->frameCount, 8u);
    EXPECT_EQ(s->sheetAnimation, 1);
    // Embedded frames stay in the legacy lists and do not fill the image key, which remains empty.
    if (version == 1) {
      ASSERT_EQ(s->legacyFrames.size(), 2u);
      EXPECT_EQ(s->legacyFrames[1].size(), 3u);
      EXPECT_EQ(s->legacyFrames[1].file_name, u"frame.png");
      EXPECT_EQ(s->legacyGlow.size(), 0u);
      EXPECT_EQ(s->legacyDurations, (std::vector<float>{0.5f, 0.25f}));
      EXPECT_EQ(s->image.key, ResourceKey());
    } else {
      EXPECT_TRUE(s->legacyFrames.empty());
      EXPECT_EQ(s->image.key.stamp, 1331467642);
      EXPECT_EQ(s->glowImage.key, ResourceKey(u"shared_assets.dll", 6));
    }
    // Fields that a version lacks stay 0, so a version 3 record gives image kind 0 and a version 4
    // record gives 1.
    EXPECT_EQ(s->imageKind, version >= 4 ? 1 : 0);
    EXPECT_EQ(s->flipVertical.value, version >= 5 ? 1 : 0);
    EXPECT_EQ(s->freezeGeometry.value, version >= 6 ? 1 : 0);
    // Written again at the version it was read with (a record that holds
    // the speed twice is written with the value that won, in both places).
    const Bytes canonical = SparkleItem(version, version < 3 ? 90 : 70);
    // Below version 3 the view level's 70 comes back as 90, so the expected bytes are built anew;
    // from version 3 on they equal the bytes that were read.
    EXPECT_EQ(Write(*s), canonical.data());
  }
}

TEST(SpriteRecords, HostileCountsInLegacyListsFailBeforeAllocating) {
  // -1 stands for a negative count and 0x7FFFFFFF is the largest positive one. Both must end in
  // DocumentError, not in a failed allocation.
  for (std::int32_t count : {-1, 0x7FFFFFFF}) {
    Bytes b;
    b.header(u"DS_SparkleConstructor", 1).header(u"DS_BaseSpriteProp", 1).header(u"DS_ViewObjCtrl", 2);
    b.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).f32(0).f32(1).f32(0).f32(1).u8({0}).u32(50);
    b.header(u"DS_ABObj_Constructor", 1).str(u"");
    b.u32(1).u32(50).u32(0).u32(0).u32(0).u32(0).f32(0).f32(0).f32(1).f32(1).f32(1);
    b.i32(count);
    EXPECT_THROW(ReadRecord(b.data(), ConstructorRegistry()), DocumentError) << count;
  }
}

TEST(SpriteRecords, ReadingStoresDirectlyExceptTheTransparency) {
  // A direct store of the pixel edges leaves the fractions as stored even
  // when a layout has published a view size.
  TestScreen screen;
  screen.Screen().mapping.imageWidth = 1920;
  screen.Screen().mapping.imageHeight = 1200;
  const Bytes bytes = SparkleItem(6);
  auto s = Read<DS_SparkleConstructor>(bytes.data(), ConstructorRegistry());
  ASSERT_TRUE(s);
  // The stored left edge is 10. Had reading notified the parameter, the fraction would now be 10 /
  // 1920, about 0.005, and the stored 0.25 would be lost.
  EXPECT_EQ(s->viewLeft, 0.25f);
  // An edge set through its parameter updates its fraction.
  s->viewRect.x2.SetValue(960);
  // The edge is divided by the view width: 960 / 1920 is 0.5.
  EXPECT_EQ(s->viewRight, 0.5f);
}

TEST(SpriteRecords, EdgeChangesWithoutAViewSizeKeepTheFractions) {
  TestScreen screen;  // no layout: no view size
  DS_GodRayConstructor ray;
  // There is no width to divide by, so the fraction keeps its constructed 1.0 when the pixel edge
  // becomes 100.
  ray.viewRect.x2.SetValue(100);
  EXPECT_EQ(ray.viewRight, 1.0f);
}

TEST(SpriteRecords, ConstructorDefaultsOfDerivedValues) {
  EXPECT_EQ(DS_GodRayConstructor().transparency.derived, 255);
  // 127 is half of 255 with the fraction dropped.
  EXPECT_EQ(DS_FogConstructor().transparency.derived, 127);
  EXPECT_EQ(DS_GhostConstructor().transparency.derived, 127);
  DS_RainConstructor rain;
  // The default speed is 2000 and y grows downwards, so the whole speed lands in a positive y.
  EXPECT_NEAR(rain.flowVector.y, 2000.0f, 0.01f);  // 270 degrees: downwards
  EXPECT_NEAR(rain.flowVector.x, 0.0f, 0.01f);
}

TEST(SpriteRecords, StaticPictureCentreDefaultsToTheMiddleOfTheView) {
  TestScreen screen;
  // The odd width shows the rounding: 1921 / 2 is 960.5 and the centre is 960.
  screen.Screen().mapping.imageWidth = 1921;
  screen.Screen().mapping.imageHeight = 1200;
  DS_StatObjConstructor s;
  EXPECT_EQ(s.placement.extra1.value, 960);
  EXPECT_EQ(s.placement.extra2.value, 600);
}

// The DS_BaseSpriteProp level shared by the hand-built records below.
Bytes PlainSpriteLevel() {
  Bytes b;
  b.header(u"DS_BaseSpriteProp", 6).header(u"DS_ViewObjCtrl", 2);
  b.u32(0).u32(1920).u32(0).u32(1200).u32(0).u32(0).f32(0).f32(1).f32(0).f32(1).u8({0}).u32(50);
  b.header(u"DS_ABObj_Constructor", 1).str(u"x");
  b.u32(1).u32(420).u32(0).u32(0).i32(0xFFFFFF).f32(0).f32(0).f32(1).f32(1).f32(1);
  b.link(u"C:\\pics\\mark.png", 1).link(u"", 0);
  // The four zeros at the end are the image kind, both flips and the freeze flag; the test of the
  // old picture flags relies on these flips being 0.
  b.u32(1).f32(0).u32(1).f32(0).u8({0}).u32(0).u32(0).u32(0).u32(0);
  return b;
}

TEST(SpriteRecords, OldStaticPictureFlagsAreReplacedByTheBaseLevel) {
  Bytes b;
  b.header(u"DS_StatObjConstructor", 1);
  b.u32(743).u32(1163).u32(1156).u32(1195).u32(953).u32(1176).u32(0);
  // The picture's own level stores 1 for both flags, but the base level is read after it and sets
  // the flips to 0, so the later value stands.
  b.u32(1).u32(1);  // the old mirror flags
  b.append(PlainSpriteLevel());
  auto s = Read<DS_StatObjConstructor>(b.data(), ConstructorRegistry());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->placement.extra1.value, 953);
  EXPECT_EQ(s->placement.y2.value, 1195);
  EXPECT_EQ(s->flipVertical.value, 0);
  EXPECT_EQ(s->flipHorizontal.value, 0);
  // 420 comes from the base level, so a right value here also shows that the picture's own nine
  // numbers were consumed exactly.
  EXPECT_EQ(s->size.value, 420u);
}

TEST(SpriteRecords, FlowOrientationDependsOnTheFlowVersion) {
  struct Case {
    int version;
    std::uint32_t stored;
    int orientation;
  } cases[] = {{1, 0, 0}, {2, 7, 1}, {2, 0, 0}, {3, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Bytes b;
    b.header(u"DS_FlowConstructor", c.version).u32(270).u32(13).u32(6).f32(94.34f);
    if (c.version >= 2) b.u32(c.stored);
    b.append(PlainSpriteLevel());
    auto f = Read<DS_FlowConstructor>(b.data(), ConstructorRegistry());
    ASSERT_TRUE(f);
    // Version 1 stores no orientation and gives 0. Version 2 treats the number as a flag, so 7
    // becomes 1 and 0 stays 0; version 3 keeps the number, so 3 stays 3.
    EXPECT_EQ(f->orientation.value, c.orientation);
    EXPECT_EQ(f->flowAngle.value, 270u);
    EXPECT_EQ(f->wobbleAmount.value, 13u);
    EXPECT_EQ(f->wobbleRate.value, 6u);
    EXPECT_EQ(f->flowSpeed, 94.34f);
    // Angle and wobble settings are stored directly: nothing derived moved.
    // (The side vector of 270 degrees would be (-1, 0).)
    EXPECT_NEAR(f->sideVector.x, 0.0f, 1e-5f);
    EXPECT_EQ(f->wobbleAmount.derived, 0.0f);
  }
}

TEST(SpriteRecords, WrappingFamiliesReadTheirBaseFamilyLevelWithItsOwnHeader) {
  Bytes flow;
  flow.header(u"DS_FlowConstructor", 3).u32(90).u32(1).u32(2).f32(10).u32(2).append(PlainSpriteLevel());
  Bytes rain;
  // A rain record is its own header followed by a complete flow record, header included, not by a
  // bare sprite level.
  rain.header(u"DS_RainConstructor", 1).append(flow);
  auto r = Read<DS_RainConstructor>(rain.data(), ConstructorRegistry());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->flowAngle.value, 90u);
  EXPECT_EQ(r->orientation.value, 2);
  EXPECT_EQ(Write(*r), rain.data());

  Bytes fish;
  fish.header(u"DS_FishConstructor", 1).f32(11).f32(22).append(PlainSpriteLevel());
  for (const char16_t* name : {u"DS_BirdConstructor", u"DS_GhostConstructor"}) {
    Bytes b;
    b.header(name, 1).append(fish);
    // Read casts to the requested class, so asking for the fish class accepts the bird and the
    // ghost, which derive from it; Write must still emit their own class names.
    auto f = Read<DS_FishConstructor>(b.data(), ConstructorRegistry());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->driftY, 22.0f);
    EXPECT_EQ(Write(*f), b.data());
  }

  Bytes stat;
  // Version 2 of the picture level has seven numbers, the rotation last, and no longer the two
  // flags.
  stat.header(u"DS_StatObjConstructor", 2).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(90).append(PlainSpriteLevel());
  Bytes flower;
  flower.header(u"DS_FlowerConstructor", 1).f32(4.5f).append(stat);
  auto fl = Read<DS_FlowerConstructor>(flower.data(), ConstructorRegistry());
  ASSERT_TRUE(fl);
  EXPECT_EQ(fl->swayAmplitude, 4.5f);
  EXPECT_EQ(fl->rotation.value, 90u);
  EXPECT_EQ(Write(*fl), flower.data());
  Bytes discharge;
  discharge.header(u"DS_DischargeConstructor", 1).append(stat);
  auto d = Read<DS_DischargeConstructor>(discharge.data(), ConstructorRegistry());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->placement.extra2.value, 6);
}

// Fixtures: one object of each family with settings away from the defaults,
// written by the writer, read back and written again.
void SetSpriteBase(DS_BaseSpriteProp& s) {
  s.name = u"Fixture";
  s.viewRect.x1.value = 10, s.viewRect.x2.value = 1900, s.viewRect.y1.value = 20, s.viewRect.y2.value = 1000;
  s.viewLeft = 0.1f, s.viewRight = 0.9f, s.viewTop = 0.2f, s.viewBottom = 0.8f;
  s.speed.value = 25;
  s.count.value = 7;
  s.size.value = 64;
  s.transparency.SetValue(20);
  s.additive.value = 1;
  s.color.value = 0x00112233;
  s.pulseSpeed = 0.3f, s.minAlpha = 0.1f, s.maxAlpha = 0.9f, s.minScale = 0.5f, s.maxScale = 1.5f;
  s.image.key = ResourceKey(u"shared_assets.dll", 26);
  s.glowImage.key = ResourceKey(u"C:\\art\\glow.png", 1331467642);
  s.frameCount = 4, s.frameRate = 8, s.sheetAnimation = 1, s.imageKind = 1;
  // Only one flip is set, so confusing the two between writing and reading would show.
  s.flipHorizontal.value = 1, s.freezeGeometry.value = 1;
}

void ExpectSpriteBase(const DS_BaseSpriteProp& s) {
  EXPECT_EQ(s.name, u"Fixture");
  EXPECT_EQ(s.viewRect.y2.value, 1000);
  EXPECT_EQ(s.viewTop, 0.2f);
  EXPECT_EQ(s.speed.value, 25u);
  EXPECT_EQ(s.count.value, 7u);
  // A transparency of 20 leaves 255 * 80 / 100, which is 204.
  EXPECT_EQ(s.transparency.derived, 204);
  EXPECT_EQ(s.color.value, 0x00112233u);
  EXPECT_EQ(s.maxScale, 1.5f);
  EXPECT_EQ(s.glowImage.key.stamp, 1331467642);
  EXPECT_EQ(s.frameCount, 4u);
  EXPECT_EQ(s.imageKind, 1);
  EXPECT_EQ(s.flipHorizontal.value, 1);
  EXPECT_EQ(s.freezeGeometry.value, 1);
}

// One sprite family's fixture: the settings of its own level and what they
// read back as.
struct SpriteFixture {
  const char* fixture;
  std::function<std::unique_ptr<DS_BaseSpriteProp>()> make;
  std::function<void(const DS_BaseSpriteProp&)> check;
};

// A fixture of class C: set() applies C's own settings, check() looks at C's
// fields after the round trip.
template <class C>
SpriteFixture Family(const char* fixture, std::function<void(C&)> set = {},
                     std::function<void(const C&)> check = {}) {
  return {fixture,
          [set] {
            // The lambdas capture set and check by copy because they run after Family has
            // returned.
            auto object = std::make_unique<C>();
            SetSpriteBase(*object);
            // Calling an empty std::function throws, and several families pass none. Running set
            // after SetSpriteBase lets a family override a shared setting.
            if (set) set(*object);
            return std::unique_ptr<DS_BaseSpriteProp>(std::move(object));
          },
          [check](const DS_BaseSpriteProp& read) {
            const C* typed = dynamic_cast<const C*>(&read);
            // ASSERT_NE returns from this lambda only, so the loop over the fixtures goes on with
            // the next family.
            ASSERT_NE(typed, nullptr) << "read back as another class";
            if (check) check(*typed);
          }};
}

TEST(SpriteFixtures, EveryFamilyRoundTripsThroughItsFixture) {
  const SpriteFixture fixtures[] = {
      Family<DS_GodRayConstructor>(
          "god_ray", [](auto& c) { c.rayAngle.value = 100; },
          [](const auto& c) { EXPECT_EQ(c.rayAngle.value, 100u); }),
      Family<DS_FlowConstructor>(
          "flow",
          [](auto& c) {
            c.flowAngle.value = 45, c.wobbleAmount.value = 13, c.wobbleRate.value = 6;
            c.flowSpeed = 94.34f, c.orientation.value = 3;
          },
          [](const auto& c) {
            EXPECT_EQ(c.orientation.value, 3);
            EXPECT_EQ(c.flowSpeed, 94.34f);
          }),
      Family<DS_RainConstructor>("rain", {},
                                 [](const auto& c) {
                                   EXPECT_EQ(c.rainHeader.class_name, u"DS_RainConstructor");
                                   EXPECT_EQ(c.flowHeader.class_name, u"DS_FlowConstructor");
                                   EXPECT_EQ(c.flowSpeed, 2000.0f);
                                 }),
      Family<DS_StatObjConstructor>(
          "static_picture",
          [](auto& c) {
            c.placement.x1.value = 743, c.placement.x2.value = 1163, c.placement.y1.value = 1156;
            c.placement.y2.value = 1195, c.placement.extra1.value = 953, c.placement.extra2.value = 1176;
            c.rotation.value = 30;
          },
          [](const auto& c) {
            EXPECT_EQ(c.placement.extra2.value, 1176);
            EXPECT_EQ(c.rotation.value, 30u);
          }),
      Family<DS_FlowerConstructor>(
          "flower", [](auto& c) { c.swayAmplitude = 2.5f; },
          [](const auto& c) { EXPECT_EQ(c.swayAmplitude, 2.5f); }),
      Family<DS_DischargeConstructor>("discharge"),
      Family<DS_SparkleConstructor>("sparkle"),
      Family<DS_FogConstructor>(
          "fog", [](auto& c) { c.driftX = 12, c.driftY = 34; }, [](const auto& c) { EXPECT_EQ(c.driftY, 34.0f); }),
      Family<DS_LightingConstructor>("lightning"),
      Family<DS_GrassConstructor>(
          "grass", [](auto& c) { c.swayAmplitude = 7; }, [](const auto& c) { EXPECT_EQ(c.swayAmplitude, 7.0f); }),
      Family<DS_FishConstructor>(
          "fish", [](auto& c) { c.driftX = 70, c.driftY = 30; }, [](const auto& c) { EXPECT_EQ(c.driftX, 70.0f); }),
      Family<DS_BirdConstructor>("bird"),
      Family<DS_GhostConstructor>("ghost"),
  };
  for (const SpriteFixture& f : fixtures) {
    SCOPED_TRACE(f.fixture);
    std::unique_ptr<DS_BaseSpriteProp> made = f.make();
    // The type asked for is the shared base, so another sprite class would pass here and is caught
    // by the family's check instead.
    std::unique_ptr<DS_BaseSpriteProp> read = RoundTrip<DS_BaseSpriteProp>(f.fixture, *made, ConstructorRegistry());
    // Read has already reported the failure behind a null result; skipping it lets the remaining
    // families still run.
    if (!read) continue;
    ExpectSpriteBase(*read);
    f.check(*read);
  }
}

}  // namespace
