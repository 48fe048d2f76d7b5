#pragma once
// The process-wide current device: the device of the screen being prepared or
// drawn. The host's device units switch it before each unit's scene moves,
// draws or rebuilds its resources; all drawing code draws with it.

#include "gfx/device.h"

namespace gfx {

// Null while no unit is selected. The caller keeps the device alive while it
// is current.
Device* CurrentDevice();
void SetCurrentDevice(Device* device);

// Makes a device current for its lifetime and then puts the previous one
// back (tests and tools that draw with one device).
class ScopedCurrentDevice {
 public:
  explicit ScopedCurrentDevice(Device* device) : previous_(CurrentDevice()) { SetCurrentDevice(device); }
  ScopedCurrentDevice(const ScopedCurrentDevice&) = delete;
  ScopedCurrentDevice& operator=(const ScopedCurrentDevice&) = delete;
  ~ScopedCurrentDevice() { SetCurrentDevice(previous_); }

 private:
  Device* previous_;
};

}  // namespace gfx
