// Dialog boxes, the standard controls, message boxes and WinHelp.
//
// Dialog templates are C++ tables in a module's resource section, declared
// with WIN16_DIALOG and found by DialogBox/CreateDialog through
// FindResource(RT_DIALOG):
//
//     constexpr DialogItemTemplate kWelcomeItems[] = {
//         dlg_ltext("Left click on a day...", -1, 10, 32, 280, 24),
//         dlg_icon("#11", -1, 144, 100),
//         dlg_defpushbutton("&New International", 101, 20, 150, 72, 14),
//     };
//     constexpr DialogTemplate kWelcome = dialog_template(
//         WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 300, 200, "Welcome",
//         "MS Sans Serif", 8, kWelcomeItems);
//     WIN16_DIALOG(301, kWelcome);
//
// Positions and sizes are dialog units: a horizontal unit is a quarter of
// the dialog font's average character width, a vertical unit an eighth of
// its height (GetDialogBaseUnits without a font; MapDialogRect converts).
// The dialog manager adds WS_CHILD | WS_VISIBLE to every control.
#pragma once

#include <cstddef>

#include "win16/resource.h"
#include "win16/types.h"
#include "win16/user.h"

// ---- dialog styles and messages -------------------------------------------
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#ifndef DS_MODALFRAME
#define DS_MODALFRAME 0x80L
#endif
#define DS_NOIDLEMSG 0x100L

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// Window-word offsets of a dialog (its extra bytes, DLGWINDOWEXTRA).
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8
#define DLGWINDOWEXTRA 30

// Control kinds of WM_CTLCOLOR (high word of lParam).
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// Standard command ids (also MessageBox results).
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// ---- BUTTON ----------------------------------------------------------------
#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_3STATE 0x05L
#define BS_AUTO3STATE 0x06L
#define BS_GROUPBOX 0x07L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_LEFTTEXT 0x20L

#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)

#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2
#define BST_PUSHED 4
#define BST_FOCUS 8

#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5

// ---- STATIC ----------------------------------------------------------------
#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_BLACKRECT 0x04L
#define SS_GRAYRECT 0x05L
#define SS_WHITERECT 0x06L
#define SS_BLACKFRAME 0x07L
#define SS_GRAYFRAME 0x08L
#define SS_WHITEFRAME 0x09L
#define SS_SIMPLE 0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
#define SS_NOPREFIX 0x80L

#define STM_SETICON (WM_USER + 0)
#define STM_GETICON (WM_USER + 1)

// ---- LISTBOX ---------------------------------------------------------------
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

#define LB_ADDSTRING (WM_USER + 1)
#define LB_INSERTSTRING (WM_USER + 2)
#define LB_DELETESTRING (WM_USER + 3)
#define LB_RESETCONTENT (WM_USER + 5)
#define LB_SETSEL (WM_USER + 6)
#define LB_SETCURSEL (WM_USER + 7)
#define LB_GETSEL (WM_USER + 8)
#define LB_GETCURSEL (WM_USER + 9)
#define LB_GETTEXT (WM_USER + 10)
#define LB_GETTEXTLEN (WM_USER + 11)
#define LB_GETCOUNT (WM_USER + 12)
#define LB_SELECTSTRING (WM_USER + 13)
#define LB_GETTOPINDEX (WM_USER + 15)
#define LB_FINDSTRING (WM_USER + 16)
#define LB_SETTOPINDEX (WM_USER + 24)
#define LB_GETITEMRECT (WM_USER + 25)
#define LB_GETITEMDATA (WM_USER + 26)
#define LB_SETITEMDATA (WM_USER + 27)
#define LB_GETITEMHEIGHT (WM_USER + 34)
#define LB_FINDSTRINGEXACT (WM_USER + 35)

#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// ---- EDIT ------------------------------------------------------------------
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L

// EM_SETSEL: lParam MAKELONG(start, end); end -1 (0xFFFF) means the end of
// the text, start -1 removes the selection. EM_GETSEL answers the same.
#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_GETMODIFY (WM_USER + 8)
#define EM_SETMODIFY (WM_USER + 9)
#define EM_REPLACESEL (WM_USER + 18)
#define EM_LIMITTEXT (WM_USER + 21)

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601

// ---- SCROLLBAR ---------------------------------------------------------------
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2

#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

