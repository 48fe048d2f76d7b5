/*
 * Maps error codes to names, string ids and English texts through one constant table. Every lookup
 * goes through Find, and each caller picks its own fallback for a code that is not listed.
 */
#include "core/errors.h"

#include <array>

namespace core {

namespace {

// The E_FAIL entry has to stay first, because ErrorMessage takes its fallback text from index 0.
// The array size has to match the entries: a spare element would be zero-filled, and Find would
// then return it for kOk, with null name and text.
constexpr std::array<ErrorInfo, 14> kErrors = {{
    {kErrFail, "E_FAIL", 2100, "There was an unspecified problem with this screen saver."},
    {kErrNoDirect3D, "NoDirect3D", 2101,
     "Direct3D 8.0 could not be initialized.  Please install the latest version of DirectX."},
    {kErrInitFailed, "InitFailed", 2102, "Could not initialize the screen saver."},
    {kErrCreateDevice, "CreateDevice", 2103, "Could not create the Direct3D device."},
    {kErrNoCompatibleDevices, "NoCompatibleDevices", 2104,
     "Could not find any compatible Direct3D devices."},
    {kErrNoHardwareDevice, "NoHardwareDevice", 2105,
     "No hardware-accelerated Direct3D devices were found."},
    {kErrHardwareLacksFeature, "HardwareLacksFeature", 2106,
     "This screen saver requires functionality that is not available on your Direct3D "
     "hardware accelerator."},
    {kErrHardwareLacksFeatureInMode, "HardwareLacksFeatureInMode", 2107,
     "This screen saver requires functionality that is not available on your Direct3D "
     "hardware accelerator with the current desktop display settings."},
    {kErrMissingMedia, "MissingMedia", 2108, "Could not load required media."},
    {kErrResetFailed, "ResetFailed", 2109, "Could not reset the Direct3D device."},
    {kErrOutOfMemory, "E_OUTOFMEMORY", 2110, "Not enough memory."},
    {kErrOutOfVideoMemory, "D3DERR_OUTOFVIDEOMEMORY", 2111, "Not enough video memory."},
    {kErrNoPreview, "NoPreview", 2112, "No preview available"},
    // Shown with the generic text: it has no entry of its own.
    {kErrDeviceResources, "DeviceResources", 2100,
     "There was an unspecified problem with this screen saver."},
}};

// The result points into the static table, so it stays valid and is not to be freed.
const ErrorInfo* Find(HResult code) {
  for (const ErrorInfo& e : kErrors)
    if (e.code == code) return &e;
  return nullptr;
}

}  // namespace

std::span<const ErrorInfo> ErrorTable() { return kErrors; }

int ErrorStringId(HResult code) {
  const ErrorInfo* e = Find(code);
  return e ? e->string_id : kGenericErrorStringId;
}

// Compares ids rather than looking for an entry, so kErrFail and kErrDeviceResources give false
// although both are listed.
bool HasOwnErrorText(HResult code) { return ErrorStringId(code) != kGenericErrorStringId; }

const char* ErrorMessage(HResult code) {
  const ErrorInfo* e = Find(code);
  return e ? e->text : kErrors[0].text;
}

// Unlike ErrorMessage this has no fallback, so callers must handle nullptr for an unlisted code.
const char* ErrorName(HResult code) {
  const ErrorInfo* e = Find(code);
  return e ? e->name : nullptr;
}

}  // namespace core
