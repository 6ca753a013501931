// The Win16 dialog calls: creating dialogs, the modal loop and the Dlg*
// helpers.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "user/controls/control_common.h"
#include "user/dialog/dialog_state.h"
#include "user/menu/table_resources.h"
#include "win16/kernel.h"
#include "win16/message_params.h"
#include "win16/user_dialogs.h"

namespace win16::user::dialog {
namespace {

std::optional<DialogTemplate> load_template(HINSTANCE instance, LPCSTR name) {
    return load_table_resource<DialogTemplate>(instance, name, 5);
}

BOOL CALLBACK collect_enabled(HWND hwnd, LPARAM lParam) {
    auto* list = reinterpret_cast<std::vector<HWND>*>(lParam);
    if (IsWindowEnabled(hwnd)) {
        list->push_back(hwnd);
    }
    return TRUE;
}

// Disables what a modal window keeps from input; answers what it disabled,
// so that exactly those come back.
std::vector<HWND> disable_for(HWND dialog, HWND owner, UINT modality) {
    std::vector<HWND> candidates;
    if (modality == MB_SYSTEMMODAL) {
        EnumWindows(collect_enabled, reinterpret_cast<LPARAM>(&candidates));
    } else if (modality == MB_TASKMODAL) {
        EnumTaskWindows(GetCurrentTask(), collect_enabled, reinterpret_cast<LPARAM>(&candidates));
    } else if (owner && IsWindowEnabled(owner)) {
        candidates.push_back(owner);
    }
    std::vector<HWND> disabled;
    for (HWND hwnd : candidates) {
        if (hwnd != dialog && !IsChild(hwnd, dialog) && IsWindowEnabled(hwnd)) {
            EnableWindow(hwnd, FALSE);
            disabled.push_back(hwnd);
        }
    }
    return disabled;
}

} // namespace

int run_modal(HWND dialog, HWND owner, UINT modality) {
    DialogState* st = find_dialog(dialog);
    if (st == nullptr) {
        return -1;
    }
    std::vector<HWND> disabled;
    if (!st->ended) {
        disabled = disable_for(dialog, owner, modality);
        ShowWindow(dialog, SW_SHOWNORMAL);
        SetActiveWindow(dialog);
    }
    bool quit = false;
    int quit_code = 0;
    for (;;) {
        st = find_dialog(dialog);
        if (st == nullptr || st->ended) {
            break;
        }
        MSG msg{};
        if (!GetMessage(&msg, HWND(), 0, 0)) {
            quit = true;
            quit_code = msg.wParam;
            break;
        }
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    st = find_dialog(dialog);
    const int result = st != nullptr ? st->result : -1;
    // The owner comes back before the dialog goes, so that the activation
    // returns to it.
    for (HWND hwnd : disabled) {
        if (IsWindow(hwnd)) {
            EnableWindow(hwnd, TRUE);
        }
    }
    if (IsWindow(dialog)) {
        DestroyWindow(dialog);
    }
    if (owner && IsWindow(owner) && IsWindowVisible(owner)) {
        SetActiveWindow(top_level_of(owner));
    }
    if (quit) {
        // The quit message belongs to the program's own loop.
        PostQuitMessage(quit_code);
    }
    return result;
}

} // namespace win16::user::dialog

using namespace win16::user::dialog;
namespace controls = win16::user::controls;

extern "C" {

HWND WINAPI CreateDialogIndirectParam(HINSTANCE hInstance, const DialogTemplate* lpTemplate,
                                      HWND hwndOwner, DLGPROC dlgproc, LPARAM lParamInit) {
    if (lpTemplate == nullptr) {
        return HWND();
    }
    return create_dialog(hInstance, *lpTemplate, hwndOwner, dlgproc, lParamInit);
}

HWND WINAPI CreateDialogParam(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hwndOwner,
                              DLGPROC dlgproc, LPARAM lParamInit) {
    auto tmpl = load_template(hInstance, lpTemplate);
    return tmpl ? create_dialog(hInstance, *tmpl, hwndOwner, dlgproc, lParamInit) : HWND();
}

HWND WINAPI CreateDialog(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hwndOwner, DLGPROC dlgproc) {
    return CreateDialogParam(hInstance, lpTemplate, hwndOwner, dlgproc, 0);
}

int WINAPI DialogBoxIndirectParam(HINSTANCE hInstance, const DialogTemplate* lpTemplate,
                                  HWND hwndOwner, DLGPROC dlgproc, LPARAM lParamInit) {
    if (lpTemplate == nullptr) {
        return -1;
    }
    HWND owner = top_level_of(hwndOwner);
    HWND dialog = create_dialog(hInstance, *lpTemplate, hwndOwner, dlgproc, lParamInit);
    if (!dialog) {
        return -1;
    }
    const UINT modality = (lpTemplate->style & DS_SYSMODAL) ? MB_SYSTEMMODAL : MB_APPLMODAL;
    return run_modal(dialog, owner, modality);
}

int WINAPI DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hwndOwner, DLGPROC dlgproc,
                          LPARAM lParamInit) {
    auto tmpl = load_template(hInstance, lpTemplate);
    if (!tmpl) {
        return -1;
    }
    return DialogBoxIndirectParam(hInstance, &*tmpl, hwndOwner, dlgproc, lParamInit);
}

int WINAPI DialogBox(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hwndOwner, DLGPROC dlgproc) {
    return DialogBoxParam(hInstance, lpTemplate, hwndOwner, dlgproc, 0);
}

void WINAPI EndDialog(HWND hDlg, int nResult) {
    DialogState* st = find_dialog(hDlg);
    if (st == nullptr) {
        return;
    }
    st->ended = true;
    st->result = nResult;
    ShowWindow(hDlg, SW_HIDE);
    // Wakes the modal loop if it is waiting for a message.
    PostMessage(hDlg, WM_NULL, 0, 0);
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    const auto id = static_cast<WORD>(nIDDlgItem);
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetWindowWord(c, GWW_ID) == id) {
            return c;
        }
    }
    return HWND();
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
    return IsWindow(hwnd) ? GetWindowWord(hwnd, GWW_ID) : 0;
}

