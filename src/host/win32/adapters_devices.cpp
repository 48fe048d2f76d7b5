/*
 * Finds out what each Direct3D adapter can do and creates devices from those findings.
 * CollectAdapters must run first, with screens_ already holding its monitors: it links screens to
 * adapters and fills the records with device types and mode tables. CreateFullScreenUnit and
 * CreateWindowedUnit then choose from the record named by the unit's adapter_index, note the
 * device type in use and create the device. BuildDeviceLabels comes last, since it reads what they
 * stored in the units.
 */
#include "host/win32/d3d_screensaver.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/text.h"

// Adapters and their modes from Direct3D 9, and the creation of a unit's
// device full screen (stepping down through smaller modes) or in a window.

namespace host {

namespace {

std::wstring FromAnsi(const char* text) {
  // The length includes the terminator, so "abc" gives 4 and a string of 3; 1 means empty text and
  // 0 a failed conversion. The second call writes its terminator over the string's own.
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1) return {};
  std::wstring s(n - 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, s.data(), n);
  return s;
}

}  // namespace

std::optional<Format> CD3DScreensaver::PickDepthFormat(UINT adapter, D3DDEVTYPE type,
                                                       D3DFORMAT adapter_format) {
  // A depth format must exist as a depth-stencil surface and also work with adapter_format, which
  // serves as both display and render target format. The host:: prefix is needed because this
  // method hides the free function of the same name.
  return host::PickDepthFormat(min_depth_bits_, min_stencil_bits_, [&](Format f) {
    const auto depth = static_cast<D3DFORMAT>(f);
    return SUCCEEDED(d3d_->CheckDeviceFormat(adapter, type, adapter_format, D3DUSAGE_DEPTHSTENCIL,
                                             D3DRTYPE_SURFACE, depth)) &&
           SUCCEEDED(d3d_->CheckDepthStencilMatch(adapter, type, adapter_format, adapter_format,
                                                  depth));
  });
}

