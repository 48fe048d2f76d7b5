/*
 * Turns what an adapter reports into mode tables and picks devices and modes from them, without
 * calling the platform except through the callbacks passed in. BuildModeList filters and sorts the
 * raw modes, ConfirmFormat settles vertex processing and depth for a format, and BuildModeTable
 * joins the two into the entries a device type keeps. The choosing functions then return indices
 * into those tables, with -1 or kNoMode for no choice. StepDownMode alone changes a record, moving
 * mode_in_use. Several choices lean on the order in which BuildModeList sorts.
 */
#include "host/display_modes.h"

#include <algorithm>

namespace host {

const char* DeviceTypeName(DeviceType type) {
  switch (type) {
    case DeviceType::Hal: return "HAL";
    case DeviceType::Ref: return "REF";
    case DeviceType::Sw: return "SW";
  }
  return "?";
}

bool Is16BitFormat(Format f) {
  return f == Format::R5G6B5 || f == Format::X1R5G5B5 || f == Format::A1R5G5B5;
}

bool IsSoftware16BitFormat(Format f) {
  return Is16BitFormat(f) || f == Format::A4R4G4B4 || f == Format::X4R4G4B4;
}

bool Is32BitFormat(Format f) { return f == Format::X8R8G8B8 || f == Format::A8R8G8B8; }

ModeList BuildModeList(std::span<const DisplayMode> enumerated, Format desktop_format) {
  ModeList list;
  list.formats.push_back(desktop_format);
  for (const DisplayMode& m : enumerated) {
    if (m.width < 640 || m.height < 400) continue;
    // DisplayMode holds no refresh rate, so modes that differ only in that count as repeats and do
    // not use up the limit.
    if (std::find(list.modes.begin(), list.modes.end(), m) != list.modes.end()) continue;
    if (list.modes.size() >= kMaxDisplayModes) break;
    list.modes.push_back(m);
    // Reached only for modes that are kept, so a format seen only in modes below 640 x 400 is not
    // listed for checking.
    if (std::find(list.formats.begin(), list.formats.end(), m.format) == list.formats.end())
      list.formats.push_back(m.format);
  }
  std::stable_sort(list.modes.begin(), list.modes.end(),
                   [](const DisplayMode& a, const DisplayMode& b) {
                     if (a.width != b.width) return a.width < b.width;
                     if (a.height != b.height) return a.height < b.height;
                     // Higher format values first puts the 16-bit R5G6B5 (23) ahead of X8R8G8B8
                     // (22) at the same size; StepDownMode meets the 16-bit mode first and lets
                     // the 32-bit one replace it.
                     return a.format > b.format;
                   });
  return list;
}

std::vector<ModeEntry> BuildModeTable(std::span<const DisplayMode> sorted_modes,
                                      std::span<const ConfirmedFormat> confirmed) {
  std::vector<ModeEntry> table;
  for (const DisplayMode& m : sorted_modes) {
    if (table.size() >= kMaxModes) break;
    for (const ConfirmedFormat& c : confirmed) {
      // The first confirmed entry for a format wins, and a mode whose format has no entry is left
      // out, so table indices can differ from indices into sorted_modes.
      if (c.format != m.format) continue;
      table.push_back({m.width, m.height, m.format, c.behavior, c.depth_format});
      break;
    }
  }
  return table;
}

std::uint16_t DefaultModeIndex(std::span<const ModeEntry> modes) {
  std::uint16_t last = kNoMode;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    if (modes[i].width != 640 || modes[i].height != 480) continue;
    // A 16-bit mode ends the search at once; other formats only move the fallback on, which is why
    // the first 16-bit match but the last other match is returned.
    if (Is16BitFormat(modes[i].format)) return static_cast<std::uint16_t>(i);
    last = static_cast<std::uint16_t>(i);
  }
  return last;
}

// Goes from pure hardware down to software, which is added for every device, so the list is never
// empty. With both capability bits and multithreading the result is 0x54, 0x44, 0x84, 0x24. The
// pure bit counts only together with hardware transform and light, since a pure device needs
// hardware vertex processing.
std::vector<std::uint32_t> VertexProcessingTries(std::uint32_t dev_caps, bool multithreaded) {
  std::vector<std::uint32_t> tries;
  if (dev_caps & devcaps::kHwTransformAndLight) {
    if (dev_caps & devcaps::kPureDevice)
      tries.push_back(behavior::kPureDevice | behavior::kHardwareVp);
    tries.push_back(behavior::kHardwareVp);
    tries.push_back(behavior::kMixedVp);
  }
  tries.push_back(behavior::kSoftwareVp);
  if (multithreaded)
    for (std::uint32_t& b : tries) b |= behavior::kMultithreaded;
  return tries;
}

