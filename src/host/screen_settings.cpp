/*
 * Loads and saves the display settings of each screen and works out what the settings dialog shows
 * for them. Loading and saving go through the adapter records that the targets point to, and skip
 * a target without an adapter. The dialog functions only read such a record, so they have to be
 * asked again after a flag in it changes.
 */
#include "host/screen_settings.h"

#include <algorithm>
#include <array>

namespace host {

namespace {

void ReadFlag(platform::SettingsStore& store, const std::u16string& key, const char16_t* name,
              bool& flag) {
  // The current flag seeds the value, so a read that leaves it alone cannot change the flag. Any
  // non-zero number counts as true.
  std::uint32_t value = flag ? 1 : 0;
  if (store.ReadDword(key, name, value)) flag = value != 0;
}

void ReadNumber(platform::SettingsStore& store, const std::u16string& key, const char16_t* name,
                std::uint32_t& number) {
  store.ReadDword(key, name, number);
}

}  // namespace

std::u16string ScreenKey(const std::u16string& settings_path, int number) {
  // Nothing is put between the path and the name, so settings_path must already end with its
  // separator. Number 2 gives a key ending in "Screen 2".
  std::u16string key = settings_path + u"Screen ";
  for (char c : std::to_string(number)) key += static_cast<char16_t>(c);
  return key;
}

void LoadScreenSettings(platform::SettingsStore& store, const std::u16string& settings_path,
                        std::span<const ScreenSettingsTarget> screens, bool& all_screens_same) {
  ReadFlag(store, settings_path, kAllScreensSameValue, all_screens_same);
  for (const ScreenSettingsTarget& screen : screens) {
    if (!screen.adapter) continue;
    AdapterRecord& rec = *screen.adapter;
    const std::u16string key = ScreenKey(settings_path, screen.number);
    std::array<std::uint8_t, 16> stored_id{};
    store.ReadBinary(key, kAdapterIdValue, stored_id);
    // Read before the identifier is compared, because this choice belongs to the screen number and
    // holds for whichever adapter is there now.
    ReadFlag(store, key, kLeaveBlackValue, rec.leave_black);
    // An identifier that is missing or all zero leaves the array at zero and matches any adapter,
    // so the values after it are still read.
    const bool no_id = std::all_of(stored_id.begin(), stored_id.end(), [](auto b) { return b == 0; });
    if (!no_id && stored_id != rec.device_id) continue;  // made for another adapter
    ReadFlag(store, key, kDisableHardwareValue, rec.disable_hardware);
    ReadNumber(store, key, kWidthValue, rec.requested.width);
    ReadNumber(store, key, kHeightValue, rec.requested.height);
    // The format passes through a 32-bit number because ReadNumber fills one; starting from the
    // record's format keeps it when nothing is stored.
    auto format = static_cast<std::uint32_t>(rec.requested.format);
    ReadNumber(store, key, kFormatValue, format);
    rec.requested.format = static_cast<Format>(format);
  }
}

void SaveScreenSettings(platform::SettingsStore& store, const std::u16string& settings_path,
                        std::span<const ScreenSettingsTarget> screens, bool all_screens_same) {
  store.WriteDword(settings_path, kAllScreensSameValue, all_screens_same ? 1 : 0);
  for (const ScreenSettingsTarget& screen : screens) {
    if (!screen.adapter) continue;
    const AdapterRecord& rec = *screen.adapter;
    const std::u16string key = ScreenKey(settings_path, screen.number);
    store.WriteDword(key, kLeaveBlackValue, rec.leave_black ? 1 : 0);
    store.WriteDword(key, kDisableHardwareValue, rec.disable_hardware ? 1 : 0);
    // Also writes the adapter's identifier, which ties the values under this key to this adapter
    // for the next load.
    SaveScreenMode(store, settings_path, screen);
  }
}

void SaveScreenMode(platform::SettingsStore& store, const std::u16string& settings_path,
                    const ScreenSettingsTarget& screen) {
  if (!screen.adapter) return;
  const AdapterRecord& rec = *screen.adapter;
  const std::u16string key = ScreenKey(settings_path, screen.number);
  store.WriteDword(key, kWidthValue, rec.requested.width);
  store.WriteDword(key, kHeightValue, rec.requested.height);
  store.WriteDword(key, kFormatValue, static_cast<std::uint32_t>(rec.requested.format));
  store.WriteBinary(key, kAdapterIdValue, rec.device_id);
}

// The ids form groups of three for hardware that is present but not usable (2201), absent (2204)
// or switched off (2207). Within a group, the first id means usable software, the next software
// that is not usable, the last none. Hardware switched off with no software gives 2209.
int HelpTextId(const AdapterRecord* a) {
  if (!a) return 2206;
  if (a->has_hardware) {
    if (a->disable_hardware) {
      if (!a->has_software) return 2209;
      if (!a->has_usable_software) return 2208;
      return 2207;
    }
    if (a->has_usable_hardware) return 2200;
    if (!a->has_software) return 2203;
    if (!a->has_usable_software) return 2202;
    return 2201;
  }
  if (!a->has_software) return 2206;
  if (!a->has_usable_software) return 2205;
  return 2204;
}

int RenderingTextId(const AdapterRecord* a) {
  if (!a) return kTextRenderingNone;
  if (a->has_usable_hardware && !a->disable_hardware) return kTextRenderingHardware;
  if (a->has_usable_software) return kTextRenderingSoftware;
  return kTextRenderingNone;
}

DisplayPageState PageState(const AdapterRecord* a) {
  DisplayPageState page;
  if (!a) return page;
  // The box depends on the hardware being usable, not on its being in use, so a user who ticked it
  // can always untick it. With usable hardware disabled and no usable software, usage is off,
  // "display nothing" is checked and the mode controls are off, but this box stays enabled.
  page.disable_hardware_enabled = a->has_usable_hardware;
  page.disable_hardware_checked = page.disable_hardware_enabled && a->disable_hardware;
  page.usage_enabled = (a->has_usable_hardware && !a->disable_hardware) || a->has_usable_software;
  page.display_nothing = page.usage_enabled ? a->leave_black : true;
  page.mode_controls_enabled = !page.display_nothing;
  return page;
}

int ModeBits(Format format) {
  return format == Format::R8G8B8 || format == Format::A8R8G8B8 || format == Format::X8R8G8B8 ? 32 : 16;
}

std::u16string ModeItemText(std::u16string_view item_template, const ModeEntry& mode) {
  const std::uint32_t numbers[3] = {mode.width, mode.height,
                                    static_cast<std::uint32_t>(ModeBits(mode.format))};
  std::u16string text;
  std::size_t next = 0;
  for (std::size_t i = 0; i < item_template.size(); ++i) {
    // Only the first three "%d" are replaced, so the template is never used as a real format
    // string. "%d x %d, %d bit" with 1024, 768 and a 32-bit format gives "1024 x 768, 32 bit"; a
    // fourth "%d" would stay as text.
    if (next < 3 && item_template[i] == u'%' && i + 1 < item_template.size() &&
        item_template[i + 1] == u'd') {
      for (char c : std::to_string(numbers[next++])) text += static_cast<char16_t>(c);
      ++i;
    } else {
      text += item_template[i];
    }
  }
  return text;
}

int SelectedModeItem(std::span<const ModeEntry> modes, const DisplayMode& requested) {
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const ModeEntry& m = modes[i];
    if (m.width == requested.width && m.height == requested.height && m.format == requested.format)
      return static_cast<int>(i) + 1;
  }
  return 0;
}

const DeviceTypeRecord* ModeListType(const AdapterRecord& adapter) {
  // Covers an adapter with no device types, where even index 0 is out of range. The pointer
  // returned leads into the record and lasts only while its device_types stay unchanged.
  if (adapter.device_type_in_use >= adapter.device_types.size()) return nullptr;
  return &adapter.device_types[adapter.device_type_in_use];
}

}  // namespace host
