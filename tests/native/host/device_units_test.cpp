/*
 * Runs the start, frame and stop sequences of device units against FakeSteps, which answers from
 * tables and logs each call, so that a test can compare the whole order of steps as one string.
 * The sequences read and change the flags in its units vector, and these flags decide which steps
 * a later call makes. The drill tests write a DeviceLossDrill's answers as one letter per frame,
 * then send them through FakeSteps into RunUnitsFrame. NextFrame has to come once before the
 * answers of each frame are read.
 */
#include "host/device_units.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace host {
namespace {

// Records every step as text; answers from tables set by the test.
class FakeSteps : public UnitSteps {
 public:
  // State hands out references into this vector, so a test fills it before a run and must not
  // resize it during one.
  std::vector<UnitState> units;
  std::vector<std::string> log;
  // A unit without an entry is Usable, so a test lists only the units in trouble.
  std::map<std::size_t, DeviceStatus> status;
  // Keyed by step name and unit number, just as the log spells them; a step without an entry
  // succeeds.
  std::map<std::string, core::HResult> results;  // "create0", "recreate1", "reset0", ...
  // No test has a unit 99. A resource step made before SelectUnit would be logged as "create99",
  // for example, and break the expected string.
  std::size_t current = 99;
  core::HResult error = core::kOk;
  bool error_mode = false;

  std::size_t UnitCount() const override { return units.size(); }
  UnitState& State(std::size_t i) override { return units[i]; }
  void SelectUnit(std::size_t i) override { current = i; log.push_back("select" + std::to_string(i)); }
  DeviceStatus TestDevice(std::size_t i) override {
    auto it = status.find(i);
    return it == status.end() ? DeviceStatus::Usable : it->second;
  }
  void RefreshDesktopMode(std::size_t i) override { Log("desktop", i); }
  core::HResult ResetDevice(std::size_t i) override { return Log("reset", i); }
  void Present(std::size_t i) override { Log("present", i); }
  void ReleaseDevice(std::size_t i) override { Log("release", i); }
  // This step and the four below get no index and act on the unit selected last, so the code under
  // test has to select a unit first.
  core::HResult CreateDeviceResources() override { return Log("create", current); }
  core::HResult RecreateVolatileResources() override { return Log("recreate", current); }
  core::HResult ReleaseVolatileResources() override { return Log("releasevol", current); }
  core::HResult DestroyDeviceResources() override { return Log("destroy", current); }
  core::HResult DrawFrame() override { return Log("draw", current); }
  void EnterErrorMode(core::HResult code) override {
    // A call with kOk enters error mode but keeps the code already there, which lets a test tell
    // the two kinds of call apart.
    if (code != core::kOk) error = code;
    error_mode = true;
    log.push_back("error");
  }

  // Joins the log with spaces and leaves out the select entries. Selection is still checked,
  // through the unit number in each step's name.
  std::string Steps() const {
    std::string s;
    for (const auto& e : log)
      if (e.rfind("select", 0) != 0) s += (s.empty() ? "" : " ") + e;
    return s;
  }

 private:
  core::HResult Log(const std::string& what, std::size_t i) {
    const std::string key = what + std::to_string(i);
    // Logged before the result is looked up, so a step that fails also shows in the sequence.
    log.push_back(key);
    auto it = results.find(key);
    return it == results.end() ? core::kOk : it->second;
  }
};

// Units whose device exists but which have no resources yet, the state StartUnitResources starts
// from. The flags are device, resources and volatile resources, in that order.
std::vector<UnitState> Created(std::size_t n) { return std::vector<UnitState>(n, UnitState{true, false, false}); }

TEST(DeviceUnits, StartCreatesResourcesThenVolatileResources) {
  const struct {
    const char* name;
    std::map<std::string, core::HResult> results;
    std::string steps;
    bool error_mode;
    std::vector<std::pair<bool, bool>> flags;  // resources, volatile per unit
  } cases[] = {
      {"all succeed", {}, "create0 recreate0 create1 recreate1", false, {{true, true}, {true, true}}},
      {"resources fail", {{"create0", core::kErrFail}},
       "create0 error create1 recreate1", true, {{false, false}, {true, true}}},
      {"volatile fail", {{"recreate1", core::kErrOutOfVideoMemory}},
       "create0 recreate0 create1 recreate1 error", true, {{true, true}, {true, false}}},
  };
  for (const auto& c : cases) {
    FakeSteps steps;
    steps.results = c.results;
    steps.units = Created(2);
    StartUnitResources(steps);
    EXPECT_EQ(steps.Steps(), c.steps) << c.name;
    EXPECT_EQ(steps.error_mode, c.error_mode) << c.name;
    if (c.error_mode) {
      // The code is the general one for device resources, whatever the failed step returned:
      // running out of video memory in "recreate1" is reported the same way.
      EXPECT_EQ(steps.error, core::kErrDeviceResources) << c.name;
    }
    // A failure stays with its unit. When "create0" fails, unit 0 gets no recreate step and keeps
    // both flags false, while unit 1 is still set up in full.
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(steps.units[i].resources_created, c.flags[i].first) << c.name << i;
      EXPECT_EQ(steps.units[i].volatile_resources, c.flags[i].second) << c.name << i;
    }
  }
}

