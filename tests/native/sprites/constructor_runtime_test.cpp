// The run-time side of the constructor base: the private clock, the view
// rectangle in view pixels, the sprite settings' derived values, copies of
// every family, and which families make a runtime object.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <typeinfo>

#include "brushes/move_fx.h"
#include "brushes/water_fx.h"
#include "brushes/waves_fx.h"
#include "core/random.h"
#include "core/text.h"
#include "objects/runtime_object.h"
#include "test_screen.h"
#include "records/record_test_util.h"
#include "sprites/fish.h"
#include "sprites/flow.h"
#include "sprites/god_ray.h"

using namespace records_test;

namespace {

// Reads a whole fixture into memory. A file that can't be opened yields an empty vector instead of
// an error, because a stream iterator on a failed stream already equals the end iterator, so
// callers have to check for emptiness themselves.
std::vector<std::uint8_t> FixtureBytes(const std::string& name) {
  // Binary mode keeps the bytes exact. In text mode some platforms translate line endings, and the
  // byte-for-byte comparison with a rewritten record would then fail.
  std::ifstream in(std::string(GLIMMER_SOURCE_DIR) + "/tests/fixtures/records/" + name + ".bin", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The expected step is the distance between the two times, whatever its sign, cut to 0.2 and then
// multiplied by speed / 50. The cap comes before the scaling: from 1 to 6 at speed 150 the
// distance 5 becomes 0.2, and 0.2 x 3 gives 0.6. From 5.0 back to 4.9 the distance is 0.1.
TEST(ConstructorClock, StepsByTheFrameTimeCappedAndScaledBySpeed) {
  struct Case {
    const char* what;
    std::uint32_t speed;
    float last, t;
    float step;
  } cases[] = {
      {"real time at speed 50", 50, 1.0f, 1.03f, 0.03f},
      {"double at speed 100", 100, 1.0f, 1.03f, 0.06f},
      {"speed 0 freezes", 0, 1.0f, 1.03f, 0.0f},
      {"a long frame advances at most 0.2", 50, 1.0f, 6.0f, 0.2f},
      {"and at most 0.2 x speed / 50", 150, 1.0f, 6.0f, 0.6f},
      {"time running backwards still steps forward", 50, 5.0f, 4.9f, 0.1f},
      {"a restart far back is capped too", 50, 20.0f, 0.0f, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_GodRayConstructor ray;
    ray.speed.value = c.speed;
    ray.lastTime = c.last;
    // A start other than zero shows that the step is added to the clock and doesn't replace it.
    ray.clock = 7;
    ray.StepClock(c.t);
    EXPECT_NEAR(ray.timeStep, c.step, 1e-5f);
    EXPECT_NEAR(ray.clock, 7 + c.step, 1e-5f);
    // The last time becomes the given time even when the step was capped, so the time cut off is
    // lost and is not caught up in later frames.
    EXPECT_EQ(ray.lastTime, c.t);
  }
}

// View edges are fractions of the picture, turned into pixels by the current mapping: 0.25 x 1000
// gives x 250 and 0.5 x 1000 gives 500. The quad lists the left pair of corners before the right
// one, and in each pair the corner with y 450 and v 1 comes before the one with y 50 and v 0.
TEST(ConstructorView, EdgesAndQuadFollowTheCurrentScreensViewSize) {
  TestScreen screen;
  screen.Screen().mapping.imageWidth = 1000;
  screen.Screen().mapping.imageHeight = 500;
  DS_GodRayConstructor ray;
  ray.viewLeft = 0.25f, ray.viewRight = 0.5f, ray.viewTop = 0.1f, ray.viewBottom = 0.9f;
  const core::QuadSpec q = ray.GetViewQuad();
  const float expected[4][5] = {{250, 450, 1, 0, 1}, {250, 50, 1, 0, 0}, {500, 450, 1, 1, 1}, {500, 50, 1, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q.vertex[i].x, expected[i][0]) << i;
    EXPECT_EQ(q.vertex[i].y, expected[i][1]) << i;
    EXPECT_EQ(q.vertex[i].z, expected[i][2]) << i;
    EXPECT_EQ(q.vertex[i].u, expected[i][3]) << i;
    EXPECT_EQ(q.vertex[i].v, expected[i][4]) << i;
  }
  // Seeding twice with the same number replays the same sequence, so the two draws taken here are
  // the ones the method gets. This also fixes its order of drawing, x before y; swapping them
  // would change the point.
  core::SeedRandom(3);
  const float rx = core::RandomUnit(), ry = core::RandomUnit();
  core::SeedRandom(3);
  const core::Vec3 p = ray.RandomPointInView();
  // The draw is scaled by the width of the view rectangle, 500 - 250, and offset by its left edge,
  // so the point falls inside the rectangle and not just anywhere in the picture.
  EXPECT_FLOAT_EQ(p.x, 250 + rx * 250);
  EXPECT_FLOAT_EQ(p.y, 50 + ry * 400);
  EXPECT_EQ(p.z, 0.0f);
}

// Counts the notifications of one parameter.
class CountingControl : public params::MediaControlT<params::MediaParamT<int>> {
 public:
  // Ignores which control reported the change, so one object of this class should be attached to a
  // single parameter for its count to mean anything.
  void OnParamChanged(params::MediaControl*) override { ++count; }
  int count = 0;
};

TEST(ConstructorView, ApplyViewToRectRewritesOnlyEdgesThatDiffer) {
  TestScreen screen;
  screen.Screen().mapping.imageWidth = 1000;
  screen.Screen().mapping.imageHeight = 500;
  DS_GodRayConstructor ray;
  // Assigning the value directly bypasses the attached controls, unlike SetValue. 250 is what 0.25
  // x 1000 gives, so the later call finds nothing to change on this edge.
  ray.viewRect.x1.value = 250;  // already in step
  ray.viewLeft = 0.25f, ray.viewRight = 0.5f, ray.viewTop = 0.1f, ray.viewBottom = 0.9f;
  CountingControl left, right;
  left.Attach(&ray.viewRect.x1);
  right.Attach(&ray.viewRect.x2);
  // Cleared after attaching, so that only notifications caused by the call below are counted.
  left.count = right.count = 0;

  ray.ApplyViewToRect();
  EXPECT_EQ(ray.viewRect.x1.value, 250);
  EXPECT_EQ(ray.viewRect.x2.value, 500);
  EXPECT_EQ(ray.viewRect.y1.value, 50);
  EXPECT_EQ(ray.viewRect.y2.value, 450);
  // Equal edges are skipped altogether, not rewritten with the same value, so their controls hear
  // nothing. The right edge changes and reports exactly once.
  EXPECT_EQ(left.count, 0);
  EXPECT_EQ(right.count, 1);
  // The fractions survive the round trip through the pixel edges.
  EXPECT_EQ(ray.viewRight, 0.5f);
  // Writing an edge notifies the binding that turns pixels back into a fraction, here 450 / 500.
  // That result is compared with a float tolerance, while 500 / 1000 is exactly 0.5.
  EXPECT_FLOAT_EQ(ray.viewBottom, 0.9f);

  // On a screen twice the size the same fractions give twice the pixels.
  screen.Screen().mapping.imageWidth = 2000;
  // This works only if the first call left the fractions intact: 0.25 x 2000 gives 500 and 0.5 x
  // 2000 gives 1000. A fraction that had drifted on the way through the pixels would show here.
  ray.ApplyViewToRect();
  EXPECT_EQ(ray.viewRect.x1.value, 500);
  EXPECT_EQ(ray.viewRect.x2.value, 1000);
}

TEST(SpriteInstances, SizeFollowsScaleSizeAndThePicturesAspect) {
  struct Case {
    const char* what;
    float picture_aspect;
    std::uint8_t sheet;
    std::uint32_t frames;
    float half_width, half_height, aspect;
  } cases[] = {
      {"wider than tall", 0.5f, 0, 1, 20, 10, 0.5f},
      {"taller than wide", 2.0f, 0, 1, 10, 20, 2.0f},
      {"square", 1.0f, 0, 1, 20, 20, 1.0f},
      {"a sheet of four frames side by side", 0.5f, 1, 4, 10, 20, 2.0f},
      {"frames ignored without sheet animation", 0.5f, 0, 4, 20, 10, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_GodRayConstructor ray;
    ray.size.value = 40;
    ray.pictureAspect = c.picture_aspect;
    ray.sheetAnimation = c.sheet;
    ray.frameCount = c.frames;
    SpriteInstance s;
    // Velocity and axis start with values that differ from the expected ones, which proves that
    // initialising resets an instance that was used before.
    s.velocity = {1, 2, 3};
    s.axisX = {0, 1, 0};
    ray.InitSpriteInstance(s);
    EXPECT_EQ(s.scale, 1.0f);
    EXPECT_EQ(s.aspect, c.aspect);
    EXPECT_EQ(s.halfWidth, c.half_width);
    EXPECT_EQ(s.halfHeight, c.half_height);
    EXPECT_EQ(s.velocity.x, 0.0f);
    EXPECT_EQ(s.axisX.x, 1.0f);
    EXPECT_EQ(s.position.x, 100.0f);
  }
}

// Scale is the minimum plus one random draw times the width of the range, so a draw of 0.5 would
// give 1 + 0.5 x 2 = 2. With the picture's aspect at its default of 1, both halves are scale x 10
// / 2. The scale has to take the first draw after seeding, or the replayed number no longer
// matches.
TEST(SpriteInstances, ScaleIsDrawnFromTheRange) {
  DS_GodRayConstructor ray;
  ray.size.value = 10;
  ray.minScale = 1, ray.maxScale = 3;
  core::SeedRandom(11);
  const float r = core::RandomUnit();
  core::SeedRandom(11);
  SpriteInstance s;
  ray.InitSpriteInstance(s);
  EXPECT_FLOAT_EQ(s.scale, 1 + r * 2);
  EXPECT_FLOAT_EQ(s.halfHeight, s.scale * 5);
}

// Opacity goes into the top byte and the colour's red and blue bytes trade places. Transparency 68
// leaves 32 percent of 255, cut to 81 or 0x51; an alpha factor of 0.5 makes that 40.5, cut to
// 0x28. COLORREF 0x00332211 has red 0x11, which moves up to give 0x112233.
TEST(SpriteInstances, VertexColourIsOpacityTimesAlphaOverTheColour) {
  struct Case {
    std::uint32_t transparency;
    float alpha_factor;
    std::uint32_t colorref;
    std::uint32_t argb;
  } cases[] = {
      {0, 1, 0x00FFFFFF, 0xFFFFFFFF},
      {68, 1, 0x0000FFFF, 0x51FFFF00},    // opacity 81; COLORREF red is the low byte
      {68, 0.5f, 0x00332211, 0x28112233},  // int(40.5)
      {100, 1, 0x00FFFFFF, 0x00FFFFFF},   // fully transparent
  };
  for (const Case& c : cases) {
    DS_GodRayConstructor ray;
    // SetValue is needed here because the opacity is derived when the parameter notifies its
    // controls. The colour below can be stored directly.
    ray.transparency.SetValue(c.transparency);
    ray.color.value = c.colorref;
    SpriteInstance s;
    s.alphaFactor = c.alpha_factor;
    ray.UpdateVertexColor(s);
    EXPECT_EQ(s.vertexColor, c.argb) << c.transparency << " " << c.alpha_factor;
  }
}

// The frame index advances by one modulo the frame count, so 3 of 4 wraps to 0. A count of 0 has
// to be handled before the modulo, since an integer division by zero is undefined.
TEST(SpriteInstances, NextFrameWrapsAndSurvivesAnEmptySheet) {
  DS_GodRayConstructor ray;
  ray.frameCount = 4;
  EXPECT_EQ(ray.NextFrame(2), 3u);
  EXPECT_EQ(ray.NextFrame(3), 0u);
  ray.frameCount = 0;  // a stored sheet without frames
  EXPECT_EQ(ray.NextFrame(0), 0u);
}

TEST(ConstructorClone, EveryFamilyCopiesEverySetting) {
  const char* fixtures[] = {"god_ray", "flow",    "rain",      "static_picture", "flower", "discharge", "sparkle",
                            "fog",     "lightning", "grass", "fish",           "bird",   "ghost"};
  for (const char* name : fixtures) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> bytes = FixtureBytes(name);
    // A missing fixture ends the test here, with the fixture's name in the trace, before an empty
    // record is parsed.
    ASSERT_FALSE(bytes.empty());
    auto original = Read<DS_BaseSpriteProp>(bytes, ConstructorRegistry());
    ASSERT_TRUE(original);
    // Differs from the default of 1, so a copy that took the aspect over would be noticed at the
    // end of the loop.
    original->pictureAspect = 0.75f;
    std::unique_ptr<DS_BaseSpriteProp> copy = original->Clone();
    ASSERT_TRUE(copy);
    // Dereferencing gives the dynamic type, so a Clone that a family inherits from a parent class,
    // and that would cut off its own settings, fails here.
    EXPECT_EQ(typeid(*copy), typeid(*original));
    // Compared with the fixture itself and not with a rewritten original, so a setting lost while
    // reading also shows up.
    EXPECT_EQ(Write(*copy), bytes);
    EXPECT_EQ(copy->transparency.derived, original->transparency.derived);
    // The picture's aspect is measured, not stored: the copy measures its own.
    EXPECT_EQ(copy->pictureAspect, 1.0f);
  }
}

// Parameters notify controls that write into the object owning them. A copy whose controls still
// pointed at the original would change the original's values, so both objects are checked after
// each change: 250 / 1000 moves the copy's right edge to 0.25 while the original stays at 1.
TEST(ConstructorClone, TheCopyKeepsItsOwnBindings) {
  TestScreen screen;
  screen.Screen().mapping.imageWidth = 1000;
  screen.Screen().mapping.imageHeight = 500;
  DS_FishConstructor fish;
  fish.driftX = 12;
  fish.transparency.SetValue(68);
  auto copy = fish.Clone();
  copy->viewRect.x2.SetValue(250);
  EXPECT_EQ(copy->viewRight, 0.25f);
  EXPECT_EQ(fish.viewRight, 1.0f);
  copy->transparency.SetValue(100);
  EXPECT_EQ(copy->Opacity(), 0);
  EXPECT_EQ(fish.Opacity(), 81);
  EXPECT_EQ(static_cast<DS_FishConstructor&>(*copy).driftX, 12.0f);
}

// Fills every field a Transfer names with a value of its own (a running
// number) and keeps each level's header, as reading would at the levels'
// current versions: a copy that drops or alters any stored field differs.
class DistinctValues final : public FieldIO {
 public:
  // Answering true makes Transfer treat this as loading, so the object's fields receive the values
  // made here.
  bool Reading() const override { return true; }
  void Int32(const char*, std::int32_t& v) override { v = static_cast<std::int32_t>(Next()); }
  void UInt32(const char*, std::uint32_t& v) override { v = Next(); }
  void ULong(const char*, std::uint32_t& v) override { v = Next(); }
  // The quarter is exact in a float and would be lost if a copy passed the value through an
  // integer.
  void Float(const char*, float& v) override { v = static_cast<float>(Next()) + 0.25f; }
  // Lies above 32 bits, so a copy that narrows the value loses the high part.
  void Int64(const char*, std::int64_t& v) override { v = (std::int64_t{1} << 40) + Next(); }
  void Point(const char*, ::Point& v) override { v = {static_cast<std::int32_t>(Next()), -1}; }
  void Char(const char*, char& v) override { v = static_cast<char>(Next()); }
  void Byte(const char*, std::uint8_t& v) override { v = static_cast<std::uint8_t>(Next()); }
  void String(const char*, std::u16string& v) override { v = Text(); }
  void DataBlock(const char*, EmbeddedFile& v) override {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(Next()), 0xA5};
    v.SetData(bytes);
    v.file_name = Text();
  }
  // The global qualifier is needed because the method's name hides the type inside this class. The
  // common part, data and file name, is filled through DataBlock.
  void LibraryFile(const char* name, ::LibraryFile& v) override {
    v.resource_id = static_cast<std::int32_t>(Next());
    v.library_name = Text();
    DataBlock(name, v);
  }
  void Level(std::u16string&, std::int32_t&) override {}
  // Two elements, because an array left empty would look the same in a copy that drops it, and a
  // single one would not show a copy that stops after the first.
  void BeginArray(const char*, std::int32_t& count, std::size_t) override { count = 2; }

 private:
  // The counter goes on across all fields of one object. Narrow kinds repeat in the end, bytes
  // after 256 numbers and the letter in a text after 26, but directly following numbers still
  // differ.
  std::uint32_t Next() { return next_++; }
  std::u16string Text() { return u"text " + std::u16string(1, static_cast<char16_t>(u'a' + Next() % 26)); }
  std::uint32_t next_ = 7;
};

TEST(ConstructorClone, EveryRegisteredClassCopiesEveryStoredField) {
  TestScreen screen;
  const auto& entries = ConstructorRegistry().entries();
  // Sprites, brushes and 3D objects alike.
  for (const char16_t* name : {u"DS_FlowConstructor", u"DS_WaterFX", u"DS_ButterflyConstructor",
                               u"DS_3D_in_2D_array_Constructor"}) {
    // The loop below passes without checking anything if the registry is empty, so a few known
    // names from different groups are required first.
    EXPECT_TRUE(entries.contains(name)) << core::Utf16ToUtf8(name);
  }
  for (const auto& [name, create] : entries) {
    SCOPED_TRACE(core::Utf16ToUtf8(name));
    std::unique_ptr<DS_IOF_Item> item = create();
    // The reference form of the cast throws for a registered class that is not a constructor,
    // which fails the test instead of skipping that class.
    auto& original = dynamic_cast<DS_ABObj_Constructor&>(*item);
    DistinctValues values;
    original.Transfer(values);
    // A fresh object serves as the baseline. If Transfer changed nothing that gets written, the
    // comparison of copy and original would hold even for a Clone that copies no field.
    ASSERT_NE(Write(original), Write(*create())) << "the values did not reach the record";
    std::unique_ptr<DS_ABObj_Constructor> copy = original.Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(typeid(*copy), typeid(original));
    EXPECT_EQ(Write(*copy), Write(original));
  }
}

// Sets a parameter and tells its controls, or stores the value as a record's
// direct store does.
template <class P, class V>
void Store(P& param, V v, bool notify) {
  if (notify) {
    param.SetValue(v);
  } else {
    param.value = v;
  }
}

// What a record stores without notification is derived afresh in a copy:
// each case leaves the original's derived value stale, as reading does, and
// expects the copy to match an object whose setting was set and notified.
TEST(ConstructorClone, TheCopyDerivesWhatReadingLeavesStale) {
  TestScreen screen;
  struct Case {
    const char* what;
    std::function<std::unique_ptr<DS_ABObj_Constructor>(bool notify)> make;
    std::function<std::vector<float>(const DS_ABObj_Constructor&)> derived;
  };
  // The cases below capture this helper by reference, so it has to be declared before them and
  // outlive them.
  auto vec = [](const auto& v) { return std::vector<float>{v.x, v.y, v.z}; };
  const Case cases[] = {
      {"flow direction and wobble",
       [](bool notify) {
         auto flow = std::make_unique<DS_FlowConstructor>();
         // A plain field, set the same way in both modes and before the angle, so that whatever
         // the angle's notification derives already sees it.
         flow->flowSpeed = 50;
         Store(flow->flowAngle, 180u, notify);
         Store(flow->wobbleAmount, 2u, notify);
         Store(flow->wobbleRate, 8u, notify);
         return flow;
       },
       [&](const DS_ABObj_Constructor& c) {
         const auto& flow = dynamic_cast<const DS_FlowConstructor&>(c);
         std::vector<float> d = vec(flow.flowVector);
         for (float f : vec(flow.sideVector)) d.push_back(f);
         d.push_back(flow.wobbleAmount.derived);
         d.push_back(flow.wobbleRate.derived);
         return d;
       }},
      {"move brush direction",
       [](bool notify) {
         auto move = std::make_unique<DS_MoveFX>();
         Store(move->angle, 90u, notify);
         return move;
       },
       [&](const DS_ABObj_Constructor& c) { return vec(dynamic_cast<const DS_MoveFX&>(c).direction); }},
      {"water brush direction",
       [](bool notify) {
         auto water = std::make_unique<DS_WaterFX>();
         Store(water->angle, 200u, notify);
         return water;
       },
       [&](const DS_ABObj_Constructor& c) { return vec(dynamic_cast<const DS_WaterFX&>(c).direction); }},
      {"waves brush directions",
       [](bool notify) {
         auto waves = std::make_unique<DS_WavesFX>();
         Store(waves->angle, 30u, notify);
         Store(waves->oppositeWaves, 1, notify);
         return waves;
       },
       [&](const DS_ABObj_Constructor& c) {
         const auto& waves = dynamic_cast<const DS_WavesFX&>(c);
         std::vector<float> d = vec(waves.direction);
         for (float f : vec(waves.directionN)) d.push_back(f);
         return d;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reference result comes from an object whose settings were notified. The temporary object
    // lives until the end of this statement, and the values are returned as their own vector.
    const std::vector<float> want = c.derived(*c.make(true));
    const std::unique_ptr<DS_ABObj_Constructor> stale = c.make(false);
    // Guards the case itself: if a setting happened to derive the same values a new object starts
    // with, a Clone that derives nothing would pass too. A new case therefore needs settings that
    // move the derived values.
    ASSERT_NE(c.derived(*stale), want) << "the case does not leave the derived value stale";
    const std::vector<float> got = c.derived(*stale->Clone());
    // The sizes must agree before the loop indexes both vectors.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
  }
}

}  // namespace
