/*
 * Checks parameters that hold a value, tell a list of attached controls when it changes, and in
 * some types keep a second value derived from it by scale and offset. A change made through
 * SetValue runs down that list: the undo control first, then the parameter's own recomputation,
 * then the functions bound by an owner. A direct store to value skips all of this, and several
 * tests rely on that. Recorder stands in for the owner and logs each call it receives, so tests
 * can compare order and count. The remaining tests cover lifetime, copying, speed phases, undo
 * history and hit testing in rectangles.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/unit_screen.h"
#include "params/function_controls.h"
#include "params/media_param.h"
#include "params/media_rectangle.h"
#include "params/scaled_param.h"

namespace params {
namespace {

// The result is value times scale plus offset, truncated to a 32-bit integer, of which the low
// byte is kept. For -2.55 and 255 a value of 68 gives 81.6, so 81; a value of 300 at scale 1 gives
// 300 - 256 = 44.
TEST(ScaledParam, ByteSettingIsTruncatedAndCutToItsLowByte) {
  struct Case {
    float scale, offset;
    std::uint32_t value;
    int expected;
  } cases[] = {
      {2.5f, 0, 100, 250},
      {2.5f, 0, 0, 0},
      {1, 0, 300, 44},            // low 8 bits of 300
      {1, 0, 256, 0},
      {2.55f, 0, 100, 254},       // 2.55f is slightly below 2.55: truncated, not rounded
      {-2.55f, 255, 0, 255},      // sprite transparency 0 % -> opacity 255
      {-2.55f, 255, 68, 81},
      {-2.55f, 255, 100, 0},
      {1, 0, 0xFFFFFFFFu, 0},     // outside the 32-bit range: 0x80000000, low byte 0
      {-1, 0, 5, 251},            // -5 as a 32-bit integer, low byte 0xFB
  };
  for (const Case& c : cases) {
    // The parameter starts at 0, so in the rows whose value is 0 SetValue changes nothing and the
    // expected byte must already come from construction.
    UINTSclaleTo<unsigned char> p(0, c.scale, c.offset);
    p.SetValue(c.value);
    EXPECT_EQ(p.derived, c.expected) << c.scale << " x " << c.value << " + " << c.offset;
  }
}

TEST(ScaledParam, FloatSettingTakesTheValueAsUnsigned) {
  struct Case {
    float scale, offset;
    std::uint32_t value;
    float expected;
  } cases[] = {
      {0.02f, 0, 50, 1.0f},
      {0.02f, 0, 0xFFFFFFFFu, static_cast<float>(4294967295.0 * 0.02f)},
      {1.0f / 60, 0, 30, 0.5f},
      {-0.009f, 1.0f, 88, 0.208f},
      {-0.005f, 0.5f, 25, 0.375f},
      {-0.01f, 1.0f, 100, 0.0f},
  };
  for (const Case& c : cases) {
    UINTSclaleTo<float> p(0, c.scale, c.offset);
    p.SetValue(c.value);
    // The tolerance grows with the result because float spacing does: near 85.9 million it allows
    // about 86, while near 1 it allows about 2e-6.
    EXPECT_NEAR(p.derived, c.expected, 1e-6f * (1 + c.expected)) << c.value;
    MediaFloat<unsigned int> f(0, c.scale, c.offset);
    f.SetValue(c.value);
    // Exact equality on purpose: both types must do the same float arithmetic, not merely come
    // close.
    EXPECT_EQ(f.derived, p.derived);
  }
  // Read as a signed integer, 0xFFFFFFFF would be -1; only an unsigned conversion gives about
  // 4.29e9.
  EXPECT_GT(UINTSclaleTo<float>(0xFFFFFFFFu, 1, 0).derived, 4e9f);
}

TEST(ScaledParam, ConstructionAndScaleChangesRecomputeDerived) {
  UINTSclaleTo<float> p;
  EXPECT_EQ(p.value, 0u);
  EXPECT_EQ(p.derived, 0.0f);
  p.value = 30;  // a direct store leaves derived alone
  EXPECT_EQ(p.derived, 0.0f);
  // SetScale recomputes from the value now stored, so it picks up the direct store too: 30 x 0.01
  // + 1 = 1.3.
  p.SetScale(0.01f, 1.0f);
  EXPECT_FLOAT_EQ(p.derived, 1.3f);
}

// An owner that records the calls of its bound member functions.
struct Recorder {
  std::vector<std::string> calls;
  // Optional and not owned. When set, OnUInt also logs the derived value as it stands during the
  // call, which shows whether it was recomputed before the owner was told.
  UINTSclaleTo<float>* watched = nullptr;
  void OnInt(int v) { calls.push_back("int " + std::to_string(v)); }
  void OnUInt(unsigned int v) {
    calls.push_back("uint " + std::to_string(v) +
                    (watched ? " derived " + std::to_string(watched->derived) : ""));
  }
  void OnAny() { calls.push_back("any"); }
};

TEST(Notification, SetValueNotifiesOnlyOnChange) {
  MediaParamT<int> p(7);
  Recorder r;
  ControlList list;
  // The list owns the control that BindFunction creates. It is declared after the parameter and
  // the recorder, so it is destroyed before either of them.
  BindFunction(list, p, &r, &Recorder::OnInt);
  ASSERT_EQ(r.calls, std::vector<std::string>{"int 7"});  // the initial call of Attach
  p.SetValue(7);
  EXPECT_EQ(r.calls.size(), 1u);
  p.SetValue(9);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"int 7", "int 9"}));
  EXPECT_EQ(p.undo.shadow, 9);
  p.value = 11;  // a direct store tells nobody
  EXPECT_EQ(r.calls.size(), 2u);
  // The undo control learns of values through notification, so its shadow stays at 9 although the
  // value is 11.
  EXPECT_EQ(p.undo.shadow, 9);
}

TEST(Notification, UndoAndDerivedValueComeBeforeOwnerBindings) {
  UINTSclaleTo<float> p(50, 0.02f, 0);
  Recorder r;
  r.watched = &p;
  ControlList list;
  BindFunction(list, p, &r, &Recorder::OnUInt);
  // The three are the undo control, the parameter itself, which recomputes derived, and the new
  // binding. Their order in the list is the order of the calls.
  ASSERT_EQ(p.Controls().size(), 3u);
  EXPECT_EQ(p.Controls()[0], &p.undo);
  p.SetValue(100);
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[1], "uint 100 derived 2.000000");
}

TEST(Notification, NotifySkipsTheSourceControl) {
  MediaParamT<int> p;
  Recorder r;
  ControlList list;
  auto* a = BindFunction(list, p, &r, &Recorder::OnInt);
  BindFunction(list, p, &r, &Recorder::OnAny);  // no initial call
  r.calls.clear();
  p.value = 3;
  // The source control is left out so that a control that caused a change is not called back for
  // it. NotifyChanged does not compare values: the second call, with no source, reports the same 3
  // to both bindings.
  p.NotifyChanged(a);
  EXPECT_EQ(r.calls, std::vector<std::string>{"any"});
  p.NotifyChanged(nullptr);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"any", "int 3", "any"}));
}

TEST(Notification, FunctionControl2RunsFromTheNextChangeOn) {
  MediaRectangle rect;
  Recorder r;
  ControlList list;
  BindFunction(list, rect, &r, &Recorder::OnAny);
  EXPECT_TRUE(r.calls.empty());
  rect.NotifyChanged();
  EXPECT_EQ(r.calls.size(), 1u);
}

// A dying parameter clears the back pointer of its controls but does not delete them. They still
// belong to the list, which is why c and c2 can be read until Clear.
TEST(Lifetime, ParameterDyingFirstDetachesItsControls) {
  auto p = std::make_unique<MediaParamT<unsigned int>>(1u);
  Recorder r;
  ControlList list;
  auto* c = BindFunction(list, *p, &r, &Recorder::OnUInt);
  auto rect = std::make_unique<MediaRectangle>();
  auto* c2 = BindFunction(list, *rect, &r, &Recorder::OnAny);
  EXPECT_EQ(c->param, p.get());
  p.reset();
  rect.reset();
  EXPECT_EQ(c->param, nullptr);
  EXPECT_EQ(c2->param, nullptr);
  list.Clear();  // destroying the detached controls touches no freed parameter
}

TEST(Lifetime, ControlDyingFirstLeavesTheList) {
  MediaParamT<int> p;
  Recorder r;
  {
    ControlList list;
    BindFunction(list, p, &r, &Recorder::OnInt);
    BindFunction(list, p, &r, &Recorder::OnAny);
    EXPECT_EQ(p.Controls().size(), 3u);
  }
  ASSERT_EQ(p.Controls().size(), 1u);
  EXPECT_EQ(p.Controls()[0], &p.undo);
  p.SetValue(4);  // only the undo control is left to tell
  EXPECT_EQ(p.undo.shadow, 4);
}

// MediaParamTB has no undo control, so its list holds nothing but what is attached. A control
// belongs to one parameter at a time; if a kept its entry, it would go on calling a control that
// now follows b.
TEST(Lifetime, AttachingElsewhereUnlinksFirst) {
  MediaParamTB<int> a, b;
  Recorder r;
  DS_FunLightCtrl<int, Recorder> c(&r, &Recorder::OnInt);
  c.Attach(&a);
  c.Attach(&b);
  EXPECT_TRUE(a.Controls().empty());
  EXPECT_EQ(b.Controls().size(), 1u);
}

TEST(Copying, CopiesValuesButNotControls) {
  MediaSpeedParam s(50, 0.02f, 0);
  s.Advance(10.0f);
  Recorder r;
  ControlList list;
  BindFunction(list, s, &r, &Recorder::OnUInt);
  MediaSpeedParam copy(s);
  EXPECT_EQ(copy.value, 50u);
  EXPECT_EQ(copy.scale, 0.02f);
  EXPECT_FLOAT_EQ(copy.derived, 1.0f);
  // The single step to 10.0 was cut to 0.2 seconds, and at a derived speed of 1 that gives a phase
  // of 0.2.
  EXPECT_FLOAT_EQ(copy.phase, 0.2f);
  EXPECT_EQ(copy.lastTime, 10.0f);
  EXPECT_EQ(copy.Controls().size(), 2u);  // its undo control and itself
  copy.SetValue(60);
  EXPECT_EQ(r.calls.size(), 1u);  // the original's binding is not told
  EXPECT_EQ(s.value, 50u);

  MediaParamT<int> a(5);
  MediaParamT<int> b(a);
  EXPECT_EQ(b.value, 5);
  // The copy's undo control must point at the copy; taken over unchanged, it would step the
  // original's value.
  EXPECT_EQ(b.undo.param, &b);
  EXPECT_EQ(b.Controls().size(), 1u);
}

// The phase grows by derived speed times elapsed time, and a step counts for at most 0.2 seconds.
// Going from 10.05 back to 9.95 is not cut and takes 0.1 off the phase. The last time is stored
// uncut, so the step after a long pause is measured from the real time.
TEST(SpeedParam, AdvanceClampsLongStepsButNotBackwardOnes) {
  MediaSpeedParam s(50, 0.02f, 0);
  s.Advance(10.0f);
  EXPECT_FLOAT_EQ(s.phase, 0.2f);  // first step measured from 0, clamped
  s.Advance(10.05f);
  EXPECT_NEAR(s.phase, 0.25f, 1e-6f);
  EXPECT_NEAR(s.step, 0.05f, 1e-6f);
  s.Advance(9.95f);  // time went backwards
  EXPECT_NEAR(s.phase, 0.15f, 1e-6f);
  EXPECT_EQ(s.lastTime, 9.95f);

  MediaSpeedParam fast(40, 1.0f, 0);
  fast.Advance(0.1f);
  EXPECT_FLOAT_EQ(fast.phase, 4.0f);
}

TEST(Undo, StepsBackAndForwardThroughRecordedValues) {
  MediaParamT<int> p(1);
  Recorder r;
  ControlList list;
  BindFunction(list, p, &r, &Recorder::OnInt);
  r.calls.clear();
  // Record saves the value in force before a change, so it is called ahead of each SetValue.
  p.undo.Record();  // 1
  p.SetValue(2);
  p.undo.Record();  // 2
  p.SetValue(3);
  r.calls.clear();
  p.undo.StepBack();
  EXPECT_EQ(p.value, 2);
  p.undo.StepBack();
  EXPECT_EQ(p.value, 1);
  p.undo.StepBack();  // past the oldest: nothing changes
  EXPECT_EQ(p.value, 1);
  p.undo.StepForward();
  EXPECT_EQ(p.value, 2);
  p.undo.StepForward();
  EXPECT_EQ(p.value, 3);
  p.undo.StepForward();
  EXPECT_EQ(p.value, 3);
  // Steps that move the value notify like any other change; the ones past either end add no call.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"int 2", "int 1", "int 2", "int 3"}));
}

TEST(Undo, KeepsAtMostTwentyEntriesAndDropsTheUndoneOnRecord) {
  MediaParamT<int> p(0);
  for (int i = 1; i <= 25; ++i) {
    p.undo.Record();
    p.SetValue(i);
  }
  EXPECT_EQ(p.undo.History().size(), 20u);
  EXPECT_EQ(p.undo.History().front(), 24);
  // The 25 records hold 0 to 24, newest first. The cap of 20 drops the oldest five, 0 to 4, which
  // leaves 5 at the back.
  EXPECT_EQ(p.undo.History().back(), 5);
  p.undo.StepBack();
  p.undo.StepBack();
  EXPECT_EQ(p.value, 23);
  p.undo.Record();  // the two undone entries go
  EXPECT_EQ(p.undo.History().size(), 19u);
  EXPECT_EQ(p.undo.History().front(), 23);
  EXPECT_EQ(p.undo.Position(), 0u);
}

// A layout point is scaled to the back buffer, taken relative to the picture's corner, then scaled
// to picture pixels. For (96, 78) that is (192, 156), then (192, 96), then 192 x 1000 / 1920 = 100
// and 96 x 500 / 960 = 50. Edges count as inside on all four sides.
TEST(Rectangle, ContainsMapsLayoutPointsToPicturePixels) {
  // A 1000 x 500 picture fitted into a 1920 x 1080 back buffer (960 high,
  // 60 from the top), laid out for a 960 x 540 area (scale 2).
  core::ScreenMapping m;
  m.scaleX = 2;
  m.scaleY = 2;
  m.imageQuad = core::QuadSpec::Rectangle(0, 60, 1920, 1020);
  m.imageWidth = 1000;
  m.imageHeight = 500;
  MediaRectangle rect;
  rect.x1.value = 100, rect.x2.value = 200, rect.y1.value = 50, rect.y2.value = 250;
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {
      {96, 78, true},      // picture (100, 50): the corner is included
      {192, 270, true},    // picture (200, 250)
      {150, 150, true},
      {95.9f, 100, false}, // left of x1
      {192.1f, 100, false},
      {150, 77.9f, false}, // above y1
      {150, 270.1f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(rect.Contains(c.x, c.y, m), c.inside) << c.x << "," << c.y;
}

TEST(Rectangle, NothingIsInsideBeforeTheFirstLayout) {
  MediaRectangle rect;
  // The rectangle surrounds the origin, so a point that merely fell back to (0, 0) under an empty
  // mapping would wrongly count as a hit.
  rect.x1.value = -10, rect.x2.value = 10, rect.y1.value = -10, rect.y2.value = 10;
  EXPECT_FALSE(rect.Contains(0, 0, core::ScreenMapping()));
}

TEST(Rectangle, DirectStoresLeaveBoundEdgeControlsUncalled) {
  MediaRectangle rect;
  Recorder r;
  ControlList list;
  BindFunction(list, rect.x1, &r, &Recorder::OnInt);
  r.calls.clear();
  rect.x1.value = 5;
  rect.extra1.value = 7;
  EXPECT_TRUE(r.calls.empty());
  MediaRectangle copy(rect);
  EXPECT_EQ(copy.x1.value, 5);
  EXPECT_EQ(copy.extra1.value, 7);
  // The one control is the undo control of the copied edge; the binding stayed with the original.
  EXPECT_EQ(copy.x1.Controls().size(), 1u);
}

}  // namespace
}  // namespace params