TEST(DeviceUnits, FrameDrawsAllBeforePresentingAny) {
  const struct {
    const char* name;
    std::map<std::size_t, DeviceStatus> status;
    std::map<std::string, core::HResult> results;
    bool windowed;
    std::string steps;
    FrameOutcome outcome;
    bool error_mode;
    // Whether unit 1 still has its volatile resources after the frame. It is false after a failed
    // reset or recreate, as they were released before the reset.
    bool volatile1;
  } cases[] = {
      {"usable", {}, {}, false, "draw0 draw1 present0 present1", FrameOutcome::Presented, false, true},
      {"second lost: nothing presented", {{1, DeviceStatus::Lost}}, {}, false, "draw0",
       FrameOutcome::SkippedLost, false, true},
      {"first lost: nothing drawn", {{0, DeviceStatus::Lost}}, {}, false, "", FrameOutcome::SkippedLost,
       false, true},
      {"not reset: release, reset, recreate, draw", {{1, DeviceStatus::NotReset}}, {}, false,
       "draw0 releasevol1 reset1 recreate1 draw1 present0 present1", FrameOutcome::Presented, false, true},
      {"not reset in a window re-reads the desktop", {{1, DeviceStatus::NotReset}}, {}, true,
       "draw0 desktop1 releasevol1 reset1 recreate1 draw1 present0 present1", FrameOutcome::Presented,
       false, true},
      {"failed reset enters error mode", {{1, DeviceStatus::NotReset}},
       {{"reset1", core::kErrFail}}, false,
       "draw0 releasevol1 reset1 error draw1 present0 present1", FrameOutcome::Presented, true, false},
      {"failed recreate after reset", {{1, DeviceStatus::NotReset}},
       {{"recreate1", core::kErrFail}}, false,
       "draw0 releasevol1 reset1 recreate1 error draw1 present0 present1", FrameOutcome::Presented, true,
       false},
  };
  for (const auto& c : cases) {
    FakeSteps steps;
    steps.status = c.status;
    steps.results = c.results;
    // Both units start complete, so a release, reset or recreate in the log comes from the device
    // status alone.
    steps.units.assign(2, UnitState{true, true, true});
    EXPECT_EQ(RunUnitsFrame(c.windowed, steps), c.outcome) << c.name;
    EXPECT_EQ(steps.Steps(), c.steps) << c.name;
    EXPECT_EQ(steps.error_mode, c.error_mode) << c.name;
    EXPECT_EQ(steps.error, core::kOk) << c.name;  // a failed reset keeps the error code
    EXPECT_EQ(steps.units[1].volatile_resources, c.volatile1) << c.name;
  }
}

TEST(DeviceUnits, ResetAfterAFailedRecreateDoesNotReleaseTwice) {
  FakeSteps steps;
  steps.status = {{0, DeviceStatus::NotReset}};
  steps.results = {{"recreate0", core::kErrFail}};
  steps.units.assign(1, UnitState{true, true, true});
  RunUnitsFrame(false, steps);
  // The first frame released the volatile resources and could not recreate them, so their flag is
  // now off. Clearing the log leaves only the second frame, which must begin with the reset and no
  // further release.
  steps.log.clear();
  RunUnitsFrame(false, steps);
  EXPECT_EQ(steps.Steps(), "reset0 recreate0 error draw0 present0");
}

TEST(DeviceUnits, StopWalksBackEveryUnit) {
  FakeSteps steps;
  // One unit for each stage of setup. The flags choose the steps, undone in reverse order of
  // creation: the last unit has only its device, so it is just released.
  steps.units = {{true, true, true}, {true, true, false}, {true, false, false}};
  StopUnits(steps);
  EXPECT_EQ(steps.Steps(), "releasevol0 destroy0 release0 destroy1 release1 release2");
  for (const UnitState& u : steps.units) EXPECT_EQ(u, (UnitState{}));
}

