// Keyboard navigation of dialogs: IsDialogMessage and the tab and group
// orders it walks.
#include <algorithm>
#include <cctype>

#include "user/controls/control_common.h"
#include "user/dialog/dialog_state.h"
#include "user/menu/menu_model.h"
#include "win16/message_params.h"
#include "win16/user_dialogs.h"

namespace win16::user::dialog {
namespace {

DWORD style(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

// The control's own style decides, not its dialog's: a dialog that is not
// shown yet still has a first tab stop.
bool can_take_focus(HWND hwnd) {
    const DWORD s = style(hwnd);
    return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// The dialog control that `hwnd` is or belongs to (a list box's own scroll
// bar belongs to the list box).
HWND control_of(HWND dialog, HWND hwnd) {
    while (hwnd && GetParent(hwnd) != dialog) {
        hwnd = GetParent(hwnd);
    }
    return hwnd;
}

HWND find_mnemonic(HWND dialog, HWND from, char letter) {
    const std::vector<HWND> controls = dialog_controls(dialog);
    if (controls.empty()) {
        return HWND();
    }
    std::size_t start = 0;
    auto it = std::find(controls.begin(), controls.end(), from);
    if (it != controls.end()) {
        start = static_cast<std::size_t>(it - controls.begin()) + 1;
    }
    for (std::size_t n = 0; n < controls.size(); ++n) {
        HWND c = controls[(start + n) % controls.size()];
        if (!(style(c) & WS_VISIBLE)) {
            continue;
        }
        const UINT code = dialog_code(c);
        if ((code & DLGC_STATIC) && (style(c) & SS_NOPREFIX) && !(code & DLGC_BUTTON)) {
            continue;
        }
        if (menu::mnemonic_of(controls::window_text(c)) == letter) {
            return c;
        }
    }
    return HWND();
}

// A mnemonic on a button presses it; on a label or group box it moves the
// focus to the control that follows.
bool use_mnemonic(HWND dialog, HWND focus, WPARAM ch) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    HWND target = find_mnemonic(dialog, focus, letter);
    if (!target) {
        return false;
    }
    const UINT code = dialog_code(target);
    if (code & DLGC_STATIC) {
        HWND next = GetNextDlgTabItem(dialog, target, FALSE);
        if (next) {
            set_dialog_focus(dialog, next);
        }
        return true;
    }
    if (!IsWindowEnabled(target)) {
        return true;
    }
    if (code & DLGC_BUTTON) {
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            set_dialog_focus(dialog, target);
        }
        SendMessage(target, controls::kMsgClick, 0, 0);
        return true;
    }
    set_dialog_focus(dialog, target);
    return true;
}

void press(HWND dialog, WORD id) {
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dialog, WM_COMMAND, id, command_lparam(button, BN_CLICKED));
}

// Tabbing into a group of radio buttons lands on the checked one.
HWND checked_radio_of_group(HWND dialog, HWND target) {
    if (!(dialog_code(target) & DLGC_RADIOBUTTON)) {
        return target;
    }
    HWND c = target;
    for (int guard = 0; guard < 256; ++guard) {
        if ((dialog_code(c) & DLGC_RADIOBUTTON) &&
            SendMessage(c, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            return c;
        }
        c = GetNextDlgGroupItem(dialog, c, FALSE);
        if (!c || c == target) {
            break;
        }
    }
    return target;
}

WORD enter_id(HWND dialog, HWND focus) {
    if (focus && (dialog_code(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        return controls::control_id(focus);
    }
    const LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
    return defid_present(def) ? defid_id(def) : IDOK;
}

} // namespace

} // namespace win16::user::dialog

using namespace win16::user::dialog;

extern "C" {

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hwndCtl, BOOL fPrevious) {
    const std::vector<HWND> controls = dialog_controls(hDlg);
    const int n = static_cast<int>(controls.size());
    if (n == 0) {
        return HWND();
    }
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (controls[i] == hwndCtl) {
            at = i;
        }
    }
    if (at < 0) {
        at = fPrevious ? 0 : n - 1;
    }
    for (int step = 1; step <= n; ++step) {
        const int i = ((fPrevious ? at - step : at + step) % n + n) % n;
        HWND c = controls[i];
        if ((style(c) & WS_TABSTOP) && can_take_focus(c)) {
            return c;
        }
    }
    return hwndCtl;
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hwndCtl, BOOL fPrevious) {
    const std::vector<HWND> controls = dialog_controls(hDlg);
    const int n = static_cast<int>(controls.size());
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (controls[i] == hwndCtl) {
            at = i;
        }
    }
    if (at < 0) {
        return n > 0 ? controls[0] : HWND();
    }
    // The group: from the nearest control at or before `at` with WS_GROUP
    // up to the control before the next WS_GROUP.
    int first = at;
    while (first > 0 && !(style(controls[first]) & WS_GROUP)) {
        --first;
    }
    int last = at;
    while (last + 1 < n && !(style(controls[last + 1]) & WS_GROUP)) {
        ++last;
    }
    const int size = last - first + 1;
    for (int step = 1; step <= size; ++step) {
        const int offset = ((at - first) + (fPrevious ? -step : step)) % size;
        HWND c = controls[first + (offset + size) % size];
        if (can_take_focus(c)) {
            return c;
        }
    }
    return hwndCtl;
}

BOOL WINAPI IsDialogMessage(HWND hDlg, MSG* lpMsg) {
    if (lpMsg == nullptr || !hDlg || !IsWindow(hDlg)) {
        return FALSE;
    }
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) {
        return FALSE;
    }
    HWND focus = GetFocus();
    if (focus && !IsChild(hDlg, focus)) {
        focus = HWND();
    }
    HWND control = focus ? control_of(hDlg, focus) : HWND();
    const UINT code = focus ? dialog_code(focus, lpMsg) : 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;

    switch (lpMsg->message) {
    case WM_KEYDOWN:
        switch (lpMsg->wParam) {
        case VK_TAB:
            if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) {
                break;
            }
            if (HWND next = GetNextDlgTabItem(hDlg, control, shift)) {
                set_dialog_focus(hDlg, checked_radio_of_group(hDlg, next));
            }
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) {
                break;
            }
            const bool back = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
            HWND next = control ? GetNextDlgGroupItem(hDlg, control, back) : HWND();
            if (next && next != control) {
                set_dialog_focus(hDlg, next);
                if (dialog_code(next) & DLGC_RADIOBUTTON) {
                    SendMessage(next, win16::user::controls::kMsgClick, 0, 0);
                }
            }
            return TRUE;
        }
        case VK_RETURN:
            if (code & DLGC_WANTALLKEYS) {
                break;
            }
            press(hDlg, enter_id(hDlg, control));
            return TRUE;
        case VK_ESCAPE:
            if (code & DLGC_WANTALLKEYS) {
                break;
            }
            press(hDlg, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_CHAR:
        // Enter and Escape were acted on at key-down; their characters
        // would only beep in the control.
        if ((lpMsg->wParam == '\r' || lpMsg->wParam == 0x1B || lpMsg->wParam == '\t') &&
            !(code & DLGC_WANTALLKEYS)) {
            return TRUE;
        }
        if (!(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) && lpMsg->wParam > ' ' &&
            use_mnemonic(hDlg, control, lpMsg->wParam)) {
            return TRUE;
        }
        break;
    case WM_SYSCHAR:
        if (use_mnemonic(hDlg, control, lpMsg->wParam)) {
            return TRUE;
        }
        break;
    default:
        break;
    }
    TranslateMessage(lpMsg);
    DispatchMessage(lpMsg);
    return TRUE;
}

} // extern "C"
