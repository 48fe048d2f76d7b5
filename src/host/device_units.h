#pragma once
// The life of the host's device units, independent of the platform: a unit's
// device is created, then its resources, then its volatile resources; a lost
// device skips whole frames; a device that can be reset gets its volatile
// resources released, is reset and gets them back; a failed reset enters
// error mode. The Win32 shell performs each step through UnitSteps.

#include <cstddef>
#include <string_view>

#include "core/errors.h"

namespace host {

struct UnitState {
  bool has_device = false;
  bool resources_created = false;   // CreateDeviceResources succeeded
  bool volatile_resources = false;  // RecreateVolatileResources succeeded
  bool operator==(const UnitState&) const = default;
};

// What a device says when asked whether it can be drawn with.
enum class DeviceStatus { Usable, Lost, NotReset };

// The units and the platform and application steps they go through. Each
// unit keeps its UnitState in its own record; the resource steps act on the
// unit made current by SelectUnit.
class UnitSteps {
 public:
  virtual ~UnitSteps() = default;
  virtual std::size_t UnitCount() const = 0;
  virtual UnitState& State(std::size_t index) = 0;
  virtual void SelectUnit(std::size_t index) = 0;
  virtual DeviceStatus TestDevice(std::size_t index) = 0;
  virtual void RefreshDesktopMode(std::size_t index) = 0;  // windowed units, before a reset
  virtual core::HResult ResetDevice(std::size_t index) = 0;
  virtual void Present(std::size_t index) = 0;
  virtual void ReleaseDevice(std::size_t index) = 0;
  virtual core::HResult CreateDeviceResources() = 0;
  virtual core::HResult RecreateVolatileResources() = 0;
  virtual core::HResult ReleaseVolatileResources() = 0;
  virtual core::HResult DestroyDeviceResources() = 0;
  virtual core::HResult DrawFrame() = 0;
  // Enters error mode with this code (kOk: keep the current code).
  virtual void EnterErrorMode(core::HResult code) = 0;
};

// Creates every unit's resources and volatile resources in order; a failure
// of either enters error mode with kErrDeviceResources.
void StartUnitResources(UnitSteps& steps);

// Frame result: whether the frame was presented or skipped for a lost device.
enum class FrameOutcome { Presented, SkippedLost };

// One frame: every unit draws (after a reset when its device asks for one),
// then every unit presents. A lost device ends the frame before anything is
// presented.
FrameOutcome RunUnitsFrame(bool windowed, UnitSteps& steps);

// Walks every unit back to nothing: volatile resources, resources, device.
void StopUnits(UnitSteps& steps);

// A drill for tests: every `interval` frames each device that is usable
// reports itself lost for one frame and asks for a reset the next, so that
// the host walks the same path a real loss takes (a lock screen, a mode
// change): the frame skipped, the volatile resources released, the device
// reset, the volatile resources made again. Interval 0 never drills; an
// interval of 1 counts as 2 (a lost frame and a reset frame need two). A
// limit other than 0 stops the drill after that many losses, so that a test
// can watch the saver go on after its resets.
class DeviceLossDrill {
 public:
  DeviceLossDrill() = default;
  explicit DeviceLossDrill(unsigned long interval, unsigned long limit = 0)
      : interval_(interval == 1 ? 2 : interval), limit_(limit) {}
  // "N" (every N frames) or "N:M" (every N frames, M times) in decimal
  // digits; anything else (empty, signs, other characters, more than fits)
  // turns the drill off.
  static DeviceLossDrill FromText(std::string_view text);

  bool active() const { return interval_ != 0; }
  // Moves to the next frame; call once at the start of each frame.
  void NextFrame();
  // What a device whose own answer is `real` reports in the current frame:
  // a device that is lost or waits for a reset says so itself.
  DeviceStatus Status(DeviceStatus real) const;

 private:
  unsigned long interval_ = 0;
  unsigned long limit_ = 0;
  unsigned long frame_ = 0;
  unsigned long losses_ = 0;
  DeviceStatus status_ = DeviceStatus::Usable;
};

}  // namespace host
