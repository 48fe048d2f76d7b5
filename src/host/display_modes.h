#pragma once
// Adapters, device types and display modes as plain data, and the decisions
// the host takes over them: which modes are listed, which mode a device
// starts in, which smaller mode follows a failure, which depth format and
// vertex processing a device gets, and which adapter serves a single window.
//
// Format, device-type and behaviour values are Direct3D 9's numbers, so the
// Win32 shell passes them through unchanged.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gfx/types.h"

namespace host {

// Formats are the drawing device's (Direct3D 9's numbers).
using gfx::Format;

// Device types.
enum class DeviceType : std::uint32_t { Hal = 1, Ref = 2, Sw = 3 };
const char* DeviceTypeName(DeviceType type);

// Behaviour flags a device is created with.
namespace behavior {
constexpr std::uint32_t kMultithreaded = 0x04;
constexpr std::uint32_t kPureDevice = 0x10;
constexpr std::uint32_t kSoftwareVp = 0x20;
constexpr std::uint32_t kHardwareVp = 0x40;
constexpr std::uint32_t kMixedVp = 0x80;
}  // namespace behavior

// Device capability bits the host looks at.
namespace devcaps {
constexpr std::uint32_t kHwTransformAndLight = 0x00010000;
constexpr std::uint32_t kPureDevice = 0x00100000;
}  // namespace devcaps

// Bounds of the host's tables.
constexpr std::size_t kMaxScreens = 9;
constexpr std::size_t kMaxAdapters = 9;
constexpr std::size_t kMaxDeviceUnits = 9;
constexpr std::size_t kMaxDeviceTypes = 3;
constexpr std::size_t kMaxModes = 150;         // per device type
constexpr std::size_t kMaxDisplayModes = 100;  // distinct modes while collecting
constexpr std::uint16_t kNoMode = 0xFFFF;

// The 16-bit formats preferred for the default mode and when stepping down.
bool Is16BitFormat(Format f);
// The 16-bit formats a software device prefers (also the 4-4-4-4 ones).
bool IsSoftware16BitFormat(Format f);
bool Is32BitFormat(Format f);  // X8R8G8B8, A8R8G8B8

struct DisplayMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Format format = Format::Unknown;
  bool operator==(const DisplayMode&) const = default;
};

struct ModeEntry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Format format = Format::Unknown;
  std::uint32_t behavior = 0;  // vertex processing to create the device with
  Format depth_format = Format::Unknown;
  bool operator==(const ModeEntry&) const = default;
};

struct DeviceTypeRecord {
  DeviceType type = DeviceType::Hal;
  std::uint32_t dev_caps = 0;      // the capability bits of interest
  bool windowed_capable = false;   // the desktop format was confirmed
  std::vector<ModeEntry> modes;    // at most kMaxModes
  std::uint16_t mode_in_use = kNoMode;
};

// What the host knows of one adapter, apart from the platform's records.
struct AdapterRecord {
  int screen_index = -1;
  std::wstring description;              // from the adapter identifier
  std::array<std::uint8_t, 16> device_id{};  // the identifier's GUID bytes
  DisplayMode desktop;
  std::vector<DeviceTypeRecord> device_types;  // at most kMaxDeviceTypes
  bool has_hardware = false, has_usable_hardware = false;
  bool has_software = false, has_usable_software = false;
  // Per-screen settings from the registry (0 = automatic).
  DisplayMode requested;
  bool leave_black = false;
  bool disable_hardware = false;
  std::size_t device_type_in_use = 0;
  void* window = nullptr;  // the window this adapter's device renders into
};

// The modes the adapter lists, filtered (at least 640 x 400), without
// repeats, sorted by width, height, then format value descending; and the
// display formats to check: the desktop format first, then every format seen.
struct ModeList {
  std::vector<DisplayMode> modes;  // at most kMaxDisplayModes
  std::vector<Format> formats;
};
ModeList BuildModeList(std::span<const DisplayMode> enumerated, Format desktop_format);

// A display format confirmed for a device type: the vertex processing and the
// depth-stencil format to create devices with.
struct ConfirmedFormat {
  Format format = Format::Unknown;
  std::uint32_t behavior = 0;
  Format depth_format = Format::Unknown;
};

// The device type's mode table: every listed mode whose format was
// confirmed, in list order, at most kMaxModes.
std::vector<ModeEntry> BuildModeTable(std::span<const DisplayMode> sorted_modes,
                                      std::span<const ConfirmedFormat> confirmed);

// Mode in use before anything is chosen: the last 640 x 480 mode, or the
// first 640 x 480 mode in a 16-bit format when there is one; kNoMode if no
// mode is 640 x 480.
std::uint16_t DefaultModeIndex(std::span<const ModeEntry> modes);

// The vertex-processing behaviours to try, in order, for a device type with
// these capability bits.
std::vector<std::uint32_t> VertexProcessingTries(std::uint32_t dev_caps, bool multithreaded);

// The depth-stencil formats that satisfy the minimum depth and stencil bits,
// in the order they are tried.
std::vector<Format> DepthFormatOrder(int min_depth_bits, int min_stencil_bits);
// The first of DepthFormatOrder that the platform supports; none if none.
std::optional<Format> PickDepthFormat(int min_depth_bits, int min_stencil_bits,
                                      const std::function<bool(Format)>& supported);

// Checks one display format for a device type: the first vertex processing
// that `accept` takes (and, with a depth buffer, a depth format) confirms it.
std::optional<ConfirmedFormat> ConfirmFormat(
    Format format, std::uint32_t dev_caps, bool multithreaded, bool use_depth_buffer,
    const std::function<bool(std::uint32_t behavior)>& accept,
    const std::function<std::optional<Format>()>& pick_depth);

// The adapter for a single window: walking the screens' adapters in order,
// the first one with a usable hardware device, else the last one with only
// a usable software device, else -1.
int ChooseWindowAdapter(std::span<const int> screen_adapters,
                        std::span<const AdapterRecord> adapters);

// Index of the device type for a full-screen device: the first HAL type
// unless hardware is disabled; otherwise the last SW type, or a REF type when
// allowed and no SW type was taken. -1 if none.
int ChooseFullScreenDeviceType(const AdapterRecord& adapter, bool allow_ref);
// The same for a windowed device, among windowed-capable types only.
int ChooseWindowedDeviceType(const AdapterRecord& adapter, bool allow_ref);

// The mode a full-screen device starts in: the requested mode when listed;
// otherwise for SW the lowest height other than 400 (16-bit preferred at
// equal height), for HAL and REF the desktop size (32-bit preferred) or the
// first mode. kNoMode for an empty table.
std::uint16_t ChooseFullScreenMode(const DeviceTypeRecord& type, const DisplayMode& requested,
                                   std::uint32_t desktop_width, std::uint32_t desktop_height);

// Moves the mode in use to a smaller one after a failure: the same size in
// 16-bit if the mode is 32-bit, otherwise the largest smaller area (a 32-bit
// mode replaces a 16-bit candidate). False when nothing smaller exists.
bool StepDownMode(DeviceTypeRecord& type);

// Back-buffer formats tried for a windowed device: the desktop format, then
// A8R8G8B8, X8R8G8B8, A1R5G5B5, R5G6B5.
std::vector<Format> WindowedBackBufferFormats(Format desktop_format);

// The text BuildDeviceLabels keeps for a unit.
std::wstring DeviceLabel(DeviceType type, std::uint32_t behavior,
                         const std::wstring& adapter_description);

}  // namespace host
