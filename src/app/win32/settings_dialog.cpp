/*
 * Runs two modal dialogs, the sound one opened from the settings one. Each has a static thunk that
 * finds the application object in the dialog's user data and hands messages on to a member
 * function. The stretch choice and the sound values both go through one AppSettings, made on first
 * use. The sound values are written at the sound dialog's own OK, while the settings dialog is
 * still open.
 */
#include "app/win32/zedud_screensaver.h"

#include <commctrl.h>

#include "core/text.h"
#include "resource_ids.h"

// The settings dialog of the configure mode: the stretch choice, the way to
// the display and sound settings, and the maker's website.

namespace app {

namespace {
// Trackbar units from one tick mark to the next: ten steps over the range 0 to 100.
constexpr int kVolumeTicks = 10;
}  // namespace

AppSettings& CZedudScreensaver::app_settings() {
  // Made on first use and without a lock, so StartAudioGraph calls this before the music's thread,
  // which reads settings through it too, is started.
  if (!app_settings_) app_settings_.emplace(settings_store(), core::FromWide(registry_path()));
  return *app_settings_;
}

void CZedudScreensaver::OpenWebsite() {
  app::OpenWebsite(*browser_, WebsiteAddress(core::FromWide(GLIMMER_WEBSITE_ADDRESS)));
}

void CZedudScreensaver::ShowConfigDialog() {
  DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_SETTINGS), parent_window_, ConfigDialogThunk,
                  reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CZedudScreensaver::ConfigDialogThunk(HWND dialog, UINT message, WPARAM wparam,
                                                      LPARAM lparam) {
  // WM_INITDIALOG alone carries the pointer given to DialogBoxParamW. Messages that come before it
  // find none stored and get FALSE, the default handling.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lparam);
  auto* self = reinterpret_cast<CZedudScreensaver*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!self) return FALSE;
  // An exception must not pass through the system's code that calls this procedure; the message
  // then counts as not handled.
  try {
    return self->ConfigDialogProc(dialog, message, wparam);
  } catch (...) {
    return FALSE;
  }
}

INT_PTR CZedudScreensaver::ConfigDialogProc(HWND dialog, UINT message, WPARAM wparam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextW(dialog, window_title().c_str());
      // Stores the state at opening, so that Cancel's LoadSettings has something to go back to.
      SaveSettings();
      CheckDlgButton(dialog, IDC_STRETCH, StretchSetting() ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          // The check box is read only here, so leaving by Cancel keeps the stored stretch choice.
          app_settings().SaveStretchSetting(IsDlgButtonChecked(dialog, IDC_STRETCH) == BST_CHECKED);
          SaveSettings();
          EndDialog(dialog, IDOK);
          break;
        case IDCANCEL:
          LoadSettings();  // undoes what the display settings dialog changed
          EndDialog(dialog, IDCANCEL);
          break;
        case IDC_DISPLAY_SETTINGS:
          ShowDisplaySettings(dialog);
          break;
        case IDC_SOUND_SETTINGS:
          DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_SOUND_SETTINGS), dialog, SoundDialogThunk,
                          reinterpret_cast<LPARAM>(this));
          break;
        case IDC_WEBSITE:
          OpenWebsite();
          break;
      }
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK CZedudScreensaver::SoundDialogThunk(HWND dialog, UINT message, WPARAM wparam,
                                                     LPARAM lparam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lparam);
  auto* self = reinterpret_cast<CZedudScreensaver*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!self) return FALSE;
  try {
    return self->SettingsDialogProc(dialog, message, wparam, lparam);
  } catch (...) {
    return FALSE;
  }
}

INT_PTR CZedudScreensaver::SettingsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      sound_dialog_values_ = app_settings().ReadSoundSettings();
      const HWND volume = GetDlgItem(dialog, IDC_VOLUME);
      SendMessageW(volume, TBM_SETTICFREQ, kVolumeTicks, 0);
      // The range goes in before the position, because a trackbar holds its position within its
      // range.
      SendMessageW(volume, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
      SendMessageW(volume, TBM_SETPOS, TRUE, VolumeToTrackbar(sound_dialog_values_.volume));
      CheckDlgButton(dialog, IDC_MUTE, sound_dialog_values_.muted ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK: {
          const auto position = static_cast<int>(SendDlgItemMessageW(dialog, IDC_VOLUME, TBM_GETPOS, 0, 0));
          sound_dialog_values_.volume = TrackbarToVolume(position);
          sound_dialog_values_.balance = 0;  // the dialog has no balance control
          sound_dialog_values_.muted = IsDlgButtonChecked(dialog, IDC_MUTE) == BST_CHECKED;
          app_settings().WriteSoundSettings(sound_dialog_values_);
          EndDialog(dialog, IDOK);
          break;
        }
        case IDCANCEL:
          // Nothing to undo: sound_dialog_values_ takes the controls' states at OK only.
          EndDialog(dialog, IDCANCEL);
          break;
      }
      return TRUE;
  }
  return FALSE;
}

}  // namespace app