// Each test compares the minimums with what the format offers. For 16 and 0 the order is D16,
// D24X8, D24S8, D24X4S4, D32; for 24 and 8 only D24S8 is left; for 32 and 8 the list is empty, and
// PickDepthFormat then returns none.
std::vector<Format> DepthFormatOrder(int d, int s) {
  std::vector<Format> order;
  if (d <= 16 && s == 0) order.push_back(Format::D16);
  if (d <= 15 && s <= 1) order.push_back(Format::D15S1);
  if (d <= 24 && s == 0) order.push_back(Format::D24X8);
  if (d <= 24 && s <= 8) order.push_back(Format::D24S8);
  if (d <= 24 && s <= 4) order.push_back(Format::D24X4S4);
  if (d <= 32 && s == 0) order.push_back(Format::D32);
  return order;
}

std::optional<Format> PickDepthFormat(int min_depth_bits, int min_stencil_bits,
                                      const std::function<bool(Format)>& supported) {
  for (Format f : DepthFormatOrder(min_depth_bits, min_stencil_bits))
    if (supported(f)) return f;
  return std::nullopt;
}

std::optional<ConfirmedFormat> ConfirmFormat(
    Format format, std::uint32_t dev_caps, bool multithreaded, bool use_depth_buffer,
    const std::function<bool(std::uint32_t)>& accept,
    const std::function<std::optional<Format>()>& pick_depth) {
  for (std::uint32_t b : VertexProcessingTries(dev_caps, multithreaded)) {
    if (!accept(b)) continue;
    ConfirmedFormat confirmed{format, b, Format::Unknown};
    if (use_depth_buffer) {
      const std::optional<Format> depth = pick_depth();
      // pick_depth is not told the behaviour, so a missing depth format rejects the display format
      // outright instead of trying the next behaviour.
      if (!depth) return std::nullopt;
      confirmed.depth_format = *depth;
    }
    return confirmed;
  }
  return std::nullopt;
}

namespace {

// Looks for HAL, then SW, then REF, and returns an index into device_types or -1. disable_hardware
// rules out only the HAL pass; a REF type can still be chosen when allow_ref is set.
int ChooseDeviceType(const AdapterRecord& adapter, bool allow_ref, bool windowed) {
  const auto& types = adapter.device_types;
  auto eligible = [&](std::size_t i) { return !windowed || types[i].windowed_capable; };
  if (!adapter.disable_hardware) {
    for (std::size_t i = 0; i < types.size(); ++i)
      if (types[i].type == DeviceType::Hal && eligible(i)) return static_cast<int>(i);
  }
  int chosen = -1;
  for (std::size_t i = 0; i < types.size(); ++i)
    if (types[i].type == DeviceType::Sw && eligible(i)) chosen = static_cast<int>(i);
  if (chosen < 0 && allow_ref) {
    for (std::size_t i = 0; i < types.size(); ++i)
      if (types[i].type == DeviceType::Ref && eligible(i)) return static_cast<int>(i);
  }
  return chosen;
}

}  // namespace

int ChooseWindowAdapter(std::span<const int> screen_adapters,
                        std::span<const AdapterRecord> adapters) {
  int software = -1;
  for (int a : screen_adapters) {
    // Screens without a valid adapter index, such as -1, are passed over before the index is used.
    if (a < 0 || static_cast<std::size_t>(a) >= adapters.size()) continue;
    if (adapters[a].has_usable_hardware) return a;
    if (adapters[a].has_usable_software) software = a;
  }
  return software;
}

int ChooseFullScreenDeviceType(const AdapterRecord& adapter, bool allow_ref) {
  return ChooseDeviceType(adapter, allow_ref, false);
}

int ChooseWindowedDeviceType(const AdapterRecord& adapter, bool allow_ref) {
  return ChooseDeviceType(adapter, allow_ref, true);
}

