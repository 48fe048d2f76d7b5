/*
 * Checks records built from a chain of class levels, each with its own header and version, the
 * most-derived first and the root with the name last. Hand-built bytes are read through
 * ConstructorRegistry(), compared field by field and written again; the fixture test starts from
 * constructed objects instead. The default clock centre comes from the screen's mapping, so the
 * test of that default fills in a TestScreen before it constructs the object.
 */
#include <gtest/gtest.h>

#include "test_screen.h"
#include "objects3d/object_3d.h"
#include "records/record_test_util.h"

using namespace records_test;

namespace {

// The butterfly item of the shipped document: four class levels, the
// most-derived first.
Bytes ButterflyItem(int version) {
  Bytes b;
  b.header(u"DS_ButterflyConstructor", version);
  b.link(u"shared_assets.dll", 6).link(u"shared_assets.dll", 68);
  b.u32(50).u32(70);
  // The wing scale is the last field of the butterfly's own level, so its presence in version 2
  // moves everything below by four bytes.
  if (version >= 2) b.f32(1.25f);
  b.header(u"DS_3D_Obj_Ctrl", 1);
  b.u32(2).u32(493).link(u"C:\\art\\wing.png", 1331467642).link(u"shared_assets.dll", 69);
  b.header(u"DS_ViewObjCtrl", 2);
  b.u32(0).u32(1920).u32(183).u32(996).u32(0).u32(0);
  // The fractions describe the same view as the pixel edges above: at a height of 1200, 183 / 1200
  // is 0.1525 and 996 / 1200 is 0.83.
  b.f32(0).f32(1).f32(0.1525f).f32(0.83f).u8({1}).u32(25);
  b.header(u"DS_ABObj_Constructor", 1).str(u"The Cruiser");
  return b;
}

TEST(Object3DRecords, ButterflyHeaderChainReadsLevelByLevel) {
  const Bytes bytes = ButterflyItem(2);
  auto b = Read<DS_ButterflyConstructor>(bytes.data(), ConstructorRegistry());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->butterflyHeader.version, 2);
  EXPECT_EQ(b->objectHeader.class_name, u"DS_3D_Obj_Ctrl");
  EXPECT_EQ(b->viewHeader.version, 2);
  EXPECT_EQ(b->constructorHeader.class_name, u"DS_ABObj_Constructor");
  EXPECT_EQ(b->name, u"The Cruiser");
  EXPECT_EQ(b->bodyMesh.key, ResourceKey(u"shared_assets.dll", 68));
  EXPECT_EQ(b->settingA.value, 50u);
  EXPECT_EQ(b->settingB.derived, 70.0f);  // set and notified (the default is 50)
  EXPECT_EQ(b->wingScale, 1.25f);
  EXPECT_EQ(b->count.value, 2u);
  EXPECT_EQ(b->size.value, 493u);
  EXPECT_EQ(b->texture.key.name, u"C:\\art\\wing.png");
  EXPECT_EQ(b->viewRect.y1.value, 183);
  EXPECT_EQ(b->viewTop, 0.1525f);
  EXPECT_EQ(b->speed.value, 25u);
  EXPECT_EQ(Write(*b), bytes.data());
  ExpectEveryPrefixFails(bytes.data(), ConstructorRegistry());
}

TEST(Object3DRecords, VersionOneButterflyKeepsTheDefaultWingScale) {
  const Bytes bytes = ButterflyItem(1);
  auto b = Read<DS_ButterflyConstructor>(bytes.data(), ConstructorRegistry());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->wingScale, 1.0f);
  EXPECT_EQ(Write(*b), bytes.data());
}

TEST(Object3DRecords, BaseLevelNamesAreReadAndKept) {
  // Base-level names are not checked; the writer keeps what was read.
  Bytes b;
  b.header(u"DS_ClockConstructor", 1).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).link(u"", 0);
  b.header(u"Old3DLevel", 7).u32(1).u32(400).link(u"a", 1).link(u"b", 2);
  b.header(u"OldView", 1).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).f32(0).f32(1).f32(0).f32(1).u8({0});
  b.header(u"OldRoot", 3).str(u"Clock");
  auto c = Read<DS_ClockConstructor>(b.data(), ConstructorRegistry());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->objectHeader.class_name, u"Old3DLevel");
  EXPECT_EQ(c->viewHeader.version, 1);
  EXPECT_EQ(c->speed.value, 50u);  // a version-1 view level stores no speed
  EXPECT_EQ(c->handsTexture.key, ResourceKey());  // an empty stored link empties the default
  EXPECT_EQ(Write(*c), b.data());
}

TEST(Object3DRecords, ClockCentreDefaultsToTheMiddleOfTheView) {
  TestScreen screen;
  screen.Screen().mapping.imageWidth = 1920;
  screen.Screen().mapping.imageHeight = 1200;
  // The mapping must be filled in before this line, because the constructor takes the centre from
  // it: 1920 / 2 is 960 and 1200 / 2 is 600.
  DS_ClockConstructor c;
  EXPECT_EQ(c.placement.extra1.value, 960);
  EXPECT_EQ(c.placement.extra2.value, 600);
}

TEST(Object3DFixtures, ButterflyClockAndMeshArray) {
  DS_ButterflyConstructor butterfly;
  butterfly.name = u"The Cruiser";
  butterfly.count.value = 2, butterfly.size.value = 493, butterfly.speed.value = 25;
  butterfly.wingScale = 0.75f;
  butterfly.settingB.SetValue(60);
  butterfly.texture.key = ResourceKey(u"C:\\art\\wing.png", 1331467642);
  auto b = RoundTrip<DS_ButterflyConstructor>("butterfly", butterfly, ConstructorRegistry());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->wingScale, 0.75f);
  EXPECT_EQ(b->settingB.value, 60u);

  DS_ClockConstructor clock;
  clock.placement.x1.value = 760, clock.placement.x2.value = 1160;
  // The centre is set by hand because its default follows the screen's mapping; the bytes compared
  // with the golden file must not vary with it.
  clock.placement.extra1.value = 960, clock.placement.extra2.value = 600;
  clock.handsTexture.key = ResourceKey(u"addon_pack.dll", 103);
  auto c = RoundTrip<DS_ClockConstructor>("clock", clock, ConstructorRegistry());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->placement.x2.value, 1160);
  EXPECT_EQ(c->handsTexture.key.stamp, 103);

  DS_3D_in_2D_array_Constructor array;
  array.name = u"Leaves";
  array.arrayName = u"leaf";
  array.pieceCount = 12;
  const std::uint8_t mesh[] = {'x', 'o', 'f', ' '};
  // The first medium embeds four bytes together with a file name, while the second is given only a
  // library name and a resource id. The fixture covers both forms in one record.
  array.pieceMediaA.SetData(mesh);
  array.pieceMediaA.file_name = u"leaf.x";
  array.pieceMediaB.resource_id = 71;
  array.pieceMediaB.library_name = u"shared_assets.dll";
  // The values run from 10 to 14, each different, so a setting read from the wrong slot shows;
  // slot 4 must give 14 back.
  for (int i = 0; i < 5; ++i) array.settings[i] = 10u + static_cast<std::uint32_t>(i);
  array.extraSetting = 99;
  auto a = RoundTrip<DS_3D_in_2D_array_Constructor>("mesh_array", array, ConstructorRegistry());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->pieceMediaA.size(), 4u);
  EXPECT_EQ(a->pieceMediaB.resource_id, 71);
  EXPECT_EQ(a->settings[4], 14u);
  EXPECT_EQ(a->extraSetting, 99u);
  EXPECT_EQ(a->name, u"Leaves");
}

}  // namespace
