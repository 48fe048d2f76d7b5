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

}  // namespace gfx
