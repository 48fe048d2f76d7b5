/*
 * Checks how per-screen settings travel between a settings store and the adapter records, and how
 * the settings dialog describes such a record. Saving and loading go through an in-memory store,
 * with one key per screen number, and loading writes into the records that the targets point to.
 * The dialog tests then feed hand-made records to functions that pick text numbers, control states
 * and mode list items. A null adapter is a valid input for the text and control state functions.
 */
#include "host/screen_settings.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_settings_store.h"

namespace host {
namespace {

using platform::memory::MemorySettingsStore;

// The trailing separator is needed because the screen's key name is appended directly, as in the
// path followed by "Screen 3".
const std::u16string kPath = u"Software\\Tests\\";
const std::array<std::uint8_t, 16> kCardA = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const std::array<std::uint8_t, 16> kCardB = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

AdapterRecord Card(const std::array<std::uint8_t, 16>& id) {
  AdapterRecord a;
  a.device_id = id;
  return a;
}

// Writes the values one by one instead of calling SaveScreenSettings, so loading is tested on its
// own. A null id leaves the identifier value out altogether, which differs from storing another
// card's identifier.
void StoreScreen(MemorySettingsStore& store, int number, const std::array<std::uint8_t, 16>* id,
                 std::uint32_t leave_black, std::uint32_t disable_hw, DisplayMode mode) {
  const std::u16string key = ScreenKey(kPath, number);
  if (id) store.WriteBinary(key, kAdapterIdValue, *id);
  store.WriteDword(key, kLeaveBlackValue, leave_black);
  store.WriteDword(key, kDisableHardwareValue, disable_hw);
  store.WriteDword(key, kWidthValue, mode.width);
  store.WriteDword(key, kHeightValue, mode.height);
  store.WriteDword(key, kFormatValue, static_cast<std::uint32_t>(mode.format));
}

TEST(ScreenSettings, ValuesForAnotherAdapterAreIgnoredExceptLeaveBlack) {
  const DisplayMode stored{1024, 768, Format::R5G6B5};
  const std::array<std::uint8_t, 16> zero{};
  // takes_all is false only when the stored identifier belongs to a different card. Hardware
  // choice and mode depend on the card, while leaving a screen black does not, so leave_black is
  // expected to load in each case.
  const struct {
    const char* name;
    const std::array<std::uint8_t, 16>* stored_id;
    bool takes_all;
  } cases[] = {
      {"same adapter", &kCardA, true},
      {"no identifier stored", nullptr, true},
      {"all-zero identifier", &zero, true},
      {"new graphics card", &kCardB, false},
  };
  for (const auto& c : cases) {
    MemorySettingsStore store;
    StoreScreen(store, 1, c.stored_id, 1, 1, stored);
    AdapterRecord card = Card(kCardA);
    const ScreenSettingsTarget screens[] = {{1, &card}};
    bool same = false;
    LoadScreenSettings(store, kPath, screens, same);
    EXPECT_TRUE(card.leave_black) << c.name;
    EXPECT_EQ(card.disable_hardware, c.takes_all) << c.name;
    // When the stored mode is ignored, the record must keep its default request, which the dialog
    // treats as automatic.
    EXPECT_EQ(card.requested, c.takes_all ? stored : DisplayMode{}) << c.name;
    EXPECT_EQ(card.device_id, kCardA) << c.name;  // the adapter's own identifier stays
  }
}

TEST(ScreenSettings, SaveThenLoadRoundTripsEveryScreen) {
  MemorySettingsStore store;
  AdapterRecord first = Card(kCardA), second = Card(kCardB);
  first.requested = {800, 600, Format::X8R8G8B8};
  second.leave_black = true;
  second.disable_hardware = true;
  // The numbers 1 and 3 leave a gap on purpose: the key comes from the screen number and not from
  // the position in the array, so nothing may appear under screen 2.
  const ScreenSettingsTarget screens[] = {{1, &first}, {3, &second}};
  SaveScreenSettings(store, kPath, screens, true);
  EXPECT_EQ(store.values.count({kPath + u"Screen 3", u"Adapter ID"}), 1u);
  EXPECT_EQ(store.values.count({kPath + u"Screen 2", u"Leave Black"}), 0u);

  // Fresh records make sure that the values come from the store. They need the same identifiers as
  // the saved ones, or the mode and the hardware choice would be ignored.
  AdapterRecord first2 = Card(kCardA), second2 = Card(kCardB);
  const ScreenSettingsTarget again[] = {{1, &first2}, {3, &second2}};
  // Starts as the opposite of the saved flag, so a load that left it alone would be noticed.
  bool same = false;
  LoadScreenSettings(store, kPath, again, same);
  EXPECT_TRUE(same);
  EXPECT_EQ(first2.requested, first.requested);
  EXPECT_FALSE(first2.leave_black);
  EXPECT_TRUE(second2.leave_black);
  EXPECT_TRUE(second2.disable_hardware);
}

TEST(ScreenSettings, MissingValuesKeepTheRecord) {
  MemorySettingsStore store;
  AdapterRecord card = Card(kCardA);
  card.leave_black = true;
  card.requested = {640, 480, Format::R5G6B5};
  const ScreenSettingsTarget screens[] = {{1, &card}};
  // The flag and the record start with values other than their defaults, so this shows that absent
  // values leave them untouched and do not reset them.
  bool same = true;
  LoadScreenSettings(store, kPath, screens, same);
  EXPECT_TRUE(same);
  EXPECT_TRUE(card.leave_black);
  EXPECT_EQ(card.requested, (DisplayMode{640, 480, Format::R5G6B5}));
}

// Adapters as the dialog sees them: which device types exist and are usable.
AdapterRecord Adapter(bool hw, bool usable_hw, bool sw, bool usable_sw, bool disabled) {
  // Existing and usable are separate flags because the help text tells a missing device type from
  // one that lacks a feature.
  AdapterRecord a;
  a.has_hardware = hw;
  a.has_usable_hardware = usable_hw;
  a.has_software = sw;
  a.has_usable_software = usable_sw;
  a.disable_hardware = disabled;
  return a;
}

TEST(DisplayDialog, HelpAndRenderingTexts) {
  // The rendering text has three outcomes: 2210 for hardware, 2211 for software and 2212 for none.
  // The help text also gives the reason, so one rendering text goes with several help texts.
  // Disabled hardware takes precedence even when it is usable, as 2207 to 2209 show.
  const struct {
    const char* name;
    AdapterRecord adapter;
    int help, rendering;
  } cases[] = {
      {"usable hardware", Adapter(true, true, false, false, false), 2200, 2210},
      {"hardware lacks a feature, software serves", Adapter(true, false, true, true, false), 2201, 2211},
      {"hardware and software lack it", Adapter(true, false, true, false, false), 2202, 2212},
      {"hardware lacks it, no software", Adapter(true, false, false, false, false), 2203, 2212},
      {"no hardware, software serves", Adapter(false, false, true, true, false), 2204, 2211},
      {"no hardware, software lacks it", Adapter(false, false, true, false, false), 2205, 2212},
      {"nothing at all", Adapter(false, false, false, false, false), 2206, 2212},
      {"hardware disabled, software serves", Adapter(true, true, true, true, true), 2207, 2211},
      {"hardware disabled, software lacks it", Adapter(true, true, true, false, true), 2208, 2212},
      {"hardware disabled, no software", Adapter(true, true, false, false, true), 2209, 2212},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HelpTextId(&c.adapter), c.help) << c.name;
    EXPECT_EQ(RenderingTextId(&c.adapter), c.rendering) << c.name;
  }
  // No adapter gives the same texts as an adapter without any device type.
  EXPECT_EQ(HelpTextId(nullptr), 2206);
  EXPECT_EQ(RenderingTextId(nullptr), 2212);
}

TEST(DisplayDialog, WhichControlsAreEnabled) {
  // Takes the record by value, so the changed copy can be used directly in the table.
  auto with_black = [](AdapterRecord a, bool black) {
    a.leave_black = black;
    return a;
  };
  // The hardware box stays enabled after hardware was disabled, so the user can undo it. With no
  // software to fall back on, the screen then counts as showing nothing although leave_black is
  // false, and the usage choice is locked. The mode list is enabled only when the screen shows
  // something.
  const struct {
    const char* name;
    AdapterRecord adapter;
    DisplayPageState page;  // hw enabled, hw checked, usage enabled, nothing, modes enabled
  } cases[] = {
      {"hardware, shown", Adapter(true, true, false, false, false), {true, false, true, false, true}},
      {"hardware, left black", with_black(Adapter(true, true, false, false, false), true),
       {true, false, true, true, false}},
      {"hardware disabled, no software: cannot show", Adapter(true, true, false, false, true),
       {true, true, false, true, false}},
      {"hardware disabled, software shows", Adapter(true, true, true, true, true),
       {true, true, true, false, true}},
      {"software only", Adapter(false, false, true, true, false), {false, false, true, false, true}},
      {"nothing usable", Adapter(true, false, true, false, false), {false, false, false, true, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(PageState(&c.adapter), c.page) << c.name;
  EXPECT_EQ(PageState(nullptr), (DisplayPageState{false, false, false, true, false}));
}

TEST(DisplayDialog, ModeList) {
  const std::u16string_view tmpl = u"%d by %d, %d bit color";
  const struct {
    ModeEntry mode;
    const char16_t* text;
  } items[] = {
      {{1920, 1080, Format::X8R8G8B8}, u"1920 by 1080, 32 bit color"},
      {{800, 600, Format::A8R8G8B8}, u"800 by 600, 32 bit color"},
      {{640, 480, Format::R8G8B8}, u"640 by 480, 32 bit color"},
      {{640, 480, Format::R5G6B5}, u"640 by 480, 16 bit color"},
      {{640, 400, Format::A4R4G4B4}, u"640 by 400, 16 bit color"},
  };
  // The placeholders are filled in the order width, height, bits. The depth is either 16 or 32, so
  // R8G8B8 is listed as 32 bit.
  for (const auto& i : items) EXPECT_EQ(ModeItemText(tmpl, i.mode), i.text);
  // A template with fewer or other placeholders is kept as it stands.
  EXPECT_EQ(ModeItemText(u"%dx%d %s 100%", items[0].mode), u"1920x1080 %s 100%");

  const std::vector<ModeEntry> modes = {{640, 480, Format::R5G6B5}, {640, 480, Format::X8R8G8B8},
                                        {800, 600, Format::X8R8G8B8}};
  // Item 0 is the automatic entry, so a table index is shifted by one: the mode at index 1 is item
  // 2. Size and format must both match, so 800x600 in 16-bit falls back to item 0.
  EXPECT_EQ(SelectedModeItem(modes, {}), 0);  // automatic
  EXPECT_EQ(SelectedModeItem(modes, {640, 480, Format::X8R8G8B8}), 2);
  EXPECT_EQ(SelectedModeItem(modes, {800, 600, Format::R5G6B5}), 0);  // not offered
}

}  // namespace
}  // namespace host
