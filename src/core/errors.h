#pragma once
// 32-bit HRESULT-style error codes and the string-table texts they map to.
// The host's own codes are 0x8200000x: severity bit set, facility 0x200, the
// code in the low word.

#include <cstdint>
#include <span>

namespace core {

using HResult = std::uint32_t;

constexpr HResult kOk = 0;
constexpr HResult kErrFail = 0x80004005;                 // E_FAIL
constexpr HResult kErrNoDirect3D = 0x82000001;           // Direct3D 9 object not created
constexpr HResult kErrNoCompatibleDevices = 0x82000003;  // no usable hardware or software device
constexpr HResult kErrNoHardwareDevice = 0x82000005;     // no usable device type on an adapter
constexpr HResult kErrHardwareLacksFeature = 0x82000006;
constexpr HResult kErrInitFailed = 0x82000007;
constexpr HResult kErrHardwareLacksFeatureInMode = 0x82000009;
constexpr HResult kErrMissingMedia = 0x8200000B;         // scene document missing or malformed
constexpr HResult kErrResetFailed = 0x8200000C;
constexpr HResult kErrDeviceResources = 0x8200000D;      // per-device resources not created
constexpr HResult kErrCreateDevice = 0x8200000E;
constexpr HResult kErrNoPreview = 0x8200000F;
constexpr HResult kErrOutOfMemory = 0x8007000E;          // E_OUTOFMEMORY
constexpr HResult kErrOutOfVideoMemory = 0x8876017C;     // D3DERR_OUTOFVIDEOMEMORY

constexpr bool Failed(HResult hr) { return (hr & 0x80000000u) != 0; }
constexpr bool Succeeded(HResult hr) { return !Failed(hr); }

// String-table id of the generic text, used by every code without its own.
constexpr int kGenericErrorStringId = 2100;

struct ErrorInfo {
  HResult code;
  const char* name;
  int string_id;
  const char* text;  // the string table's text (resources/glimmersaver.rc)
};

// Every code with a text of its own, in string-id order.
std::span<const ErrorInfo> ErrorTable();
// The string-table id that ErrorText shows for a code (2100 for unknown codes).
int ErrorStringId(HResult code);
// True when the code has a text of its own (a string id other than 2100).
bool HasOwnErrorText(HResult code);
// The English text of the code's string id, for tools without a string table.
const char* ErrorMessage(HResult code);
// The symbolic name of a code, or nullptr when it has none.
const char* ErrorName(HResult code);

}  // namespace core
