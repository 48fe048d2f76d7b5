/*
 * Walks the device units through start, frame and stop, and simulates device losses for tests. The
 * three unit functions keep no state of their own: they select a unit before its steps and record
 * in its UnitState how far it got. StartUnitResources sets the two resource flags, RunUnitsFrame
 * clears and sets the volatile one around a reset, and StopUnits undoes just what the flags say
 * exists. DeviceLossDrill keeps its own frame count and overlays its status on a device's real
 * answer.
 */
#include "host/device_units.h"

#include <optional>

namespace host {

void StartUnitResources(UnitSteps& steps) {
  for (std::size_t i = 0; i < steps.UnitCount(); ++i) {
    UnitState& unit = steps.State(i);
    steps.SelectUnit(i);
    bool ok = core::Succeeded(steps.CreateDeviceResources());
    if (ok) {
      // Set before the volatile step, so that if that step fails StopUnits still destroys what was
      // created here.
      unit.resources_created = true;
      ok = core::Succeeded(steps.RecreateVolatileResources());
      if (ok) unit.volatile_resources = true;
    }
    if (!ok) steps.EnterErrorMode(core::kErrDeviceResources);
  }
}

FrameOutcome RunUnitsFrame(bool windowed, UnitSteps& steps) {
  for (std::size_t i = 0; i < steps.UnitCount(); ++i) {
    UnitState& unit = steps.State(i);
    steps.SelectUnit(i);
    if (unit.has_device) {
      switch (steps.TestDevice(i)) {
        case DeviceStatus::Lost:
          // Units earlier in the order may have drawn already, but presenting waits for the second
          // loop, so none of them shows this frame.
          return FrameOutcome::SkippedLost;
        case DeviceStatus::NotReset: {
          if (windowed) steps.RefreshDesktopMode(i);
          if (unit.volatile_resources) {
            steps.ReleaseVolatileResources();
            // Cleared before the reset: if the reset fails, neither a later frame nor StopUnits
            // releases the same resources again.
            unit.volatile_resources = false;
          }
          if (core::Succeeded(steps.ResetDevice(i)) &&
              core::Succeeded(steps.RecreateVolatileResources())) {
            unit.volatile_resources = true;
          } else {
            steps.EnterErrorMode(core::kOk);
          }
          break;
        }
        case DeviceStatus::Usable:
          break;
      }
    }
    steps.DrawFrame();
  }
  for (std::size_t i = 0; i < steps.UnitCount(); ++i) {
    steps.SelectUnit(i);
    steps.Present(i);
  }
  return FrameOutcome::Presented;
}

void StopUnits(UnitSteps& steps) {
  for (std::size_t i = 0; i < steps.UnitCount(); ++i) {
    UnitState& unit = steps.State(i);
    steps.SelectUnit(i);
    if (unit.volatile_resources) {
      steps.ReleaseVolatileResources();
      unit.volatile_resources = false;
    }
    if (unit.resources_created) {
      steps.DestroyDeviceResources();
      unit.resources_created = false;
    }
    if (unit.has_device) {
      steps.ReleaseDevice(i);
      unit.has_device = false;
    }
  }
}

namespace {

// A count in decimal digits up to a billion; nullopt for anything else.
std::optional<unsigned long> DrillCount(std::string_view text) {
  constexpr unsigned long kLargest = 1000000000ul;
  if (text.empty() || text.size() > 10) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value > kLargest) return std::nullopt;
  return value;
}

}  // namespace

DeviceLossDrill DeviceLossDrill::FromText(std::string_view text) {
  const std::size_t colon = text.find(':');
  const auto interval = DrillCount(text.substr(0, colon));
  if (!interval) return {};
  if (colon == std::string_view::npos) return DeviceLossDrill(*interval);
  const auto limit = DrillCount(text.substr(colon + 1));
  // A limit of 0 would mean no limit, so "5:0" turns the drill off, as does "5:" with its empty
  // count.
  if (!limit || *limit == 0) return {};
  return DeviceLossDrill(*interval, *limit);
}

void DeviceLossDrill::NextFrame() {
  const bool lost_last_frame = status_ == DeviceStatus::Lost;
  status_ = DeviceStatus::Usable;
  if (!active()) return;
  ++frame_;
  // With interval 3, frame 3 is lost, frame 4 asks for a reset, frame 5 is usable and frame 6 is
  // lost again.
  if (lost_last_frame) {
    status_ = DeviceStatus::NotReset;
  } else if (frame_ % interval_ == 0 && (limit_ == 0 || losses_ < limit_)) {
    status_ = DeviceStatus::Lost;
    ++losses_;
  }
}

DeviceStatus DeviceLossDrill::Status(DeviceStatus real) const {
  return real == DeviceStatus::Usable ? status_ : real;
}

}  // namespace host
