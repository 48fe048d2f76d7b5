/*
 * Checks the saver's settings, its volume trackbar arithmetic and the way it opens a website, all
 * without touching the registry or starting a browser. The settings tests put values into an
 * in-memory store, read them through AppSettings and compare typed results or raw bytes. The
 * remaining tests call free functions, the last with a fake browser that records command lines.
 * Each test builds its own store or browser, so they can run in any order.
 */
#include "app/app_settings.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_browser.h"
#include "platform/memory/memory_settings_store.h"

namespace app {
namespace {

using platform::memory::MemoryBrowser;
using platform::memory::MemorySettingsStore;

TEST(AppSettings, DefaultsWithoutAnyValue) {
  MemorySettingsStore store;
  AppSettings settings(store);
  EXPECT_TRUE(settings.StretchSetting());
  EXPECT_EQ(settings.ReadSoundSettings(), (SoundSettings{100, 50, false}));
  EXPECT_TRUE(store.values.empty());  // reading writes nothing
}

// The quote characters are part of the value names, and each value is a four-byte little-endian
// DWORD, so true is stored as 1, 0, 0, 0.
TEST(AppSettings, ValuesAreStoredUnderTheirQuotedNames) {
  MemorySettingsStore store;
  AppSettings settings(store);
  settings.SaveStretchSetting(false);
  settings.WriteSoundSettings({0, 0, true});
  const std::u16string path = kSettingsPath;
  EXPECT_EQ(store.values.at({path, u"\"StretchPicture\""}), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(store.values.at({path, u"\"SoundVolume\""}), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(store.values.at({path, u"\"MuteSound\""}), (std::vector<std::uint8_t>{1, 0, 0, 0}));
  // A new AppSettings has no earlier copy to answer from, so this proves the values come back from
  // the store.
  EXPECT_EQ(AppSettings(store).ReadSoundSettings(), (SoundSettings{0, 0, true}));
  EXPECT_FALSE(AppSettings(store).StretchSetting());
}

TEST(AppSettings, StretchIsReadOncePerObject) {
  MemorySettingsStore store;
  store.WriteDword(kSettingsPath, kStretchPictureValue, 0);
  AppSettings settings(store);
  EXPECT_FALSE(settings.StretchSetting());
  // Another process changes the value: this one keeps what it read.
  store.WriteDword(kSettingsPath, kStretchPictureValue, 1);
  EXPECT_FALSE(settings.StretchSetting());
  // Saving sets the copy even when the store cannot be written.
  store.fail_writes = true;
  settings.SaveStretchSetting(true);
  EXPECT_TRUE(settings.StretchSetting());
}

TEST(AppSettings, AnyNonZeroMeansOnAndShortValuesAreMissing) {
  MemorySettingsStore store;
  store.WriteDword(kSettingsPath, kStretchPictureValue, 7);
  // The low byte of 0x100 is zero, so a reader that kept only one byte would take this for off.
  store.WriteDword(kSettingsPath, kMuteSoundValue, 0x100);
  // Written straight into the map because WriteDword cannot make a short value. The volume then
  // reads as the default 100, not 40.
  store.values[{kSettingsPath, kSoundVolumeValue}] = {40, 0};  // two bytes: not a DWORD
  AppSettings settings(store);
  EXPECT_TRUE(settings.StretchSetting());
  EXPECT_EQ(settings.ReadSoundSettings(), (SoundSettings{100, 50, true}));
}

TEST(AppSettings, AVolumeAboveFullLevelReadsAsFullLevel) {
  // 101 is the first value to be cut. 0xFFFFFFFF would be -1 as a signed number, so the comparison
  // has to be unsigned to give 100.
  const struct {
    std::uint32_t stored, read;
  } cases[] = {{0, 0}, {50, 50}, {100, 100}, {101, 100}, {54'000'000, 100}, {0xFFFFFFFFu, 100}};
  for (const auto& c : cases) {
    MemorySettingsStore store;
    store.WriteDword(kSettingsPath, kSoundVolumeValue, c.stored);
    EXPECT_EQ(AppSettings(store).ReadSoundSettings().volume, c.read) << c.stored;
  }
}

// Position 0 is the top of the trackbar, so position = 100 - volume: volume 30 sits at 70, and 70
// turns back into 30.
TEST(SoundDialog, TheTopOfTheTrackbarIsLoud) {
  const struct {
    std::uint32_t volume;
    int position;
  } cases[] = {{100, 0}, {0, 100}, {30, 70}};
  for (const auto& c : cases) {
    EXPECT_EQ(VolumeToTrackbar(c.volume), c.position) << c.volume;
    EXPECT_EQ(TrackbarToVolume(c.position), c.volume) << c.volume;
  }
  // A stored volume beyond the range puts the thumb at the top.
  EXPECT_EQ(VolumeToTrackbar(0xFFFFFFFF), 0);
  // Positions outside 0 to 100 count as the nearest end: -5 acts as 0 and gives 100, 500 acts as
  // 100 and gives 0.
  EXPECT_EQ(TrackbarToVolume(-5), 100u);
  EXPECT_EQ(TrackbarToVolume(500), 0u);
}

TEST(Website, AddressCarriesTheCampaignQuery) {
  EXPECT_EQ(WebsiteAddress(u"https://maker.example/"),
            u"https://maker.example/?utm_source=screensaver&utm_medium=website"
            u"&utm_campaign=customer_content&utm_nooverride=1");
}

// The address replaces the first %1, gaining quotes if the command has none there, or is appended
// in quotes when there is no %1. Quotes, spaces and control characters become percent codes, such
// as %09 for a tab, while & and = stay as they are.
TEST(Website, BrowserCommandLine) {
  const char16_t* address = u"https://maker.example/?a=1&b=2";
  const struct {
    const char16_t* command;
    const char16_t* address;
    const char16_t* line;
  } cases[] = {
      {u"\"C:\\B\\browser.exe\" -url \"%1\"", address,
       u"\"C:\\B\\browser.exe\" -url \"https://maker.example/?a=1&b=2\""},
      {u"\"C:\\B\\browser.exe\"", address, u"\"C:\\B\\browser.exe\" \"https://maker.example/?a=1&b=2\""},
      {u"C:\\B\\browser.exe %1", address, u"C:\\B\\browser.exe \"https://maker.example/?a=1&b=2\""},
      // Only the first placeholder is the address's.
      {u"b.exe \"%1\" \"%1\"", u"x", u"b.exe \"x\" \"%1\""},
      // An address cannot end its argument and add others.
      {u"b.exe \"%1\"", u"x\" --evil \"y", u"b.exe \"x%22%20--evil%20%22y\""},
      {u"b.exe", u"a b\tc\r\n", u"b.exe \"a%20b%09c%0D%0A\""},
  };
  // A failure shows the length of the command, which helps to tell which case it was.
  for (const auto& c : cases)
    EXPECT_EQ(BrowserCommandLine(c.command, c.address), c.line) << std::u16string(c.command).size();
}

TEST(Website, OpenWebsiteStartsTheRegisteredBrowserOnly) {
  // With no command registered nothing is started, and there is no fallback.
  MemoryBrowser none;
  OpenWebsite(none, u"https://maker.example/");
  EXPECT_TRUE(none.started.empty());

  MemoryBrowser browser;
  browser.command = u"\"b.exe\" \"%1\"";
  OpenWebsite(browser, u"https://maker.example/");
  EXPECT_EQ(browser.started, (std::vector<std::u16string>{u"\"b.exe\" \"https://maker.example/\""}));
}

}  // namespace
}  // namespace app