std::uint16_t ChooseFullScreenMode(const DeviceTypeRecord& type, const DisplayMode& requested,
                                   std::uint32_t desktop_width, std::uint32_t desktop_height) {
  const auto& modes = type.modes;
  if (modes.empty()) return kNoMode;
  // A request left at 0 x 0 (automatic) matches no mode from BuildModeList, whose sizes start at
  // 640 x 400, and so falls through to the choices below.
  for (std::size_t i = 0; i < modes.size(); ++i) {
    if (modes[i].width == requested.width && modes[i].height == requested.height &&
        modes[i].format == requested.format)
      return static_cast<std::uint16_t>(i);
  }
  if (type.type == DeviceType::Sw) {
    std::size_t best = modes.size();
    for (std::size_t i = 0; i < modes.size(); ++i) {
      if (modes[i].height == 400) continue;
      // Width plays no part here: with 640 x 480 only in X8R8G8B8 and 720 x 480 in R5G6B5, the 720
      // x 480 mode wins. Here best equal to modes.size() means nothing has been picked yet.
      if (best == modes.size() || modes[i].height < modes[best].height ||
          (modes[i].height == modes[best].height && IsSoftware16BitFormat(modes[i].format) &&
           !IsSoftware16BitFormat(modes[best].format)))
        best = i;
    }
    return best == modes.size() ? std::uint16_t{0} : static_cast<std::uint16_t>(best);
  }
  std::size_t found = modes.size();
  for (std::size_t i = 0; i < modes.size(); ++i) {
    if (modes[i].width != desktop_width || modes[i].height != desktop_height) continue;
    // The first mode of the desktop size is held until a 32-bit one turns up; once a 32-bit mode
    // is held, no later mode replaces it.
    if (found == modes.size()) {
      found = i;
    } else if (Is32BitFormat(modes[i].format) && !Is32BitFormat(modes[found].format)) {
      found = i;
    }
  }
  return found == modes.size() ? std::uint16_t{0} : static_cast<std::uint16_t>(found);
}

bool StepDownMode(DeviceTypeRecord& type) {
  const auto& modes = type.modes;
  // Also turns away kNoMode, which lies beyond a table of at most kMaxModes entries.
  if (type.mode_in_use >= modes.size()) return false;
  const ModeEntry current = modes[type.mode_in_use];
  if (Is32BitFormat(current.format)) {
    for (std::size_t i = 0; i < modes.size(); ++i) {
      if (i != type.mode_in_use && modes[i].width == current.width &&
          modes[i].height == current.height && Is16BitFormat(modes[i].format)) {
        type.mode_in_use = static_cast<std::uint16_t>(i);
        return true;
      }
    }
  }
  const std::uint64_t area = std::uint64_t{current.width} * current.height;
  std::size_t candidate = modes.size();
  std::uint64_t candidate_area = 0;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    if (i == type.mode_in_use) continue;
    const std::uint64_t a = std::uint64_t{modes[i].width} * modes[i].height;
    // Only strictly smaller areas qualify, and the step above only goes from 32-bit to 16-bit, so
    // repeated calls after failures cannot cycle and end in false.
    if (a >= area) continue;
    // From 1024 x 768 in 16-bit, with 640 x 480 and 800 x 600 each listed in 16-bit and then
    // 32-bit, the candidate moves through all four and ends at 800 x 600 in 32-bit.
    if (candidate == modes.size() || a > candidate_area ||
        (Is16BitFormat(modes[candidate].format) && Is32BitFormat(modes[i].format))) {
      candidate = i;
      candidate_area = a;
    }
  }
  if (candidate == modes.size()) return false;
  type.mode_in_use = static_cast<std::uint16_t>(candidate);
  return true;
}

std::vector<Format> WindowedBackBufferFormats(Format desktop_format) {
  // The desktop format may appear twice, for example when it is X8R8G8B8.
  return {desktop_format, Format::A8R8G8B8, Format::X8R8G8B8, Format::A1R5G5B5, Format::R5G6B5};
}

std::wstring DeviceLabel(DeviceType type, std::uint32_t b, const std::wstring& description) {
  std::wstring label;
  for (const char* p = DeviceTypeName(type); *p; ++p) label += static_cast<wchar_t>(*p);
  const bool simulated = type != DeviceType::Hal;
  // The pure test comes first because a pure device also carries the hardware flag and would
  // otherwise be labelled plain "hw vp". Hal with 0x54 gives "HAL (pure hw vp): " and the
  // description; Ref with 0x20 gives "REF (sw vp)".
  if ((b & behavior::kHardwareVp) && (b & behavior::kPureDevice))
    label += simulated ? L" (simulated pure hw vp)" : L" (pure hw vp)";
  else if (b & behavior::kHardwareVp)
    label += simulated ? L" (simulated hw vp)" : L" (hw vp)";
  else if (b & behavior::kMixedVp)
    label += simulated ? L" (simulated mixed vp)" : L" (mixed vp)";
  else if (b & behavior::kSoftwareVp)
    label += L" (sw vp)";
  if (type == DeviceType::Hal) label += L": " + description;
  return label;
}

}  // namespace host
