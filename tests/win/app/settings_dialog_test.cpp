// The settings dialogs as a user meets them, under Wine: a second thread
// finds each dialog, sets its controls and presses its buttons while the
// test thread runs it; then the real registry of the private prefix is read.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/zedud_screensaver.h"
#include "resource_ids.h"

namespace {

// CleanRegistry deletes this key with everything below it, so any path a test writes to has to
// stay under it. kTestPath ends in a backslash because a subkey name is appended to it directly,
// as kScreen1 does.
constexpr wchar_t kTestRoot[] = L"Software\\GlimmerTests";
constexpr wchar_t kTestPath[] = L"Software\\GlimmerTests\\Settings\\";

// The application, started in the settings mode, keeping its settings under
// the tests' own registry path.
class SettingsSaver : public app::CZedudScreensaver {
 public:
  // Both assignments have to come before StartConfigure, whose start already reads the settings
  // stored under registry_path_.
  SettingsSaver() {
    host::g_process_instance = GetModuleHandleW(nullptr);
    registry_path_ = kTestPath;
  }
  void StartConfigure() { ASSERT_EQ(StartWithCommandLine(GetModuleHandleW(nullptr), L"glimmersaver.scr /c"), S_OK); }
};

// Removes the tests' registry values before and after each test.
class CleanRegistry {
 public:
  // The result is ignored because the key is normally absent here. The tests declare this object
  // before their saver, so it is destroyed after the saver and also removes whatever was stored up
  // to then.
  CleanRegistry() { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot); }
  ~CleanRegistry() { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot); }
};

// Returns false both for a missing value and for one of another type, since the flag admits
// REG_DWORD alone. Tests use that to show that nothing was stored.
bool ReadDword(const std::wstring& key, const wchar_t* name, DWORD& value) {
  DWORD size = sizeof(value);
  return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
         ERROR_SUCCESS;
}

DWORD Dword(const std::wstring& key, const wchar_t* name) {
  // A missing value fails the expectation below and also returns this filler, which matches none
  // of the values the tests compare with.
  DWORD value = 0xDEADBEEF;
  EXPECT_TRUE(ReadDword(key, name, value)) << std::wstring(name).size();
  return value;
}

// Tests call this right after CleanRegistry has removed the whole tree, so it relies on
// RegSetKeyValueW creating the key as well as the value.
void WriteDword(const std::wstring& key, const wchar_t* name, DWORD value) {
  RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof(value));
}

const std::wstring kScreen1 = std::wstring(kTestPath) + L"Screen 1";

