/*
 * Holds the shared device pointer in one plain global, taking no reference.
 */
#include "gfx/current_device.h"

namespace gfx {

namespace {
Device* g_current_device = nullptr;
}  // namespace

Device* CurrentDevice() { return g_current_device; }

void SetCurrentDevice(Device* device) { g_current_device = device; }

}  // namespace gfx
