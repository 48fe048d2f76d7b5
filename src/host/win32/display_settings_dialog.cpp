/*
 * Runs the modal dialog that edits the host's adapter records in place. ShowDisplaySettings passes
 * the address of a dialog object to Proc, which stores it with the window and forwards messages to
 * Handle. Init copies the records first; after that the controls write each change straight into
 * the live record, and FillPage shows the page of the selected screen from it. Cancel puts the
 * copies back, while OK only closes the dialog, so writing the settings to the store is left to
 * the caller.
 */
#include "host/win32/d3d_screensaver.h"

#include <commctrl.h>

#include "core/text.h"
#include "resource_ids.h"

// The display settings dialog: per screen, whether the saver is shown,
// whether hardware rendering is avoided, and the full-screen mode. With one
// adapter it is a single page (dialog 200); otherwise one tab per screen
// (dialog 201) and the host-wide reverse-order choice.

namespace host {

namespace {
constexpr int kTextCapacity = 512;
}  // namespace

class CD3DScreensaver::DisplaySettingsDialog {
 public:
  explicit DisplaySettingsDialog(CD3DScreensaver& host, bool tabs) : host_(host), tabs_(tabs) {}

  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // The object's address arrives with WM_INITDIALOG. Messages sent before it, such as
    // WM_SETFONT, find no pointer and get the default handling.
    if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    auto* self = reinterpret_cast<DisplaySettingsDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self) return FALSE;
    // Proc is called by Windows, and an exception must not unwind through its frames, so one is
    // turned into the answer for an unhandled message.
    try {
      return self->Handle(dialog, message, wparam, lparam);
    } catch (...) {
      return FALSE;
    }
  }

 private:
  INT_PTR Handle(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_INITDIALOG:
        dialog_ = dialog;
        Init();
        return TRUE;
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        // Nothing has to be collected from the page being left, because Command has already stored
        // each change in its record.
        if (header->idFrom == IDC_MONITOR_TABS && header->code == TCN_SELCHANGE) FillPage();
        return TRUE;
      }
      case WM_COMMAND:
        Command(LOWORD(wparam), HIWORD(wparam));
        return TRUE;
    }
    return FALSE;
  }

  void Init() {
    // Copies for Cancel.
    for (const Adapter& a : host_.adapters_) saved_.push_back(a.record);
    saved_flag_ = host_.all_screens_same_;
    if (tabs_) {
      wchar_t title_template[kTextCapacity] = L"Monitor %d";
      GetDlgItemTextW(dialog_, IDC_TAB_TITLE, title_template, kTextCapacity);
      const HWND tabs = GetDlgItem(dialog_, IDC_MONITOR_TABS);
      for (std::size_t s = 0; s < host_.screens_.size(); ++s) {
        wchar_t title[kTextCapacity];
        // Titles count from 1: with the template "Monitor %d", index 0 becomes "Monitor 1". The
        // tab's own index stays equal to the screen index, which SelectedScreen relies on.
        swprintf(title, kTextCapacity, title_template, static_cast<int>(s + 1));
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = title;
        SendMessageW(tabs, TCM_INSERTITEMW, s, reinterpret_cast<LPARAM>(&item));
      }
      CheckDlgButton(dialog_, IDC_REVERSE_ORDER, host_.all_screens_same_ ? BST_CHECKED : BST_UNCHECKED);
    }
    FillPage();
  }

  // Gives an index into screens_, falling back to 0 on the single page or when the tab control
  // reports no selection. With an empty screens_ even 0 is out of range, so callers check it.
  int SelectedScreen() const {
    if (!tabs_) return 0;
    const auto index = SendDlgItemMessageW(dialog_, IDC_MONITOR_TABS, TCM_GETCURSEL, 0, 0);
    return index < 0 ? 0 : static_cast<int>(index);
  }

  // The selected screen's adapter record; null when it has none.
  AdapterRecord* SelectedAdapter() const {
    const auto s = static_cast<std::size_t>(SelectedScreen());
    if (s >= host_.screens_.size()) return nullptr;
    const int a = host_.screens_[s].adapter_index;
    // A ScreenRecord starts with adapter_index -1, so a screen that was never matched to an
    // adapter ends here.
    if (a < 0 || static_cast<std::size_t>(a) >= host_.adapters_.size()) return nullptr;
    return &host_.adapters_[a].record;
  }

  std::wstring Text(int id) const {
    wchar_t text[kTextCapacity];
    return LoadStringW(host_.instance_, id, text, kTextCapacity) > 0 ? text : L"";
  }

  void Enable(int id, bool enabled) { EnableWindow(GetDlgItem(dialog_, id), enabled); }

  void EnableModeControls(bool enabled) {
    for (int id : {IDC_MODE_GROUP, IDC_MODE_LABEL, IDC_MODE_LIST, IDC_MODE_NOTE}) Enable(id, enabled);
  }

  // Rebuilds the whole page from the record without changing it. A screen without an adapter
  // passes null on to the helpers and still gets a page. Setting the list selection from code
  // sends no CBN_SELCHANGE, so filling the page does not come back through ChooseMode.
  void FillPage() {
    const auto s = static_cast<std::size_t>(SelectedScreen());
    const AdapterRecord* adapter = SelectedAdapter();
    const std::wstring name = s < host_.screens_.size() ? host_.screens_[s].adapter_description : L"";
    SetDlgItemTextW(dialog_, IDC_ADAPTER_NAME, name.c_str());
    SetDlgItemTextW(dialog_, IDC_RENDERING, Text(RenderingTextId(adapter)).c_str());

    const DisplayPageState page = PageState(adapter);
    Enable(IDC_DISABLE_HARDWARE, page.disable_hardware_enabled);
    CheckDlgButton(dialog_, IDC_DISABLE_HARDWARE, page.disable_hardware_checked ? BST_CHECKED : BST_UNCHECKED);
    // CheckRadioButton clears every button in the id range before checking one, so the two ids
    // must stay in this order with no unrelated button between them.
    CheckRadioButton(dialog_, IDC_SHOW_SAVER, IDC_SHOW_NOTHING,
                     page.display_nothing ? IDC_SHOW_NOTHING : IDC_SHOW_SAVER);
    for (int id : {IDC_USAGE_GROUP, IDC_SHOW_SAVER, IDC_SHOW_NOTHING}) Enable(id, page.usage_enabled);
    EnableModeControls(page.mode_controls_enabled);
    FillModeList(adapter);
  }

  void FillModeList(const AdapterRecord* adapter) {
    const HWND list = GetDlgItem(dialog_, IDC_MODE_LIST);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    wchar_t automatic[kTextCapacity] = L"";
    GetDlgItemTextW(dialog_, IDC_AUTOMATIC_TEXT, automatic, kTextCapacity);
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(automatic));
    // Item 0 is the automatic choice and carries -1; the other items carry their index into the
    // mode list.
    SendMessageW(list, CB_SETITEMDATA, 0, static_cast<LPARAM>(-1));
    int selected = 0;
    if (const DeviceTypeRecord* type = adapter ? ModeListType(*adapter) : nullptr) {
      wchar_t item_template[kTextCapacity] = L"";
      GetDlgItemTextW(dialog_, IDC_MODE_TEMPLATE, item_template, kTextCapacity);
      for (std::size_t m = 0; m < type->modes.size(); ++m) {
        const std::wstring text = core::ToWide(ModeItemText(core::FromWide(item_template), type->modes[m]));
        // CB_ADDSTRING returns the position the item received, and the data is attached there. In
        // an unsorted list modes[0] sits at item 1 with data 0.
        const auto item = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(list, CB_SETITEMDATA, item, static_cast<LPARAM>(m));
      }
      selected = SelectedModeItem(type->modes, adapter->requested);
    }
    SendMessageW(list, CB_SETCURSEL, selected, 0);
  }

  void Command(int id, int code) {
    AdapterRecord* adapter = SelectedAdapter();
    switch (id) {
      case IDOK:
        EndDialog(dialog_, IDOK);
        break;
      case IDCANCEL:
        // Copies were taken in adapter order, so equal indexes belong together. This undoes the
        // changes on all tabs, not just the visible one. Escape and the close box arrive as
        // IDCANCEL too.
        for (std::size_t a = 0; a < saved_.size() && a < host_.adapters_.size(); ++a)
          host_.adapters_[a].record = saved_[a];
        host_.all_screens_same_ = saved_flag_;
        EndDialog(dialog_, IDCANCEL);
        break;
      case IDC_DISPLAY_HELP: {
        const auto s = static_cast<std::size_t>(SelectedScreen());
        const std::wstring caption = s < host_.screens_.size() ? host_.screens_[s].adapter_description : L"";
        MessageBoxW(dialog_, Text(HelpTextId(adapter)).c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
        break;
      }
      case IDC_DISABLE_HARDWARE:
        if (adapter) adapter->disable_hardware = IsDlgButtonChecked(dialog_, IDC_DISABLE_HARDWARE) == BST_CHECKED;
        // The rendering text, the enabled controls and the mode list are all derived from the
        // record, so a change of this flag calls for a full refill.
        FillPage();
        break;
      case IDC_SHOW_SAVER:
      case IDC_SHOW_NOTHING: {
        const bool nothing = IsDlgButtonChecked(dialog_, IDC_SHOW_NOTHING) == BST_CHECKED;
        if (adapter) adapter->leave_black = nothing;
        EnableModeControls(!nothing);
        break;
      }
      case IDC_MODE_LIST:
        if (code == CBN_SELCHANGE && adapter) ChooseMode(*adapter);
        break;
      case IDC_REVERSE_ORDER:
        host_.all_screens_same_ = IsDlgButtonChecked(dialog_, IDC_REVERSE_ORDER) == BST_CHECKED;
        break;
    }
  }

  void ChooseMode(AdapterRecord& adapter) {
    const HWND list = GetDlgItem(dialog_, IDC_MODE_LIST);
    const auto item = SendMessageW(list, CB_GETCURSEL, 0, 0);
    // Both the automatic item 0 and CB_ERR, which is -1, become -1 here. Item 3 carrying data 2
    // leads to modes[2].
    const auto data = item <= 0 ? -1 : SendMessageW(list, CB_GETITEMDATA, item, 0);
    const DeviceTypeRecord* type = ModeListType(adapter);
    // The type is looked up anew, so the stored index is checked against the list it has now. An
    // empty request stands for the automatic choice.
    if (data < 0 || !type || static_cast<std::size_t>(data) >= type->modes.size()) {
      adapter.requested = {};
      return;
    }
    const ModeEntry& mode = type->modes[data];
    adapter.requested = {mode.width, mode.height, mode.format};
  }

  CD3DScreensaver& host_;
  const bool tabs_;
  HWND dialog_ = nullptr;
  std::vector<AdapterRecord> saved_;
  bool saved_flag_ = false;
};

void CD3DScreensaver::ShowDisplaySettings(HWND owner) {
  const bool tabs = adapters_.size() > 1 && !one_screen_only_;
  // DialogBoxParamW returns only once the dialog has ended, so this local object outlives the
  // messages that use its address.
  DisplaySettingsDialog dialog(*this, tabs);
  DialogBoxParamW(instance_, MAKEINTRESOURCEW(tabs ? IDD_DISPLAY_TABS : IDD_DISPLAY_ONE), owner,
                  DisplaySettingsDialog::Proc, reinterpret_cast<LPARAM>(&dialog));
}

}  // namespace host
