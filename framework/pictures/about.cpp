#include "framework/pictures/about.h"

#include "framework/engine/core.h"
#include "framework/engine/message_table.h"
#include "framework/engine/player.h"
#include "framework/pictures/pictures.h"
#include "framework/ui/menu_state.h"
#include "framework/ui/utilities.h"
#include "shared/global_locked.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/message_params.h>
#include <win16/user.h>
#include <win16/user_dialogs.h>

#include <algorithm>
#include <optional>

namespace {

constexpr COLORREF DARK_RED = 0x000080;
constexpr int PICTURE_TOP = 2;

HFONT about_font(int height, int weight) {
    return CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, PROOF_QUALITY, 0,
                      "MS Sans Serif");
}

int screen_logpixels_y() {
    HDC dc = GetDC(HWND{});
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(HWND{}, dc);
    return dpi;
}

RECT client_rect_of(HWND dialog, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(dialog, &corner);
    return RECT{corner.x, corner.y, static_cast<int16_t>(corner.x + (r.right - r.left)),
                static_cast<int16_t>(corner.y + (r.bottom - r.top))};
}

// The templates place the texts below the picture for the system font's
// dialog units; where this screen's font makes the units smaller, the
// texts (and the button) move down until they clear the picture, the
// name's line grows until the large font's descenders fit, and the box
// grows until its last line clears the frame.
void keep_texts_below_picture(HWND dialog, const DllBlock* block, HFONT large) {
    int picture_bottom = PICTURE_TOP;
    if (GlobalLocked<BITMAPINFOHEADER> header{block->hAboutDib}) {
        picture_bottom += static_cast<int>(header->biHeight);
    }
    HWND name = GetDlgItem(dialog, ABOUT_NAME);
    if (!name) {
        return;
    }
    const RECT name_rect = client_rect_of(dialog, name);
    int shift = std::max(0, picture_bottom - name_rect.top);
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, large);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    const int grow = std::max(0, tm.tmHeight - (name_rect.bottom - name_rect.top));
    int lowest = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT r = client_rect_of(dialog, child);
        const int down = shift + (child == name || r.top < name_rect.bottom ? 0 : grow);
        const int height = r.bottom - r.top + (child == name ? grow : 0);
        if (down != 0 || height != r.bottom - r.top) {
            MoveWindow(child, r.left, r.top + down, r.right - r.left, height, FALSE);
        }
        lowest = std::max(lowest, static_cast<int>(r.top) + down + height);
    }
    // The lowest line keeps a margin of four dialog units above the frame.
    RECT margin{0, 0, 0, 4};
    MapDialogRect(dialog, &margin);
    RECT client;
    GetClientRect(dialog, &client);
    const int taller = lowest + margin.bottom - client.bottom;
    if (taller > 0) {
        RECT box;
        GetWindowRect(dialog, &box);
        MoveWindow(dialog, box.left, box.top, box.right - box.left, box.bottom - box.top + taller,
                   FALSE);
    }
}

void set_font(HWND dialog, int control, HFONT font) {
    SendDlgItemMessage(dialog, control, WM_SETFONT, static_cast<WPARAM>(static_cast<WORD>(font)),
                       0);
}

BOOL about_init(AboutState* state, LPCSTR name, int16_t version, LPCSTR title, int16_t beta,
                AppBlock* app, HWND dialog, LPARAM creation) {
    DllBlock* block = app->dllBlock;
    state->selfClosing = creation == 0 ? 1 : 0;
    state->ticks = 0;
    state->hwndOk = GetDlgItem(dialog, IDOK);
    state->captionColor = GetSysColor(COLOR_ACTIVECAPTION);
    state->captionText = GetSysColor(COLOR_CAPTIONTEXT);

    SetDlgItemText(dialog, ABOUT_NAME, name);
    char number[8];
    char line[64];
    wsprintf(line, "%sVersion %s", beta ? "Beta Test -- " : "", WTOV(version, number));
    SetDlgItemText(dialog, ABOUT_VERSION, line);

    // 16-bit arithmetic truncating toward zero: -10 and -24 at 96 dots per
    // inch, -13 and -30 at 120.
    const auto dpi = static_cast<int16_t>(screen_logpixels_y());
    const auto small_height = static_cast<int16_t>(static_cast<int16_t>(dpi * 8) / -72);
    const auto large_height = static_cast<int16_t>(static_cast<int16_t>(dpi * -18) / 72);
    state->smallFont = about_font(small_height, 500);
    state->thinFont = about_font(small_height, 100);
    state->largeFont = about_font(large_height, 900);
    set_font(dialog, ABOUT_NAME, state->largeFont);
    if (!beta) {
        set_font(dialog, ABOUT_VERSION, state->smallFont);
    }
    set_font(dialog, ABOUT_COPYRIGHT, state->smallFont);
    set_font(dialog, ABOUT_CREDIT, state->thinFont);

    state->captionBrush = CreateSolidBrush(state->captionColor);
    state->faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    state->closeTimer =
        static_cast<int16_t>(SetTimer(dialog, ABOUT_CLOSE_TIMER, ABOUT_CLOSE_MS, nullptr));
    SetDlgItemText(dialog, ABOUT_TITLE, title);

    if (creation != 0 && block->portsOpen && !block->hwndAboutOk) {
        if (block->playing) {
            MFFPAUSE(block);
            UPDATEMENUANDTOOLBAR(3, 0, app);
        }
        block->hwndAboutOk = state->hwndOk;
        LOCKTHEDLL(block, 1);
        MFFPLAY(block, HWND{}, 1, app->outSeqIndex);
    } else {
        ENABLEABOUT(&state->hwndOk);
    }
    keep_texts_below_picture(dialog, block, state->largeFont);
    MODALDLGINIT(dialog, app);
    PROCDISPBMPMSGS(dialog, WM_INITDIALOG, reinterpret_cast<WORD*>(&state->animationTimer));
    return TRUE;
}

