// MessageBox: a dialog laid out from its text, centred on the screen, with
// the platform's own icons.
#include <algorithm>
#include <string>
#include <vector>

#include "gdi/scoped.h"
#include "kernel/process_wide.h"
#include "user/controls/control_common.h"
#include "user/dialog/dialog_state.h"
#include "user/dialog/message_box_icons.h"
#include "user/system.h"
#include "win16/message_params.h"
#include "win16/user_dialogs.h"

namespace win16::user::dialog {
namespace {

struct BoxButton {
    WORD id;
    const char* text;
};

std::vector<BoxButton> buttons_for(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default:
        return {{IDOK, "OK"}};
    }
}

struct BoxLayout {
    std::string text;
    UINT type = 0;
    std::vector<BoxButton> buttons;
    IconKind icon = IconKind::none;
};

std::map<uint16_t, IconKind>& box_icons() {
    struct BoxIcons;
    return kernel::process_wide<std::map<uint16_t, IconKind>, BoxIcons>();
}

IconKind icon_for(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return IconKind::stop;
    case MB_ICONQUESTION:
        return IconKind::question;
    case MB_ICONEXCLAMATION:
        return IconKind::exclamation;
    case MB_ICONASTERISK:
        return IconKind::information;
    default:
        return IconKind::none;
    }
}

void layout(HWND box, const BoxLayout& box_layout) {
    const DialogState* st = find_dialog(box);
    const BaseUnits base = st != nullptr ? st->base : base_units_of_font(HFONT());
    const int screen_w = GetSystemMetrics(SM_CXSCREEN);
    const int screen_h = GetSystemMetrics(SM_CYSCREEN);
    const int margin = du_to_x(8, base);
    const int icon_w = box_layout.icon != IconKind::none ? GetSystemMetrics(SM_CXICON) : 0;
    const int icon_h = box_layout.icon != IconKind::none ? GetSystemMetrics(SM_CYICON) : 0;
    const int icon_gap = icon_w > 0 ? du_to_x(8, base) : 0;

    // The text wraps at five eighths of the screen at 96 dpi; on a
    // large-font screen the text is wider, and so is the wrap width, so
    // that a message breaks into the same lines (never wider than the
    // screen).
    const int wrap = std::min(scaled_to_screen(screen_w * 5 / 8),
                              screen_w - 2 * GetSystemMetrics(SM_CXDLGFRAME));
    RECT text{0, 0, static_cast<int16_t>(std::max(64, wrap - icon_w - icon_gap - 2 * margin)), 0};
    int button_w = du_to_x(38, base);
    {
        const gdi::WindowDc box_dc(GetDC(box));
        const HDC dc = box_dc.get();
        const gdi::ScopedSelect select_font(dc, GetStockObject(SYSTEM_FONT));
        DrawText(dc, box_layout.text.c_str(), -1, &text,
                 DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        for (const BoxButton& b : box_layout.buttons) {
            const std::string label = b.text;
            button_w = std::max<int>(
                button_w, win16::crack_extent(
                              GetTextExtent(dc, label.c_str(), static_cast<int>(label.size())))
                                  .cx +
                              2 * base.cx);
        }
    }

    const int text_w = text.right - text.left;
    const int text_h = std::max<int>(text.bottom - text.top, base.cy);
    const int button_h = du_to_y(14, base);
    const int button_gap = du_to_x(6, base);
    const int n = static_cast<int>(box_layout.buttons.size());
    const int buttons_w = n * button_w + (n - 1) * button_gap;
    const int body_w = icon_w + icon_gap + text_w;
    const int client_w = std::max(body_w, buttons_w) + 2 * margin;
    const int body_h = std::max(icon_h, text_h);
    const int top = du_to_y(8, base);
    const int client_h = top + body_h + du_to_y(8, base) + button_h + du_to_y(6, base);

    const int text_x = margin + icon_w + icon_gap;
    const int text_y = top + (body_h - text_h) / 2;
    CreateWindow("STATIC", box_layout.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                 text_x, text_y, text_w + 1, text_h, box, HMENU(static_cast<uint16_t>(0xFFFF)),
                 HINSTANCE(), nullptr);
    const int default_index = std::min<int>(((box_layout.type & MB_DEFMASK) >> 8), n - 1);
    int x = (client_w - buttons_w) / 2;
    const int y = client_h - du_to_y(6, base) - button_h;
    HWND focus;
    for (int i = 0; i < n; ++i) {
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                            (i == default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND b = CreateWindow("BUTTON", box_layout.buttons[i].text, style, x, y, button_w, button_h,
                              box, HMENU(box_layout.buttons[i].id), HINSTANCE(), nullptr);
        if (i == default_index) {
            focus = b;
        }
        x += button_w + button_gap;
    }
    if (DialogState* live = find_dialog(box)) {
        live->default_id = box_layout.buttons[default_index].id;
    }

    RECT window;
    RECT client;
    GetWindowRect(box, &window);
    GetClientRect(box, &client);
    const int w = client_w + (window.right - window.left) - (client.right - client.left);
    const int h = client_h + (window.bottom - window.top) - (client.bottom - client.top);
    MoveWindow(box, (screen_w - w) / 2, (screen_h - h) / 2, w, h, FALSE);
    if (focus && !(box_layout.type & MB_NOFOCUS)) {
        set_dialog_focus(box, focus);
    }
}

BOOL CALLBACK box_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const auto* box_layout = reinterpret_cast<const BoxLayout*>(lParam);
        box_icons()[static_cast<uint16_t>(hwnd)] = box_layout->icon;
        if (DialogState* st = find_dialog(hwnd)) {
            st->message_box = true;
        }
        layout(hwnd, *box_layout);
        return FALSE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        const IconKind icon = box_icons()[static_cast<uint16_t>(hwnd)];
        if (icon != IconKind::none) {
            const DialogState* st = find_dialog(hwnd);
            const BaseUnits base = st != nullptr ? st->base : BaseUnits{8, 16};
            draw_message_icon(dc, du_to_x(8, base), du_to_y(8, base), icon);
        }
        EndPaint(hwnd, &ps);
        return TRUE;
    }
    case WM_COMMAND: {
        const WORD id = wParam;
        HWND button = GetDlgItem(hwnd, id);
        if (id == IDCANCEL && !button) {
            // Escape closes a box with a lone OK as OK; other boxes without
            // Cancel must be answered.
            if (GetDlgItem(hwnd, IDOK) && !GetDlgItem(hwnd, IDYES) && !GetDlgItem(hwnd, IDRETRY)) {
                EndDialog(hwnd, IDOK);
            }
            return TRUE;
        }
        if (button && crack_command(wParam, lParam).code == BN_CLICKED) {
            EndDialog(hwnd, id);
        }
        return TRUE;
    }
    case WM_NCDESTROY:
        box_icons().erase(static_cast<uint16_t>(hwnd));
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

} // namespace win16::user::dialog