// ---- message boxes -----------------------------------------------------------
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_TYPEMASK 0x000F
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x00F0
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_DEFMASK 0x0F00
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_MODEMASK 0x3000
#define MB_NOFOCUS 0x8000

// ---- help ------------------------------------------------------------------
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_SETINDEX 0x0005
#define HELP_SETCONTENTS 0x0005
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FORCEFILE 0x0009
#define HELP_KEY 0x0101
#define HELP_COMMAND 0x0102
#define HELP_PARTIALKEY 0x0105

// ---- dialog templates --------------------------------------------------------
// One control of a template. `text` of an SS_ICON control names the icon
// resource ("#11" for id 11). `id` -1 is the usual id of labels.
struct DialogItemTemplate {
    const char* class_name = nullptr; // "BUTTON", "STATIC", "LISTBOX", "EDIT", "SCROLLBAR", ...
    int id = -1;
    DWORD style = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    const char* text = nullptr;
    DWORD ex_style = 0;
};

struct DialogTemplate {
    DWORD style = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    const char* caption = nullptr;
    const char* font_name = nullptr; // null: the system font
    UINT point_size = 0;
    const DialogItemTemplate* items = nullptr;
    UINT item_count = 0;
    const char* class_name = nullptr; // null: the dialog class
};

template <std::size_t N>
constexpr DialogTemplate dialog_template(DWORD style, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                         const char* caption, const char* font_name,
                                         UINT point_size, const DialogItemTemplate (&items)[N]) {
    return DialogTemplate{static_cast<DWORD>(style | (font_name != nullptr ? DS_SETFONT : 0)),
                          x,
                          y,
                          cx,
                          cy,
                          caption,
                          font_name,
                          point_size,
                          items,
                          static_cast<UINT>(N),
                          nullptr};
}

// Controls with the styles resource scripts give them by default; `extra`
// is or-ed in.
constexpr DialogItemTemplate dlg_control(const char* class_name, const char* text, int id,
                                         DWORD style, int16_t x, int16_t y, int16_t cx,
                                         int16_t cy) {
    return DialogItemTemplate{class_name, id, style, x, y, cx, cy, text, 0};
}
constexpr DialogItemTemplate dlg_ltext(const char* text, int id, int16_t x, int16_t y, int16_t cx,
                                       int16_t cy, DWORD extra = 0) {
    return dlg_control("STATIC", text, id, SS_LEFT | WS_GROUP | extra, x, y, cx, cy);
}
constexpr DialogItemTemplate dlg_ctext(const char* text, int id, int16_t x, int16_t y, int16_t cx,
                                       int16_t cy, DWORD extra = 0) {
    return dlg_control("STATIC", text, id, SS_CENTER | WS_GROUP | extra, x, y, cx, cy);
}
constexpr DialogItemTemplate dlg_rtext(const char* text, int id, int16_t x, int16_t y, int16_t cx,
                                       int16_t cy, DWORD extra = 0) {
    return dlg_control("STATIC", text, id, SS_RIGHT | WS_GROUP | extra, x, y, cx, cy);
}
constexpr DialogItemTemplate dlg_icon(const char* icon, int id, int16_t x, int16_t y) {
    return dlg_control("STATIC", icon, id, SS_ICON, x, y, 0, 0);
}
constexpr DialogItemTemplate dlg_pushbutton(const char* text, int id, int16_t x, int16_t y,
                                            int16_t cx, int16_t cy, DWORD extra = 0) {
    return dlg_control("BUTTON", text, id, BS_PUSHBUTTON | WS_TABSTOP | extra, x, y, cx, cy);
}
constexpr DialogItemTemplate dlg_defpushbutton(const char* text, int id, int16_t x, int16_t y,
                                               int16_t cx, int16_t cy, DWORD extra = 0) {
    return dlg_control("BUTTON", text, id, BS_DEFPUSHBUTTON | WS_TABSTOP | extra, x, y, cx, cy);
}
constexpr DialogItemTemplate dlg_radiobutton(const char* text, int id, int16_t x, int16_t y,
                                             int16_t cx, int16_t cy, DWORD extra = 0) {
    return dlg_control("BUTTON", text, id, BS_RADIOBUTTON | WS_TABSTOP | extra, x, y, cx, cy);
}
constexpr DialogItemTemplate dlg_checkbox(const char* text, int id, int16_t x, int16_t y,
                                          int16_t cx, int16_t cy, DWORD extra = 0) {
    return dlg_control("BUTTON", text, id, BS_CHECKBOX | WS_TABSTOP | extra, x, y, cx, cy);
}
constexpr DialogItemTemplate dlg_groupbox(const char* text, int id, int16_t x, int16_t y,
                                          int16_t cx, int16_t cy, DWORD extra = 0) {
    return dlg_control("BUTTON", text, id, BS_GROUPBOX | extra, x, y, cx, cy);
}
constexpr DialogItemTemplate dlg_listbox(int id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                         DWORD extra = 0) {
    return dlg_control("LISTBOX", "", id, LBS_NOTIFY | WS_BORDER | extra, x, y, cx, cy);
}
constexpr DialogItemTemplate dlg_edittext(int id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                          DWORD extra = 0) {
    return dlg_control("EDIT", "", id, ES_LEFT | WS_BORDER | WS_TABSTOP | extra, x, y, cx, cy);
}