// The dialog with this caption that the given thread shows, once it is
// visible; null after ten seconds.
HWND WaitForDialog(DWORD thread, const wchar_t* caption) {
  // The enumeration callback is a plain function pointer and its lambda can capture nothing, so
  // the caption goes in and the window comes out through this struct, passed as the LPARAM.
  struct Search {
    const wchar_t* caption;
    HWND found;
  } search{caption, nullptr};
  // 200 tries with 50 ms between them make the ten seconds.
  for (int i = 0; i < 200 && !search.found; ++i) {
    EnumThreadWindows(
        thread,
        [](HWND w, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          wchar_t text[256] = L"";
          GetWindowTextW(w, text, 256);
          // The whole caption has to match. Returning FALSE ends the enumeration at the first
          // match, so a later window cannot replace it.
          if (IsWindowVisible(w) && std::wstring(text) == s->caption) {
            s->found = w;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(50);
  }
  if (search.found) Sleep(300);  // let it finish painting
  return search.found;
}

// Waits up to ten seconds for a nested dialog to be destroyed, so that the driver's next press
// reaches the outer dialog after the nested one has finished its work.
bool WaitGone(HWND window) {
  for (int i = 0; i < 200 && IsWindow(window); ++i) Sleep(50);
  return !IsWindow(window);
}

// Presses a button as a click does. Posted, so that a button that opens a
// nested dialog does not hold the driver.
void Press(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// Sent rather than posted, so it waits for the dialog's thread to answer. A sent message can
// overtake a click that Press has only posted, which is why drivers sleep between a press and a
// check that depends on it.
bool Checked(HWND dialog, int id) { return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Runs the settings dialog on this thread while `drive` works it from
// another; `drive` gets the dialog and this thread's id. Dialogs a failed
// drive leaves open are cancelled, so that a failure cannot hang the test.
void RunSettingsDialog(SettingsSaver& saver, const std::function<void(HWND, DWORD)>& drive) {
  // Taken before the driver starts, because inside the driver the same call would return the
  // driver's own id and the search would find no dialog.
  const DWORD thread = GetCurrentThreadId();
  std::atomic<bool> done = false;
  std::thread driver([&] {
    // The drive runs off the test thread, so drives put what they see into captured locals and the
    // test checks those after the join. If the dialog never appears, the drive is skipped and
    // those locals keep their starting values.
    if (const HWND dialog = WaitForDialog(thread, L"Glimmersaver")) drive(dialog, thread);
    for (int i = 0; !done; ++i) {
      Sleep(50);
      // The first 100 passes of 50 ms give the dialogs about five seconds to close by themselves
      // once the drive has returned. After that, each pass cancels every top-level window of the
      // test thread, nested dialogs included, until the dialog call returns.
      if (i < 100) continue;
      EnumThreadWindows(
          thread,
          [](HWND w, LPARAM) -> BOOL {
            PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
          },
          0);
    }
  });
  // Blocks until the dialog closes. Only then is done set, which ends the driver's loop; joining
  // before returning keeps the captured references valid for as long as the driver uses them.
  saver.ShowConfigDialog();
  done = true;
  driver.join();
}

// Saves what the screen shows of a window as a PNG under the build tree's
// test output, and says how many colours it holds.
std::size_t SaveScreenshot(HWND window, const char* name) {
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // An empty window counts as zero colours, which fails the callers' check for more than two.
  if (w <= 0 || h <= 0) return 0;
  BITMAPINFO info{};
  // The negative height makes the rows run from the top down, the order the PNG writer expects. At
  // 32 bits a pixel the rows have no padding, so one index can run over all w * h pixels.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Copies from the screen, not from the window's own drawing, so anything lying over the dialog
  // would be in the picture too.
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
  std::set<std::uint32_t> colours;
  const auto* px = static_cast<const std::uint32_t*>(bits);
  for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
    // The top byte carries no colour and is masked off, so that it cannot make equal colours count
    // as different ones. A pixel 0x00336699 is stored as the bytes 0x33, 0x66, 0x99.
    colours.insert(px[i] & 0xFFFFFF);
    rgb[i * 3] = (px[i] >> 16) & 0xFF;
    rgb[i * 3 + 1] = (px[i] >> 8) & 0xFF;
    rgb[i * 3 + 2] = px[i] & 0xFF;
  }
  // The pixel pointer refers to memory the bitmap owns, so the bitmap may go only after the loop
  // has read it.
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  // Fails when the directory is already there, which is fine, so the result is not checked.
  CreateDirectoryA(TEST_OUTPUT_DIR, nullptr);
  const std::string path = std::string(TEST_OUTPUT_DIR) + "/" + name;
  std::vector<unsigned char> png;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(ctx);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      },
      &png, w, h, 3, rgb.data(), w * 3);
  // A file that cannot be opened only loses the picture; the colour count is still returned and
  // checked.
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
  }
  return colours.size();
}

TEST(SettingsDialog, WithoutValuesStretchIsOnVolumeFullAndNotMuted) {
  CleanRegistry clean;
  SettingsSaver saver;
  saver.StartConfigure();
  // Each starting value is the opposite of what is expected below, or impossible, so a drive that
  // stops early fails the test instead of passing it by default.
  bool stretch = false, muted = true;
  LRESULT position = -1;
  std::size_t colours106 = 0, colours2214 = 0;
  RunSettingsDialog(saver, [&](HWND dialog, DWORD thread) {
    stretch = Checked(dialog, IDC_STRETCH);
    colours106 = SaveScreenshot(dialog, "settings_dialog.png");
    Press(dialog, IDC_SOUND_SETTINGS);
    const HWND sound = WaitForDialog(thread, L"Sound Settings");
    if (!sound) return;
    position = SendDlgItemMessageW(sound, IDC_VOLUME, TBM_GETPOS, 0, 0);
    muted = Checked(sound, IDC_MUTE);
    colours2214 = SaveScreenshot(sound, "sound_dialog.png");
    Press(sound, IDCANCEL);
    WaitGone(sound);
    Press(dialog, IDOK);
  });
  EXPECT_TRUE(stretch);
  EXPECT_EQ(position, 0);  // the top of the bar: full volume
  EXPECT_FALSE(muted);
  // The screenshots show a drawn dialog, not an empty rectangle.
  EXPECT_GT(colours106, 2u);
  EXPECT_GT(colours2214, 2u);
  // OK stores the stretch choice; the cancelled sound dialog stored nothing.
  EXPECT_EQ(Dword(kTestPath, L"\"StretchPicture\""), 1u);
  DWORD unused;
  // The quotation marks are part of the value's name in the registry, here and wherever these
  // names are used.
  EXPECT_FALSE(ReadDword(kTestPath, L"\"SoundVolume\"", unused));
}

TEST(SettingsDialog, StretchChoiceIsStoredOnOkOnly) {
  for (int button : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(button);
    CleanRegistry clean;
    SettingsSaver saver;
    saver.StartConfigure();
    RunSettingsDialog(saver, [&](HWND dialog, DWORD) {
      // With nothing stored the box starts out checked, so this one click clears it. OK must then
      // store 0, and Cancel must leave no value at all.
      Press(dialog, IDC_STRETCH);
      Sleep(100);
      Press(dialog, button);
    });
    DWORD value = 0xDEADBEEF;
    if (button == IDOK) {
      EXPECT_EQ(Dword(kTestPath, L"\"StretchPicture\""), 0u);
      EXPECT_FALSE(saver.StretchSetting());
    } else {
      EXPECT_FALSE(ReadDword(kTestPath, L"\"StretchPicture\"", value));
    }
  }
}

// The bar runs opposite to the volume: position = 100 - volume. The stored 70 shows as position
// 30, and position 100 at the bottom is stored as 0.
TEST(SoundDialog, TrackbarAtTheBottomAndMuteAreStoredOnOk) {
  CleanRegistry clean;
  WriteDword(kTestPath, L"\"SoundVolume\"", 70);
  WriteDword(kTestPath, L"\"SoundBalance\"", 50);
  SettingsSaver saver;
  saver.StartConfigure();
  LRESULT first_position = -1;
  RunSettingsDialog(saver, [&](HWND dialog, DWORD thread) {
    Press(dialog, IDC_SOUND_SETTINGS);
    const HWND sound = WaitForDialog(thread, L"Sound Settings");
    if (!sound) return;
    first_position = SendDlgItemMessageW(sound, IDC_VOLUME, TBM_GETPOS, 0, 0);
    // TBM_SETPOS moves the thumb without notifying the dialog, so the new volume has to be read
    // from the control itself.
    SendDlgItemMessageW(sound, IDC_VOLUME, TBM_SETPOS, TRUE, 100);  // dragged to the bottom
    Press(sound, IDC_MUTE);
    Sleep(100);
    Press(sound, IDOK);
    WaitGone(sound);
    // The sound dialog's OK has already stored its values, and cancelling the outer dialog must
    // not take them back.
    Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(first_position, 30);
  EXPECT_EQ(Dword(kTestPath, L"\"SoundVolume\""), 0u);
  EXPECT_EQ(Dword(kTestPath, L"\"SoundBalance\""), 0u);  // no balance control: always 0
  EXPECT_EQ(Dword(kTestPath, L"\"MuteSound\""), 1u);
}

TEST(DisplaySettings, ModeThenDisplayNothingGreysTheModesAndOkStoresBoth) {
  CleanRegistry clean;
  SettingsSaver saver;
  saver.StartConfigure();
  ASSERT_FALSE(saver.error_mode());
  const host::AdapterRecord& adapter = saver.adapters()[0].record;
  // The first mode of the device type in use is what item 1 of the list must show, so the driver
  // reads and picks index 1, not 0.
  const host::ModeEntry first = adapter.device_types[adapter.device_type_in_use].modes[0];
  bool modes_enabled_before = false, modes_enabled_after = true;
  std::wstring item_text;
  RunSettingsDialog(saver, [&](HWND dialog, DWORD thread) {
    Press(dialog, IDC_DISPLAY_SETTINGS);
    const HWND display = WaitForDialog(thread, L"Display Settings");
    if (!display) return;
    modes_enabled_before = Enabled(display, IDC_MODE_LIST);
    const HWND list = GetDlgItem(display, IDC_MODE_LIST);
    wchar_t text[128] = L"";
    SendMessageW(list, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    item_text = text;
    // Picking an item: the selection, then the notice a user's pick sends.
    SendMessageW(list, CB_SETCURSEL, 1, 0);
    SendMessageW(display, WM_COMMAND, MAKEWPARAM(IDC_MODE_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    Press(display, IDC_SHOW_NOTHING);
    Sleep(200);
    // Either control still being enabled makes this true, so the test passes only when the list
    // and its label are both greyed.
    modes_enabled_after = Enabled(display, IDC_MODE_LIST) || Enabled(display, IDC_MODE_LABEL);
    Press(display, IDOK);
    WaitGone(display);
    Press(dialog, IDOK);
  });
  EXPECT_TRUE(modes_enabled_before);
  EXPECT_FALSE(modes_enabled_after);
  // For a mode of 800 x 600 in a format other than R5G6B5 this gives "800 by 600, 32 bit color".
  EXPECT_EQ(item_text, std::to_wstring(first.width) + L" by " + std::to_wstring(first.height) + L", " +
                           (first.format == gfx::Format::R5G6B5 ? L"16" : L"32") + L" bit color");
  EXPECT_EQ(Dword(kScreen1, L"Leave Black"), 1u);
  EXPECT_EQ(Dword(kScreen1, L"Width"), first.width);
  EXPECT_EQ(Dword(kScreen1, L"Height"), first.height);
  EXPECT_EQ(Dword(kScreen1, L"Format"), static_cast<DWORD>(first.format));
}

TEST(DisplaySettings, CancelInTheSettingsDialogRestoresTheStoredValues) {
  CleanRegistry clean;
  SettingsSaver saver;
  saver.StartConfigure();
  bool shown_before = false;
  RunSettingsDialog(saver, [&](HWND dialog, DWORD thread) {
    Press(dialog, IDC_DISPLAY_SETTINGS);
    const HWND display = WaitForDialog(thread, L"Display Settings");
    if (!display) return;
    shown_before = Checked(display, IDC_SHOW_SAVER);
    Press(display, IDC_SHOW_NOTHING);
    Sleep(100);
    // This OK closes only the display dialog. The outer Cancel that follows must undo the change
    // both in the registry and in the saver's adapter record.
    Press(display, IDOK);
    WaitGone(display);
    Press(dialog, IDCANCEL);
  });
  EXPECT_TRUE(shown_before);
  // The dialog wrote the loaded values when it opened; Cancel read them back.
  EXPECT_EQ(Dword(kScreen1, L"Leave Black"), 0u);
  EXPECT_FALSE(saver.adapters()[0].record.leave_black);
}

TEST(DisplaySettings, CancelInTheDisplayDialogKeepsTheRecords) {
  CleanRegistry clean;
  SettingsSaver saver;
  saver.StartConfigure();
  RunSettingsDialog(saver, [&](HWND dialog, DWORD thread) {
    Press(dialog, IDC_DISPLAY_SETTINGS);
    const HWND display = WaitForDialog(thread, L"Display Settings");
    if (!display) return;
    Press(display, IDC_SHOW_NOTHING);
    Press(display, IDC_DISABLE_HARDWARE);
    Sleep(100);
    Press(display, IDCANCEL);
    WaitGone(display);
    // The outer OK stores the records, so zeros below mean that the cancelled display dialog left
    // them unchanged. Dword also requires that the values exist.
    Press(dialog, IDOK);
  });
  EXPECT_EQ(Dword(kScreen1, L"Leave Black"), 0u);
  EXPECT_EQ(Dword(kScreen1, L"Disable Hardware"), 0u);
}

TEST(ScreenSettings, ANewGraphicsCardKeepsOnlyLeaveBlack) {
  CleanRegistry clean;
  // An identifier meant to differ from the real card's. It and the other values have to be written
  // before StartConfigure, which loads them into the adapter record.
  const BYTE other_card[16] = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  WriteDword(kScreen1, L"Leave Black", 1);
  WriteDword(kScreen1, L"Disable Hardware", 1);
  WriteDword(kScreen1, L"Width", 800);
  WriteDword(kScreen1, L"Height", 600);
  WriteDword(kScreen1, L"Format", 22);
  RegSetKeyValueW(HKEY_CURRENT_USER, kScreen1.c_str(), L"Adapter ID", REG_BINARY, other_card, 16);
  SettingsSaver saver;
  saver.StartConfigure();
  const host::AdapterRecord& adapter = saver.adapters()[0].record;
  EXPECT_TRUE(adapter.leave_black);
  EXPECT_FALSE(adapter.disable_hardware);
  EXPECT_EQ(adapter.requested, host::DisplayMode{});

  // With this card's identifier every value counts.
  RegSetKeyValueW(HKEY_CURRENT_USER, kScreen1.c_str(), L"Adapter ID", REG_BINARY, adapter.device_id.data(), 16);
  // A second saver loads the same stored values, this time under a matching identifier. The first
  // one stays alive because adapter refers into it.
  SettingsSaver again;
  again.StartConfigure();
  const host::AdapterRecord& same = again.adapters()[0].record;
  EXPECT_TRUE(same.disable_hardware);
  // The stored format number 22 comes back as X8R8G8B8.
  EXPECT_EQ(same.requested, (host::DisplayMode{800, 600, gfx::Format::X8R8G8B8}));
}

// The browser registration of the prefix, replaced for one test.
class BrowserRegistration {
 public:
  // Saves the key's default value before overwriting it, and had_ records whether there was one.
  // Registry string sizes are in bytes and include the terminating null, hence (length + 1) *
  // sizeof(wchar_t).
  explicit BrowserRegistration(const std::wstring& command) {
    DWORD size = sizeof(saved_);
    had_ = RegGetValueW(HKEY_CLASSES_ROOT, kKey, nullptr, RRF_RT_REG_SZ, nullptr, saved_, &size) == ERROR_SUCCESS;
    RegSetKeyValueW(HKEY_CLASSES_ROOT, kKey, nullptr, REG_SZ, command.c_str(),
                    static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  }
  ~BrowserRegistration() {
    // Without an earlier value the default value is deleted, not left empty, so the key does not
    // keep a registration that was not there before.
    if (had_)
      RegSetKeyValueW(HKEY_CLASSES_ROOT, kKey, nullptr, REG_SZ, saved_,
                      static_cast<DWORD>((wcslen(saved_) + 1) * sizeof(wchar_t)));
    else
      RegDeleteKeyValueW(HKEY_CLASSES_ROOT, kKey, nullptr);
  }

 private:
  static constexpr wchar_t kKey[] = L"http\\shell\\open\\command";
  bool had_ = false;
  wchar_t saved_[1024] = L"";
};

// Turns C:/out/a.txt into C:\out\a.txt. Each char becomes one wide character, so the path has to
// be plain ASCII.
std::wstring WindowsPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return std::wstring(path.begin(), path.end());
}

TEST(Website, TheButtonStartsTheRegisteredBrowserWithTheAddress) {
  // Quoted so that a path with spaces remains one argument when the command line is split.
  const std::wstring browser = L"\"" + WindowsPath(BROWSER_STAND_IN) + L"\"";
  const std::string address = std::string(WEBSITE) +
                              "?utm_source=screensaver&utm_medium=website"
                              "&utm_campaign=customer_content&utm_nooverride=1";
  const struct {
    const char* name;
    std::wstring command;
    std::string arguments;
  } cases[] = {
      {"quoted placeholder", browser + L" -new-tab \"%1\" -quiet", "-new-tab\n" + address + "\n-quiet\n"},
      {"no placeholder", browser + L" -new-tab", "-new-tab\n" + address + "\n"},
  };
  CreateDirectoryA(TEST_OUTPUT_DIR, nullptr);
  const std::string record = std::string(TEST_OUTPUT_DIR) + "/browser_arguments.txt";
  // The browser is started as a child of this process and inherits its environment, so the
  // variable must be set before the button is pressed.
  SetEnvironmentVariableW(L"GLIMMER_BROWSER_RECORD", WindowsPath(record).c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Otherwise the wait below could pick up the record left by the previous case.
    DeleteFileA(record.c_str());
    BrowserRegistration registration(c.command);
    CleanRegistry clean;
    SettingsSaver saver;
    saver.StartConfigure();
    RunSettingsDialog(saver, [&](HWND dialog, DWORD) {
      Press(dialog, IDC_WEBSITE);
      Sleep(200);
      Press(dialog, IDCANCEL);
    });
    std::string arguments;
    // The browser runs as a process of its own and may write after the dialog has closed, so the
    // file is read again for up to ten seconds. A file that does not exist yet reads as empty text
    // and is tried again.
    for (int i = 0; i < 200 && arguments.empty(); ++i) {
      std::ifstream in(record, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      arguments = text.str();
      if (arguments.empty()) Sleep(50);
    }
    EXPECT_EQ(arguments, c.arguments);
  }
}

}  // namespace
