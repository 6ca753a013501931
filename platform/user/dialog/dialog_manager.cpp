// Dialog windows: creation from templates, the default dialog procedure and
// focus bookkeeping.
#include <algorithm>
#include <map>
#include <string_view>

#include "gdi/scoped.h"
#include "kernel/process_wide.h"
#include "user/controls/control_common.h"
#include "user/dialog/dialog_state.h"
#include "win16/message_params.h"
#include "win16/user_dialogs.h"

namespace win16::user::dialog {
namespace {

std::map<uint16_t, DialogState>& dialogs() {
    struct Dialogs;
    return kernel::process_wide<std::map<uint16_t, DialogState>, Dialogs>();
}

bool g_class_registered = false;

bool is_push_button(HWND control) {
    return (dialog_code(control) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void set_button_default(HWND button, bool is_default) {
    const UINT code = dialog_code(button);
    if (is_default && (code & DLGC_UNDEFPUSHBUTTON)) {
        SendMessage(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, flag_lparam(true));
    } else if (!is_default && (code & DLGC_DEFPUSHBUTTON)) {
        SendMessage(button, BM_SETSTYLE, BS_PUSHBUTTON, flag_lparam(true));
    }
}

// While a push button has the focus it is the one Enter presses and it is
// drawn as the default; otherwise the dialog's default button is.
void update_default_look(HWND dialog, HWND focus) {
    DialogState* st = find_dialog(dialog);
    const WORD default_id = st != nullptr ? st->default_id : 0;
    const bool focus_is_push = focus && is_push_button(focus);
    for (HWND control : dialog_controls(dialog)) {
        if (!is_push_button(control)) {
            continue;
        }
        const bool is_default =
            focus_is_push ? control == focus
                          : (default_id != 0 && controls::control_id(control) == default_id);
        set_button_default(control, is_default);
    }
}

HBRUSH dialog_background(HWND hwnd, HDC dc) {
    const DialogState* st = find_dialog(hwnd);
    const WORD kind = st != nullptr && st->message_box ? CTLCOLOR_MSGBOX : CTLCOLOR_DLG;
    const HBRUSH brush = ctlcolor_brush(
        SendMessage(hwnd, WM_CTLCOLOR, ctlcolor_wparam(dc), ctlcolor_lparam(hwnd, kind)));
    return brush ? brush : controls::sys_brush(COLOR_BTNFACE);
}

LRESULT default_handling(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogState* st = find_dialog(hwnd);
    switch (message) {
    case WM_ERASEBKGND: {
        HDC dc = HDC(static_cast<uint16_t>(wParam));
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, dialog_background(hwnd, dc));
        return 1;
    }
    case WM_CTLCOLOR: {
        const CtlColor color = crack_ctlcolor(wParam, lParam);
        return ctlcolor_result(controls::default_ctl_color(color.dc, color.kind));
    }
    case WM_CLOSE: {
        // Closing a dialog is its Cancel command; a greyed Cancel button
        // keeps it open.
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
        } else {
            PostMessage(hwnd, WM_COMMAND, IDCANCEL, command_lparam(cancel, BN_CLICKED));
        }
        return 0;
    }
    case WM_SETFOCUS:
        if (st != nullptr) {
            HWND target = st->saved_focus;
            if (!target || !IsWindow(target) || !IsChild(hwnd, target) ||
                !IsWindowEnabled(target) || !IsWindowVisible(target)) {
                target = GetNextDlgTabItem(hwnd, HWND(), FALSE);
            }
            if (target) {
                set_dialog_focus(hwnd, target);
            }
        }
        return 0;
    case WM_ACTIVATE:
        if (st != nullptr) {
            if (crack_activate(wParam, lParam).state == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(hwnd, focus)) {
                    st->saved_focus = focus;
                }
            } else {
                default_handling(hwnd, WM_SETFOCUS, 0, 0);
            }
        }
        return 0;
    case DM_GETDEFID:
        if (st != nullptr && st->default_id != 0) {
            return defid_result(st->default_id);
        }
        return 0;
    case DM_SETDEFID:
        if (st != nullptr) {
            st->default_id = wParam;
            update_default_look(hwnd, GetFocus());
        }
        return 1;
    case WM_NEXTDLGCTL: {
        HWND target;
        if (crack_flag(lParam)) {
            target = HWND(static_cast<uint16_t>(wParam));
        } else {
            target = GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
        }
        if (target) {
            set_dialog_focus(hwnd, target);
        }
        return 0;
    }
    case WM_GETFONT:
        return st != nullptr ? static_cast<uint16_t>(st->font) : 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Messages whose dialog-procedure result is the answer itself rather than
// a "handled" flag with the answer in DWL_MSGRESULT.
bool answers_directly(UINT message) {
    switch (message) {
    case WM_CTLCOLOR:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

} // namespace

DialogState* find_dialog(HWND hwnd) {
    auto it = dialogs().find(static_cast<uint16_t>(hwnd));
    return it == dialogs().end() ? nullptr : &it->second;
}

DialogState& add_dialog(HWND hwnd) {
    return dialogs()[static_cast<uint16_t>(hwnd)];
}

void remove_dialog(HWND hwnd) {
    auto it = dialogs().find(static_cast<uint16_t>(hwnd));
    if (it == dialogs().end()) {
        return;
    }
    if (it->second.owns_font && it->second.font) {
        DeleteObject(it->second.font);
    }
    dialogs().erase(it);
}

std::vector<HWND> dialog_controls(HWND dialog) {
    std::vector<HWND> result;
    if (DialogState* st = find_dialog(dialog)) {
        for (HWND c : st->order) {
            if (IsWindow(c) && GetParent(c) == dialog) {
                result.push_back(c);
            }
        }
    }
    std::vector<HWND> others;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (std::find(result.begin(), result.end(), c) == result.end()) {
            others.push_back(c);
        }
    }
    result.insert(result.end(), others.begin(), others.end());
    return result;
}

UINT dialog_code(HWND control, MSG* msg) {
    return static_cast<UINT>(SendMessage(control, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(msg)));
}

void set_dialog_focus(HWND dialog, HWND control) {
    if (!control) {
        return;
    }
    if (DialogState* st = find_dialog(dialog)) {
        st->saved_focus = control;
    }
    SetFocus(control);
    if (dialog_code(control) & DLGC_HASSETSEL) {
        SendMessage(control, EM_SETSEL, 0, selection_lparam(0, SELECTION_END));
    }
    update_default_look(dialog, control);
}

HWND top_level_of(HWND hwnd) {
    while (hwnd && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) {
        hwnd = GetParent(hwnd);
    }
    return hwnd;
}

void register_dialog_class() {
    if (g_class_registered) {
        return;
    }
    g_class_registered = true;
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = dialog_window_proc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    RegisterClass(&wc);
}

LRESULT CALLBACK dialog_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogState* st = find_dialog(hwnd);
    if (st != nullptr && st->proc != nullptr) {
        DLGPROC proc = st->proc;
        SetWindowLong(hwnd, DWL_MSGRESULT, 0);
        const BOOL handled = proc(hwnd, message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            remove_dialog(hwnd);
            return DefWindowProc(hwnd, message, wParam, lParam);
        }
        if (handled) {
            if (answers_directly(message)) {
                return message == WM_CTLCOLOR ? static_cast<uint16_t>(handled) : handled;
            }
            return GetWindowLong(hwnd, DWL_MSGRESULT);
        }
    }
    if (message == WM_NCDESTROY) {
        remove_dialog(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    return default_handling(hwnd, message, wParam, lParam);
}

HWND create_dialog(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                   LPARAM init) {
    register_dialog_class();
    controls::register_control_classes();
    if (tmpl.item_count > 0 && tmpl.items == nullptr) {
        return HWND();
    }

    // The dialog's own font until its state takes it over.
    gdi::GdiObject<HFONT> owned_font;
    if ((tmpl.style & DS_SETFONT) && tmpl.font_name != nullptr) {
        const int dpi = [] {
            const gdi::WindowDc screen(GetDC(HWND()));
            return GetDeviceCaps(screen.get(), LOGPIXELSY);
        }();
        // Dialog text of this era is bold.
        owned_font.reset(CreateFont(-mul_div(static_cast<int>(tmpl.point_size), dpi, 72), 0, 0, 0,
                                    FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                                    tmpl.font_name));
    }
    const HFONT font = owned_font.get();
    const BaseUnits base = base_units_of_font(font);

    const DWORD style = tmpl.style;
    POINT origin{static_cast<int16_t>(du_to_x(tmpl.x, base)),
                 static_cast<int16_t>(du_to_y(tmpl.y, base))};
    HWND parent = owner;
    if (!(style & WS_CHILD)) {
        parent = top_level_of(owner);
        if (owner && !(style & DS_ABSALIGN)) {
            ClientToScreen(owner, &origin);
        }
    }
    const int cx = du_to_x(tmpl.cx, base);
    const int cy = du_to_y(tmpl.cy, base);
    DWORD ex_style = 0;
    if (style & DS_MODALFRAME) {
        ex_style |= WS_EX_DLGMODALFRAME;
    }
    HWND hwnd =
        CreateWindowEx(ex_style, tmpl.class_name != nullptr ? tmpl.class_name : kDialogClass,
                       tmpl.caption != nullptr ? tmpl.caption : "", style & ~WS_VISIBLE, origin.x,
                       origin.y, cx, cy, parent, HMENU(), instance, nullptr);
    if (!hwnd) {
        return HWND();
    }
    // The template gives the client size; the frame comes on top of it.
    RECT window;
    RECT client;
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    const int frame_x = (window.right - window.left) - (client.right - client.left);
    const int frame_y = (window.bottom - window.top) - (client.bottom - client.top);
    POINT at{window.left, window.top};
    if (style & WS_CHILD) {
        ScreenToClient(GetParent(hwnd), &at);
    }
    MoveWindow(hwnd, at.x, at.y, cx + frame_x, cy + frame_y, FALSE);

    DialogState& st = add_dialog(hwnd);
    st.proc = proc;
    st.font = font;
    st.owns_font = static_cast<bool>(owned_font.release());
    st.base = base;
    if (font) {
        SendMessage(hwnd, WM_SETFONT, static_cast<uint16_t>(font), 0);
    }

    for (UINT i = 0; i < tmpl.item_count; ++i) {
        const DialogItemTemplate& item = tmpl.items[i];
        if (item.class_name == nullptr) {
            DestroyWindow(hwnd);
            return HWND();
        }
        const int x = du_to_x(item.x, base);
        const int y = du_to_y(item.y, base);
        const int w = du_to_x(item.cx, base);
        const int h = du_to_y(item.cy, base);
        HWND control =
            CreateWindowEx(item.ex_style, item.class_name, item.text != nullptr ? item.text : "",
                           item.style | WS_CHILD | WS_VISIBLE, x, y, w, h, hwnd,
                           HMENU(static_cast<uint16_t>(item.id)), instance, nullptr);
        if (!control) {
            DestroyWindow(hwnd);
            return HWND();
        }
        DialogState* live = find_dialog(hwnd);
        if (live == nullptr) {
            return HWND();
        }
        live->order.push_back(control);
        if (font) {
            SendMessage(control, WM_SETFONT, static_cast<uint16_t>(font), 0);
        }
        if (live->default_id == 0 && (dialog_code(control) & DLGC_DEFPUSHBUTTON)) {
            live->default_id = static_cast<WORD>(item.id);
        }
    }

    // A group box frames the controls inside it; it goes below them so
    // that it neither hides them nor takes their clicks.
    if (DialogState* live = find_dialog(hwnd)) {
        for (HWND control : live->order) {
            char cls[16] = {};
            GetClassName(control, cls, sizeof cls);
            if (std::string_view(cls) == "BUTTON" &&
                (GetWindowLong(control, GWL_STYLE) & 0x0F) == BS_GROUPBOX) {
                SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
            }
        }
    }

    HWND first = GetNextDlgTabItem(hwnd, HWND(), FALSE);
    const LRESULT focus_default =
        SendMessage(hwnd, WM_INITDIALOG, static_cast<uint16_t>(first), init);
    if (!IsWindow(hwnd)) {
        return HWND();
    }
    DialogState* live = find_dialog(hwnd);
    if (focus_default && first) {
        set_dialog_focus(hwnd, first);
    } else if (live != nullptr) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) {
            live->saved_focus = focus;
        }
    }
    if ((style & WS_VISIBLE) && live != nullptr && !live->ended) {
        ShowWindow(hwnd, SW_SHOWNORMAL);
    }
    return hwnd;
}

} // namespace win16::user::dialog
