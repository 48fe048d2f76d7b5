#pragma once
// The life of the host's device units, independent of the platform: a unit's
// device is created, then its resources, then its volatile resources; a lost
// device skips whole frames; a device that can be reset gets its volatile
// resources released, is reset and gets them back; a failed reset enters
// error mode. The Win32 shell performs each step through UnitSteps.

#include <cstddef>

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

}  // namespace host