using namespace win16::user::dialog;

extern "C" {

int WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle) {
    BoxLayout box_layout;
    box_layout.text = lpszText != nullptr ? lpszText : "";
    box_layout.type = fuStyle;
    box_layout.buttons = buttons_for(fuStyle);
    box_layout.icon = icon_for(fuStyle);
    DialogTemplate tmpl;
    tmpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    if (fuStyle & MB_SYSTEMMODAL) {
        tmpl.style |= DS_SYSMODAL;
    }
    tmpl.caption = lpszTitle != nullptr ? lpszTitle : "Error";
    tmpl.cx = 100;
    tmpl.cy = 40;
    HWND owner = top_level_of(hwndParent);
    HWND box =
        create_dialog(HINSTANCE(), tmpl, owner, box_proc, reinterpret_cast<LPARAM>(&box_layout));
    if (!box) {
        return 0;
    }
    if (box_layout.icon != IconKind::none) {
        MessageBeep(fuStyle & MB_ICONMASK);
    }
    UINT modality = MB_APPLMODAL;
    if (fuStyle & MB_SYSTEMMODAL) {
        modality = MB_SYSTEMMODAL;
    } else if (fuStyle & MB_TASKMODAL) {
        modality = MB_TASKMODAL;
    }
    return run_modal(box, owner, modality);
}

} // extern "C"
