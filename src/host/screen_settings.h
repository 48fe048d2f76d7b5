#pragma once
// Per-screen display settings: whether a screen shows the saver, whether
// its hardware device is avoided, and its full-screen mode, stored per
// screen number in the settings store; and the decisions of the display
// settings dialog (texts, enabling, the mode list) as plain functions.

#include <cstdint>
#include <span>
#include <string>

#include "host/display_modes.h"
#include "platform/settings_store.h"

namespace host {

// Value names in the store.
inline constexpr char16_t kAllScreensSameValue[] = u"AllScreensSame";
inline constexpr char16_t kLeaveBlackValue[] = u"Leave Black";
inline constexpr char16_t kDisableHardwareValue[] = u"Disable Hardware";
inline constexpr char16_t kWidthValue[] = u"Width";
inline constexpr char16_t kHeightValue[] = u"Height";
inline constexpr char16_t kFormatValue[] = u"Format";
inline constexpr char16_t kAdapterIdValue[] = u"Adapter ID";

// The subkey of screen number `number` (1-based) under the settings path.
std::u16string ScreenKey(const std::u16string& settings_path, int number);

// A screen that has an adapter: its 1-based number and the adapter's record.
struct ScreenSettingsTarget {
  int number = 0;
  AdapterRecord* adapter = nullptr;
};

// Reads the host-wide flag and every screen's values. Values stored for
// another adapter (a different, non-zero identifier) are ignored, except
// "Leave Black". Missing values keep what the records hold.
void LoadScreenSettings(platform::SettingsStore& store, const std::u16string& settings_path,
                        std::span<const ScreenSettingsTarget> screens, bool& all_screens_same);
void SaveScreenSettings(platform::SettingsStore& store, const std::u16string& settings_path,
                        std::span<const ScreenSettingsTarget> screens, bool all_screens_same);
// The mode a device fell back to, written back for its screen.
void SaveScreenMode(platform::SettingsStore& store, const std::u16string& settings_path,
                    const ScreenSettingsTarget& screen);

// String ids of the dialog's texts.
constexpr int kTextHardware = 2200;
constexpr int kTextRenderingHardware = 2210;
constexpr int kTextRenderingSoftware = 2211;
constexpr int kTextRenderingNone = 2212;

// The Help text for a screen's adapter (2200-2209); null: no adapter.
int HelpTextId(const AdapterRecord* adapter);
// The "Rendering:" text (2210-2212).
int RenderingTextId(const AdapterRecord* adapter);

// The state of one screen's page of the dialog.
struct DisplayPageState {
  bool disable_hardware_enabled = false;
  bool disable_hardware_checked = false;
  bool usage_enabled = false;        // the two radio buttons and their group
  bool display_nothing = true;       // which radio button is checked
  bool mode_controls_enabled = false;
  bool operator==(const DisplayPageState&) const = default;
};
DisplayPageState PageState(const AdapterRecord* adapter);

// The colour depth a mode item names: 32 for the 24- and 32-bit formats, 16
// for the rest.
int ModeBits(Format format);
// A mode item's text: the template's three %d replaced by width, height and
// bits (any other text is kept as it stands).
std::u16string ModeItemText(std::u16string_view item_template, const ModeEntry& mode);
// The item of the mode list that matches the requested mode: 0 for
// "Automatic", else 1 + the mode's index in the table.
int SelectedModeItem(std::span<const ModeEntry> modes, const DisplayMode& requested);
// The device type whose modes the list shows.
const DeviceTypeRecord* ModeListType(const AdapterRecord& adapter);

}  // namespace host