// WM_CTLCOLOR of the static controls; 0 leaves the colours to the dialog.
HBRUSH about_colors(AboutState* state, int16_t beta, HWND dialog, HDC dc, HWND control) {
    const int id = GetDlgCtrlID(control);
    if (id == ABOUT_VERSION && beta) {
        SetTextColor(dc, state->captionText);
        SetBkColor(dc, state->captionColor);
        SetBkMode(dc, TRANSPARENT);
        return state->captionBrush;
    }
    if (id == ABOUT_VERSION || id == ABOUT_COPYRIGHT) {
        SetTextColor(dc, DARK_RED);
        SetBkMode(dc, TRANSPARENT);
        return state->faceBrush;
    }
    (void)dialog;
    return HBRUSH{};
}

void about_destroy(AboutState* state) {
    DeleteObject(state->largeFont);
    DeleteObject(state->smallFont);
    DeleteObject(state->thinFont);
    DeleteObject(state->captionBrush);
    DeleteObject(state->faceBrush);
}

// One message to the About box, with what its program keeps and gives
// for it.
struct AboutMessage {
    AboutState* state;
    LPCSTR name;
    int16_t version;
    LPCSTR title;
    int16_t beta;
    AppBlock* app;
    HWND dialog;
    WPARAM wParam;
    LPARAM lParam;
};

// Each handler answers its message, or leaves it (nullopt) to the
// animation of the picture.
using AboutAnswer = std::optional<BOOL>;

AboutAnswer on_init_dialog(const AboutMessage& m) {
    return about_init(m.state, m.name, m.version, m.title, m.beta, m.app, m.dialog, m.lParam);
}

AboutAnswer on_ctlcolor(const AboutMessage& m) {
    if (const win16::CtlColor color = win16::crack_ctlcolor(m.wParam, m.lParam);
        color.kind == CTLCOLOR_STATIC) {
        HBRUSH brush = about_colors(m.state, m.beta, m.dialog, color.dc, color.control);
        if (brush) {
            return static_cast<BOOL>(static_cast<WORD>(brush));
        }
    }
    return std::nullopt;
}

AboutAnswer on_timer(const AboutMessage& m) {
    if (m.wParam != ABOUT_CLOSE_TIMER) {
        return std::nullopt;
    }
    if (m.state->selfClosing) {
        ++m.state->ticks;
        if (m.state->ticks >= 1) {
            PostMessage(m.dialog, WM_COMMAND, IDOK, 0);
        }
    }
    return FALSE;
}

AboutAnswer on_nc_destroy(const AboutMessage& m) {
    about_destroy(m.state);
    return FALSE;
}

AboutAnswer on_command(const AboutMessage& m) {
    if (m.wParam != IDOK) {
        return std::nullopt;
    }
    if (m.state->closeTimer) {
        KillTimer(m.dialog, ABOUT_CLOSE_TIMER);
    }
    if (m.state->animationTimer) {
        KillTimer(m.dialog, ABOUT_ANIMATION_TIMER);
    }
    MODALDLGTERM(m.dialog, m.state->closeTimer, m.app);
    return FALSE;
}

AboutAnswer on_paint(const AboutMessage& m) {
    DllBlock* block = m.app->dllBlock;
    return static_cast<BOOL>(PAINTDIB(m.dialog, block->hAboutDib, block->hAboutPalette,
                                      PAINTDIB_CENTRED, 0, PICTURE_TOP));
}

using AboutMessageRow = HandlerRow<AboutAnswer (*)(const AboutMessage&)>;

constexpr AboutMessageRow ABOUT_MESSAGES[] = {
    {WM_INITDIALOG, on_init_dialog}, {WM_CTLCOLOR, on_ctlcolor}, {WM_TIMER, on_timer},
    {WM_NCDESTROY, on_nc_destroy},   {WM_COMMAND, on_command},   {WM_PAINT, on_paint}};

} // namespace

extern "C" BOOL PROCABOUT(AboutState* state, LPCSTR name, int16_t version, LPCSTR title,
                          int16_t beta, AppBlock* app, HWND dialog, UINT message, WPARAM wParam,
                          LPARAM lParam) {
    if (const AboutMessageRow* row = find_message(ABOUT_MESSAGES, message)) {
        const AboutAnswer answer =
            row->handler({state, name, version, title, beta, app, dialog, wParam, lParam});
        if (answer) {
            return *answer;
        }
    }
    return static_cast<BOOL>(
        PROCDISPBMPMSGS(dialog, message, reinterpret_cast<WORD*>(&state->animationTimer)));
}

extern "C" HWND ENABLEABOUT(HWND* button) {
    SetWindowText(*button, "&OK");
    EnableWindow(*button, TRUE);
    HWND previous = SetFocus(*button);
    *button = HWND{};
    return previous;
}

// 2200 gives "2.2", 1000 "1.0", 1230 "1.23", 29 "0.029": the first of four
// digits, a point, then the other three without trailing zeros but one.
extern "C" LPSTR WTOV(int16_t version, LPSTR buffer) {
    char digits[12];
    wsprintf(digits, "%04i", version);
    int last = 3;
    while (last > 1 && digits[last] == '0') {
        --last;
    }
    int out = 0;
    buffer[out++] = digits[0];
    buffer[out++] = '.';
    for (int i = 1; i <= last; ++i) {
        buffer[out++] = digits[i];
    }
    buffer[out] = '\0';
    return buffer;
}