void WINAPI SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpsz) {
    if (HWND c = GetDlgItem(hDlg, nIDDlgItem)) {
        SetWindowText(c, lpsz != nullptr ? lpsz : "");
    }
}

int WINAPI GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpsz, int cbMax) {
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    if (!c) {
        if (lpsz != nullptr && cbMax > 0) {
            lpsz[0] = '\0';
        }
        return 0;
    }
    return GetWindowText(c, lpsz, cbMax);
}

void WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL fSigned) {
    char text[8];
    if (fSigned) {
        std::snprintf(text, sizeof text, "%d", static_cast<int16_t>(uValue));
    } else {
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(uValue));
    }
    SetDlgItemText(hDlg, nIDDlgItem, text);
}

UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpfTranslated, BOOL fSigned) {
    if (lpfTranslated != nullptr) {
        *lpfTranslated = FALSE;
    }
    char text[64];
    if (GetDlgItemText(hDlg, nIDDlgItem, text, sizeof text) <= 0) {
        return 0;
    }
    const char* p = text;
    while (*p == ' ') {
        ++p;
    }
    bool negative = false;
    if (fSigned && *p == '-') {
        negative = true;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        return 0;
    }
    long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        if (value > 65535) {
            return 0;
        }
        ++p;
    }
    while (*p == ' ') {
        ++p;
    }
    if (*p != '\0') {
        return 0;
    }
    if (negative) {
        value = -value;
    }
    if (fSigned ? (value < -32768 || value > 32767) : value > 65535) {
        return 0;
    }
    if (lpfTranslated != nullptr) {
        *lpfTranslated = TRUE;
    }
    return static_cast<UINT>(value);
}

LRESULT WINAPI SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT uMsg, WPARAM wParam,
                                  LPARAM lParam) {
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c ? SendMessage(c, uMsg, wParam, lParam) : 0;
}

void WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    SendDlgItemMessage(hDlg, nIDButton, BM_SETCHECK, uCheck, 0);
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND c = GetDlgItem(hDlg, nIDButton);
    return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

void WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id) {
        CheckDlgButton(hDlg, id, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED);
    }
}

void WINAPI MapDialogRect(HWND hDlg, RECT* lprc) {
    if (lprc == nullptr) {
        return;
    }
    DialogState* st = find_dialog(hDlg);
    const BaseUnits base = st != nullptr ? st->base : base_units_of_font(HFONT());
    *lprc = map_rect(*lprc, base);
}

DWORD WINAPI GetDialogBaseUnits() {
    const BaseUnits base = base_units_of_font(HFONT());
    return win16::extent_dword(base.cx, base.cy);
}

} // extern "C"