// Declares a dialog template as resource `id_` (or `name_`) of the module
// being compiled; RT_DIALOG is 5.
#define WIN16_DIALOG(id_, table_)                                                                  \
    static const Win16ResourceEntry WIN16_RESOURCE_CAT(win16_resource_entry_, __COUNTER__)         \
        WIN16_RESOURCE_SECTION = {5,                                                               \
                                  static_cast<uint16_t>(id_),                                      \
                                  static_cast<uint32_t>(sizeof(table_)),                           \
                                  nullptr,                                                         \
                                  nullptr,                                                         \
                                  &(table_)}
#define WIN16_DIALOG_NAMED(name_, table_)                                                          \
    static const Win16ResourceEntry WIN16_RESOURCE_CAT(win16_resource_entry_, __COUNTER__)         \
        WIN16_RESOURCE_SECTION = {5,       0,       static_cast<uint32_t>(sizeof(table_)),         \
                                  nullptr, (name_), &(table_)}

extern "C" {

// ---- dialogs -----------------------------------------------------------------
int WINAPI DialogBox(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hwndOwner, DLGPROC dlgproc);
int WINAPI DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hwndOwner, DLGPROC dlgproc,
                          LPARAM lParamInit);
int WINAPI DialogBoxIndirectParam(HINSTANCE hInstance, const DialogTemplate* lpTemplate,
                                  HWND hwndOwner, DLGPROC dlgproc, LPARAM lParamInit);
HWND WINAPI CreateDialog(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hwndOwner, DLGPROC dlgproc);
HWND WINAPI CreateDialogParam(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hwndOwner,
                              DLGPROC dlgproc, LPARAM lParamInit);
HWND WINAPI CreateDialogIndirectParam(HINSTANCE hInstance, const DialogTemplate* lpTemplate,
                                      HWND hwndOwner, DLGPROC dlgproc, LPARAM lParamInit);
void WINAPI EndDialog(HWND hDlg, int nResult);
BOOL WINAPI IsDialogMessage(HWND hDlg, MSG* lpMsg);

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
int WINAPI GetDlgCtrlID(HWND hwnd);
void WINAPI SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpsz);
int WINAPI GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpsz, int cbMax);
void WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL fSigned);
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpfTranslated, BOOL fSigned);
LRESULT WINAPI SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT uMsg, WPARAM wParam,
                                  LPARAM lParam);
void WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
void WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hwndCtl, BOOL fPrevious);
HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hwndCtl, BOOL fPrevious);
void WINAPI MapDialogRect(HWND hDlg, RECT* lprc);
DWORD WINAPI GetDialogBaseUnits();

// ---- scroll bar controls -------------------------------------------------------
// For SB_CTL on a SCROLLBAR control. Other bars are the window manager's.
int WINAPI SetScrollPos(HWND hwnd, int fnBar, int nPos, BOOL fRedraw);
void WINAPI SetScrollRange(HWND hwnd, int fnBar, int nMin, int nMax, BOOL fRedraw);

// ---- message boxes and help --------------------------------------------------
int WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle);

// dwData carries a string's address for HELP_KEY and HELP_PARTIALKEY, so it
// is pointer-sized here.
BOOL WINAPI WinHelp(HWND hwnd, LPCSTR lpszHelpFile, UINT fuCommand, uintptr_t dwData);

} // extern "C"