// One letter per frame: U usable, L lost, R waiting for a reset.
std::string DrillFrames(DeviceLossDrill drill, std::size_t frames, DeviceStatus real = DeviceStatus::Usable) {
  std::string out;
  for (std::size_t f = 0; f < frames; ++f) {
    // The drill was passed by value, so advancing it here does not touch the caller's, and every
    // call starts from the same state.
    drill.NextFrame();
    const DeviceStatus s = drill.Status(real);
    out += s == DeviceStatus::Usable ? 'U' : s == DeviceStatus::Lost ? 'L' : 'R';
  }
  return out;
}

TEST(DeviceLossDrill, LosesTheDeviceEveryIntervalAndAsksForAResetTheFrameAfter) {
  // The text is an interval, optionally with a colon and a number of losses. With "4" frames 4, 8
  // and 12 are lost, so the reset frame counts towards the next interval. With "2:3" frames 2, 4
  // and 6 are lost, and after the reset in frame 7 the device stays usable.
  const struct {
    const char* text;
    std::string frames;
  } cases[] = {
      {"4", "UUULRUULRUULR"},
      {"3", "UULRULRULRULR"},
      {"2", "ULRLRLRLRLRLR"},
      {"1", "ULRLRLRLRLRLR"},  // as 2: a lost frame and a reset frame
      {"0", "UUUUUUUUUUUUU"},
      {"", "UUUUUUUUUUUUU"},
      {"-3", "UUUUUUUUUUUUU"},
      {"3x", "UUUUUUUUUUUUU"},
      {" 3", "UUUUUUUUUUUUU"},
      {"99999999999", "UUUUUUUUUUUUU"},  // more than fits: off, not wrapped round
      {"0000000003", "UULRULRULRULR"},
      {"2:3", "ULRLRLRUUUUUU"},  // three losses, then the saver goes on
      {"4:1", "UUULRUUUUUUUU"},
      {"3:0", "UUUUUUUUUUUUU"},
      {"3:", "UUUUUUUUUUUUU"},
      {":3", "UUUUUUUUUUUUU"},
      {"3:2:1", "UUUUUUUUUUUUU"},
  };
  for (const auto& c : cases) {
    const DeviceLossDrill drill = DeviceLossDrill::FromText(c.text);
    // A drill is expected to be active exactly when its row has a lost frame, so text that cannot
    // be used must switch it off altogether.
    EXPECT_EQ(drill.active(), c.frames.find('L') != std::string::npos) << c.text;
    EXPECT_EQ(DrillFrames(drill, c.frames.size()), c.frames) << c.text;
  }
  EXPECT_FALSE(DeviceLossDrill().active());
}

TEST(DeviceLossDrill, ADeviceLostOrWaitingForAResetSaysSoItself) {
  // A real loss outranks the drill: even in frame 4, where the drill alone would ask for a reset,
  // the answer stays Lost.
  EXPECT_EQ(DrillFrames(DeviceLossDrill(3), 6, DeviceStatus::Lost), "LLLLLL");
  EXPECT_EQ(DrillFrames(DeviceLossDrill(3), 6, DeviceStatus::NotReset), "RRRRRR");
  EXPECT_EQ(DrillFrames(DeviceLossDrill(), 3, DeviceStatus::Lost), "LLL");
}

// The drill's answers go through the frame as a real device's would: the
// lost frame presents nothing, the next one releases, resets, recreates and
// draws every unit.
TEST(DeviceLossDrill, DrivesTheResetPathOfEveryUnit) {
  class DrilledSteps : public FakeSteps {
   public:
    DeviceLossDrill drill{2};
    DeviceStatus TestDevice(std::size_t i) override { return drill.Status(FakeSteps::TestDevice(i)); }
  } steps;
  steps.units.assign(2, UnitState{true, true, true});
  std::vector<std::string> frames;
  for (int f = 0; f < 3; ++f) {
    steps.log.clear();
    // Advanced once per frame and not in TestDevice, which runs for every unit; otherwise the two
    // units would see different frames of the drill.
    steps.drill.NextFrame();
    RunUnitsFrame(false, steps);
    frames.push_back(steps.Steps());
  }
  // With an interval of 2 the frames are usable, lost and waiting for a reset. The second is empty
  // because unit 0 is already lost, which ends the frame before anything is drawn.
  EXPECT_EQ(frames, (std::vector<std::string>{
                        "draw0 draw1 present0 present1",
                        "",
                        "releasevol0 reset0 recreate0 draw0 releasevol1 reset1 recreate1 draw1 present0 present1",
                    }));
  EXPECT_FALSE(steps.error_mode);
}

}  // namespace
}  // namespace host