HRESULT CD3DScreensaver::CollectAdapters() {
  adapters_.clear();
  std::vector<DeviceType> types = {DeviceType::Hal, DeviceType::Sw};
  if (allow_reference_rasterizer_) types.push_back(DeviceType::Ref);

  const UINT count = std::min<UINT>(d3d_->GetAdapterCount(), kMaxAdapters);
  // Every adapter gets an entry, even one with no usable device type, so a position in adapters_
  // equals Direct3D's adapter number. The later calls to CreateDevice rely on that.
  for (UINT a = 0; a < count; ++a) {
    try {
      adapters_.emplace_back();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    Adapter& adapter = adapters_.back();
    AdapterRecord& rec = adapter.record;
    d3d_->GetAdapterIdentifier(a, 0, &adapter.identifier);
    rec.description = FromAnsi(adapter.identifier.Description);
    static_assert(sizeof(GUID) == 16);
    std::memcpy(rec.device_id.data(), &adapter.identifier.DeviceIdentifier, 16);
    D3DDISPLAYMODE desktop{};
    d3d_->GetAdapterDisplayMode(a, &desktop);
    rec.desktop = {desktop.Width, desktop.Height, static_cast<Format>(desktop.Format)};

    const HMONITOR monitor = d3d_->GetAdapterMonitor(a);
    for (std::size_t s = 0; s < screens_.size(); ++s) {
      // Links screen and adapter in both directions by their monitor. A screen without a monitor
      // is passed over, so two null handles cannot match.
      if (screens_[s].monitor && screens_[s].monitor == monitor) {
        screens_[s].adapter_index = static_cast<int>(a);
        rec.screen_index = static_cast<int>(s);
        break;
      }
    }

    std::vector<DisplayMode> enumerated;
    const UINT mode_count = d3d_->GetAdapterModeCount(a, D3DFMT_X8R8G8B8);
    for (UINT m = 0; m < mode_count; ++m) {
      D3DDISPLAYMODE mode{};
      if (SUCCEEDED(d3d_->EnumAdapterModes(a, D3DFMT_X8R8G8B8, m, &mode)))
        enumerated.push_back({mode.Width, mode.Height, static_cast<Format>(mode.Format)});
    }
    const ModeList list = BuildModeList(enumerated, rec.desktop.format);

    for (DeviceType type : types) {
      const auto d3d_type = static_cast<D3DDEVTYPE>(type);
      D3DCAPS9 caps{};
      // A device type the adapter does not offer is left out; the others are still tried.
      if (FAILED(d3d_->GetDeviceCaps(a, d3d_type, &caps))) continue;
      std::vector<ConfirmedFormat> confirmed;
      for (Format f : list.formats) {
        const auto format = static_cast<D3DFORMAT>(f);
        if (FAILED(d3d_->CheckDeviceType(a, d3d_type, format, format, FALSE))) continue;
        // Set as soon as Direct3D accepts one format, before the program's own checks. The
        // "usable" flags below need a mode table as well, and the difference lets HelpTextId tell
        // unusable hardware from none.
        if (type == DeviceType::Hal) rec.has_hardware = true;
        if (type == DeviceType::Sw) rec.has_software = true;
        const auto c = ConfirmFormat(
            f, caps.DevCaps, multithreaded_, use_depth_buffer_,
            [&](std::uint32_t b) { return SUCCEEDED(AcceptDevice(caps, b, format)); },
            [&] { return PickDepthFormat(a, d3d_type, format); });
        if (c) confirmed.push_back(*c);
      }
      DeviceTypeRecord t;
      t.type = type;
      t.dev_caps = caps.DevCaps;
      t.modes = BuildModeTable(list.modes, confirmed);
      t.mode_in_use = DefaultModeIndex(t.modes);
      // A window shares the desktop's format, so this type suits one only if that very format was
      // confirmed.
      t.windowed_capable = std::any_of(confirmed.begin(), confirmed.end(), [&](const ConfirmedFormat& c) {
        return c.format == rec.desktop.format;
      });
      if (t.modes.empty() || rec.device_types.size() >= kMaxDeviceTypes) continue;
      // The caps are stored at the index the record is about to take, so this must come before
      // push_back. CheckWindowedFormat later uses one type_index for both arrays.
      adapter.caps[rec.device_types.size()] = caps;
      rec.device_types.push_back(std::move(t));
      if (type == DeviceType::Hal) rec.has_usable_hardware = true;
      if (type == DeviceType::Sw) rec.has_usable_software = true;
    }
  }
  return S_OK;
}

int CD3DScreensaver::ChooseWindowAdapter() const {
  // Both lists keep the order of screens_ and adapters_, so their positions still serve as
  // indexes.
  std::vector<int> screen_adapters;
  for (const ScreenRecord& s : screens_) screen_adapters.push_back(s.adapter_index);
  std::vector<AdapterRecord> records;
  for (const Adapter& a : adapters_) records.push_back(a.record);
  return host::ChooseWindowAdapter(screen_adapters, records);
}

void CD3DScreensaver::StoreModeInUse(Adapter& adapter, const ModeEntry& mode) {
  AdapterRecord& rec = adapter.record;
  // The record takes the mode even when it cannot be saved, for want of a settings path or a
  // screen. Screen keys count from 1, so screen_index 0 is saved as screen 1.
  rec.requested = {mode.width, mode.height, mode.format};
  if (registry_path_.empty() || rec.screen_index < 0) return;
  SaveScreenMode(*settings_store_, core::FromWide(registry_path_), {rec.screen_index + 1, &rec});
}

HRESULT CD3DScreensaver::CreateFullScreenUnit(DeviceUnit& unit) {
  if (unit.adapter_index < 0 || static_cast<std::size_t>(unit.adapter_index) >= adapters_.size())
    return E_FAIL;
  Adapter& adapter = adapters_[unit.adapter_index];
  AdapterRecord& rec = adapter.record;
  if (rec.device_types.empty()) return E_FAIL;
  const int type_index = ChooseFullScreenDeviceType(rec, allow_reference_rasterizer_);
  if (type_index < 0) return core::kErrNoHardwareDevice;
  rec.device_type_in_use = type_index;
  DeviceTypeRecord& type = rec.device_types[type_index];
  type.mode_in_use = ChooseFullScreenMode(type, rec.requested, rec.desktop.width, rec.desktop.height);
  if (type.mode_in_use == kNoMode) return E_FAIL;

  unit.device_type = static_cast<D3DDEVTYPE>(type.type);
  bool failed_before = false;
  // Tries the chosen mode, then whatever StepDownMode moves to, until a device is created and
  // accepted. The mode is looked up anew on each pass because mode_in_use has changed.
  for (;;) {
    const ModeEntry& mode = type.modes[type.mode_in_use];
    unit.present = PresentParameters(false, mode.width, mode.height, mode.format, mode.depth_format,
                                     static_cast<HWND>(rec.window));
    unit.behavior = mode.behavior;

    // CreateDevice may write to the parameters it is given, so it gets a copy and unit.present
    // keeps what was asked for.
    D3DPRESENT_PARAMETERS used = unit.present;
    IDirect3DDevice9* device = nullptr;
    HRESULT hr = d3d_->CreateDevice(unit.adapter_index, unit.device_type, main_window_,
                                    unit.behavior, &used, &device);
    if (SUCCEEDED(hr)) {
      hr = AcceptMode(device);
      // A device that AcceptMode turns down counts as a failed mode. It is released before the
      // next attempt, and unit.device is set only for an accepted one.
      if (FAILED(hr)) device->Release();
    }
    if (SUCCEEDED(hr)) {
      unit.device = device;
      // Only a mode reached by stepping down is stored. If 1600 x 1200 fails and 1280 x 1024
      // works, the smaller one becomes the requested mode; a first success leaves the setting
      // alone.
      if (failed_before) StoreModeInUse(adapter, mode);
      return hr;
    }
    failed_before = true;
    // With no smaller mode left, the caller gets the error of the last attempt.
    if (!StepDownMode(type)) return hr;
  }
}

bool CD3DScreensaver::CheckWindowedFormat(const Adapter& adapter, int type_index,
                                          D3DFORMAT format, ConfirmedFormat& found) {
  const AdapterRecord& rec = adapter.record;
  // The index comes from the element's address, so adapter must be a reference into adapters_,
  // never a copy.
  const auto adapter_index = static_cast<UINT>(&adapter - adapters_.data());
  const auto type = static_cast<D3DDEVTYPE>(rec.device_types[type_index].type);
  const auto desktop = static_cast<D3DFORMAT>(rec.desktop.format);
  // In a window the desktop's format stays as the display format and only the back buffer's
  // varies; full screen uses one format for both.
  if (FAILED(d3d_->CheckDeviceType(adapter_index, type, desktop, format, TRUE))) return false;
  const D3DCAPS9& caps = adapter.caps[type_index];
  const auto c = ConfirmFormat(
      static_cast<Format>(format), caps.DevCaps, multithreaded_, use_depth_buffer_,
      [&](std::uint32_t b) { return SUCCEEDED(AcceptDevice(caps, b, desktop)); },
      [&] { return PickDepthFormat(adapter_index, type, desktop); });
  if (!c) return false;
  found = *c;
  return true;
}

HRESULT CD3DScreensaver::CreateWindowedUnit(DeviceUnit& unit) {
  if (unit.adapter_index < 0 || static_cast<std::size_t>(unit.adapter_index) >= adapters_.size())
    return E_FAIL;
  Adapter& adapter = adapters_[unit.adapter_index];
  AdapterRecord& rec = adapter.record;
  const int type_index = ChooseWindowedDeviceType(rec, allow_reference_rasterizer_);
  if (type_index < 0) return core::kErrNoHardwareDevice;
  rec.device_type_in_use = type_index;

  ConfirmedFormat found;
  bool have_format = false;
  // The first format that passes wins, so the order of the list is the order of preference.
  for (Format f : WindowedBackBufferFormats(rec.desktop.format)) {
    if (CheckWindowedFormat(adapter, type_index, static_cast<D3DFORMAT>(f), found)) {
      have_format = true;
      break;
    }
  }
  if (!have_format) return E_FAIL;

  unit.device_type = static_cast<D3DDEVTYPE>(rec.device_types[type_index].type);
  unit.behavior = found.behavior;
  // For a window, a width and height of 0 make Direct3D take the size of the window's client area.
  unit.present = PresentParameters(true, 0, 0, found.format, found.depth_format,
                                   static_cast<HWND>(rec.window));
  D3DPRESENT_PARAMETERS used = unit.present;
  // There is no smaller mode to fall back to here, so a failure goes straight to the caller.
  return d3d_->CreateDevice(unit.adapter_index, unit.device_type, main_window_, unit.behavior,
                            &used, &unit.device);
}

D3DPRESENT_PARAMETERS CD3DScreensaver::PresentParameters(bool windowed, UINT width, UINT height,
                                                         Format format, Format depth_format,
                                                         HWND window) const {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferFormat = static_cast<D3DFORMAT>(format);
  pp.BackBufferCount = 1;
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  pp.SwapEffect = windowed ? windowed_swap_effect_ : full_screen_swap_effect_;
  pp.hDeviceWindow = window;
  pp.Windowed = windowed;
  pp.EnableAutoDepthStencil = use_depth_buffer_;
  pp.AutoDepthStencilFormat = static_cast<D3DFORMAT>(depth_format);
  pp.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
  // Full screen waits for the vertical retrace; a window presents as the
  // platform's default does.
  pp.PresentationInterval = windowed ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_ONE;
  return pp;
}

void CD3DScreensaver::BuildDeviceLabels() {
  // Uses adapter_index without a range check, so each unit must already have a valid one.
  for (DeviceUnit& unit : units_) {
    unit.device_label = DeviceLabel(static_cast<DeviceType>(unit.device_type), unit.behavior,
                                    adapters_[unit.adapter_index].record.description);
  }
}

}  // namespace host
