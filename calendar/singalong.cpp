#include "calendar/singalong.h"

#include "framework/engine/core.h"
#include "framework/engine/message_table.h"
#include "ports/zymport.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/message_params.h>
#include <win16/user_menus.h>

#include <string>
#include <utility>

namespace {

#define SINGALONG_INI_SECTION "Yuledays"
#define SINGALONG_INI_KEY "SingAlong"
constexpr UINT BAND_TIMER = 1;
constexpr COLORREF BAND_COLOR = 0x402010; // a night blue, 0x00BBGGRR
constexpr COLORREF RULE_COLOR = 0x40B0E0; // gold
constexpr COLORREF LIT_COLOR = 0x40D0FF;  // the syllable being sung
constexpr COLORREF SUNG_COLOR = 0xFFFFFF; // the rest of its line
constexpr COLORREF NEXT_COLOR = 0xC0C0C0; // the line to come
#define BAND_FACE "MS Sans Serif"

struct Band {
    HWND window;
    HWND calendar; // the window the band lies over, whose songs it follows
    RECT under;    // that window's client area when the band was placed
    DllBlock* block;
    bool on;
    words::Words words;
    words::View shown;
    bool visible;
    HFONT font;
    int lineHeight;
    int fullHeight; // font height the band is made for; a carol with long lines gets less
    bool timing;    // its timer runs
};

Band g_band;

// The band looks at the song's position on a timer only while it is on and
// has words to follow: a calendar without Sing Along wakes for nothing.
void keep_timer() {
    const bool wanted = g_band.window && g_band.on && !g_band.words.syllables.empty();
    if (wanted && !g_band.timing)
        SetTimer(g_band.window, BAND_TIMER, SINGALONG_TIMER_MS, nullptr);
    else if (!wanted && g_band.timing && g_band.window)
        KillTimer(g_band.window, BAND_TIMER);
    g_band.timing = wanted;
}

void choose_font() {
    if (g_band.font)
        DeleteObject(g_band.font);
    RECT r;
    GetClientRect(g_band.window, &r);
    int height = g_band.fullHeight;
    // The longest line must fit the width: the font shrinks to it.
    HDC dc = GetDC(g_band.window);
    HFONT probe =
        CreateFont(-height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, BAND_FACE);
    HGDIOBJ old = SelectObject(dc, probe);
    int widest = 0;
    const int n = int(g_band.words.syllables.size());
    for (int first = 0; first < n; first = words::line_end(g_band.words, first)) {
        const std::string text =
            words::line_text(g_band.words, first, words::line_end(g_band.words, first));
        SIZE size{};
        GetTextExtentPoint(dc, text.c_str(), int(text.size()), &size);
        widest = size.cx > widest ? int(size.cx) : widest;
    }
    SelectObject(dc, old);
    DeleteObject(probe);
    ReleaseDC(g_band.window, dc);
    const int room = int(r.right) * 94 / 100;
    if (widest > room)
        height = height * room / widest;
    g_band.font =
        CreateFont(-height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, BAND_FACE);
}

// The window text: the first line shown, then the next one after a line
// break; and where the lit syllable lies in it.
std::string band_text(const words::View& v, size_t* litOffset, size_t* litLength) {
    *litOffset = *litLength = 0;
    if (v.line < 0)
        return {};
    const int end = words::line_end(g_band.words, v.line);
    std::string text;
    for (int i = v.line; i < end; ++i) {
        std::string piece = g_band.words.syllables[size_t(i)].text;
        if (i == v.line && !piece.empty() && piece[0] == ' ')
            piece.erase(0, 1);
        if (i == v.lit) {
            // The lit part is the syllable without the space before it.
            const size_t space = piece.size() && piece[0] == ' ' ? 1 : 0;
            *litOffset = text.size() + space;
            *litLength = piece.size() - space;
        }
        text += piece;
    }
    if (v.next >= 0)
        text +=
            "\n" + words::line_text(g_band.words, v.next, words::line_end(g_band.words, v.next));
    return text;
}

// Two lines and a margin.
int band_height() {
    return 2 * g_band.lineHeight + g_band.fullHeight / 2;
}

// Across the bottom of the window under it, two lines high.
void place() {
    GetClientRect(g_band.calendar, &g_band.under);
    HDC dc = GetDC(g_band.window);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(g_band.window, dc);
    // Large enough to read across a room: a sixteenth of the height, and
    // never under 20 points.
    const int height = g_band.under.bottom, least = 20 * dpi / 72;
    g_band.fullHeight = height / 16 > least ? height / 16 : least;
    g_band.lineHeight = g_band.fullHeight * 5 / 4;
    const int bandHeight = band_height();
    MoveWindow(g_band.window, 0, height - bandHeight, g_band.under.right, bandHeight, FALSE);
    choose_font();
}

void update() {
    DllBlock* block = g_band.block;
    RECT now;
    GetClientRect(g_band.calendar, &now);
    if (now.right != g_band.under.right || now.bottom != g_band.under.bottom)
        place();
    const bool playing = block->playing || block->paused;
    words::View view;
    if (g_band.on && playing && block->playNotifyWindow == g_band.calendar && block->hSync &&
        !g_band.words.syllables.empty())
        view = words::view_at(g_band.words, block->hSync->position.load());
    const bool show = view.line >= 0;
    if (show && !(view == g_band.shown && g_band.visible)) {
        size_t offset = 0, length = 0;
        SetWindowText(g_band.window, band_text(view, &offset, &length).c_str());
        SetWindowWord(g_band.window, SINGALONG_LIT_OFFSET, WORD(offset));
        SetWindowWord(g_band.window, SINGALONG_LIT_LENGTH, WORD(length));
        InvalidateRect(g_band.window, nullptr, TRUE);
    }
    g_band.shown = view;
    if (show != g_band.visible) {
        ShowWindow(g_band.window, show ? SW_SHOWNA : SW_HIDE);
        g_band.visible = show;
        if (!show) {
            SetWindowText(g_band.window, "");
            SetWindowWord(g_band.window, SINGALONG_LIT_LENGTH, 0);
        }
    }
}

void paint_line(HDC dc, int width, int y, const std::string& text, size_t litOffset,
                size_t litLength, COLORREF color) {
    SIZE size{};
    GetTextExtentPoint(dc, text.c_str(), int(text.size()), &size);
    int x = (width - int(size.cx)) / 2;
    const size_t cuts[] = {0, litOffset, litOffset + litLength, text.size()};
    for (int part = 0; part < 3; ++part) {
        const size_t from = cuts[part], count = cuts[part + 1] - cuts[part];
        if (count == 0)
            continue;
        SetTextColor(dc, part == 1 ? LIT_COLOR : color);
        TextOut(dc, x, y, text.c_str() + from, int(count));
        GetTextExtentPoint(dc, text.c_str() + from, int(count), &size);
        x += int(size.cx);
    }
}

void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r;
    GetClientRect(window, &r);
    HBRUSH strip = CreateSolidBrush(BAND_COLOR);
    FillRect(dc, &r, strip);
    DeleteObject(strip);
    RECT rule = {r.left, r.top, r.right, int16_t(r.top + 2)};
    HBRUSH gold = CreateSolidBrush(RULE_COLOR);
    FillRect(dc, &rule, gold);
    DeleteObject(gold);

    size_t offset = 0, length = 0;
    const std::string text = band_text(g_band.shown, &offset, &length);
    const size_t br = text.find('\n');
    HGDIOBJ old = SelectObject(dc, g_band.font);
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int gap = (int(r.bottom) - 2 * int(tm.tmHeight)) / 3;
    // The first line alone (between verses) stands where it will be sung.
    paint_line(dc, int(r.right), gap, text.substr(0, br), offset, length,
               g_band.shown.lit >= 0 ? SUNG_COLOR : NEXT_COLOR);
    if (br != std::string::npos)
        paint_line(dc, int(r.right), 2 * gap + int(tm.tmHeight), text.substr(br + 1), 0, 0,
                   NEXT_COLOR);
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

LRESULT on_band_timer(HWND, WPARAM, LPARAM) {
    update();
    return 0;
}

LRESULT on_band_paint(HWND window, WPARAM, LPARAM) {
    paint(window);
    return 0;
}

LRESULT on_band_erase(HWND, WPARAM, LPARAM) {
    return 1;
}

// The days under the band are still the calendar's: the pointer and its
// clicks go on to it.
template <UINT Message> LRESULT on_band_mouse(HWND window, WPARAM wParam, LPARAM lParam) {
    POINT point = win16::crack_point(lParam);
    ClientToScreen(window, &point);
    ScreenToClient(g_band.calendar, &point);
    return SendMessage(g_band.calendar, Message, wParam, win16::point_lparam(point.x, point.y));
}

LRESULT on_band_set_cursor(HWND, WPARAM wParam, LPARAM lParam) {
    return SendMessage(g_band.calendar, WM_SETCURSOR, wParam, lParam);
}

LRESULT on_band_destroy(HWND window, WPARAM, LPARAM) {
    KillTimer(window, BAND_TIMER);
    g_band.timing = false;
    if (g_band.font)
        DeleteObject(g_band.font);
    g_band.font = HFONT();
    g_band.window = HWND();
    return 0;
}

const MessageRow BAND_MESSAGES[] = {
    {WM_TIMER, on_band_timer},
    {WM_PAINT, on_band_paint},
    {WM_ERASEBKGND, on_band_erase},
    {WM_MOUSEMOVE, on_band_mouse<WM_MOUSEMOVE>},
    {WM_LBUTTONDOWN, on_band_mouse<WM_LBUTTONDOWN>},
    {WM_RBUTTONDOWN, on_band_mouse<WM_RBUTTONDOWN>},
    {WM_SETCURSOR, on_band_set_cursor},
    {WM_DESTROY, on_band_destroy},
};

LRESULT CALLBACK band_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const MessageRow* row = find_message(BAND_MESSAGES, message))
        return row->handler(window, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

namespace {

bool start_band(HINSTANCE instance, HWND parent, DllBlock* block, bool on) {
    g_band = Band{};
    g_band.calendar = parent;
    g_band.block = block;
    g_band.on = on;
    WNDCLASS wc{};
    wc.lpfnWndProc = band_proc;
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.lpszClassName = SINGALONG_CLASS;
    RegisterClass(&wc);
    g_band.window =
        CreateWindow(SINGALONG_CLASS, "", WS_CHILD, 0, 0, 1, 1, parent, HMENU(), instance, nullptr);
    if (!g_band.window)
        return false;
    place();
    keep_timer();
    return true;
}

} // namespace

bool start_sing_along(HINSTANCE instance, HWND calendar, DllBlock* block) {
    return start_band(
        instance, calendar, block,
        GetPrivateProfileInt(SINGALONG_INI_SECTION, SINGALONG_INI_KEY, 0, ZYM_INI_FILE) != 0);
}

bool start_lyrics_band(HINSTANCE instance, HWND parent, DllBlock* block) {
    return start_band(instance, parent, block, true);
}

void sing_along_words(words::Words words) {
    g_band.words = std::move(words);
    g_band.shown = words::View{};
    keep_timer();
    if (g_band.window) {
        choose_font();
        update();
    }
}

void sing_along_carol(HINSTANCE instance, WORD id) {
    words::Words found;
    HRSRC resource =
        FindResource(instance, MAKEINTRESOURCE(id), MAKEINTRESOURCE(words::WORDS_RESOURCE_TYPE));
    HGLOBAL loaded = resource ? LoadResource(instance, resource) : HGLOBAL();
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes && !words::decode(static_cast<const uint8_t*>(bytes),
                                SizeofResource(instance, resource), &found))
        found = words::Words{};
    if (loaded)
        FreeResource(loaded);
    sing_along_words(std::move(found));
}

int sing_along_band_height() {
    return g_band.window ? band_height() : 0;
}

bool sing_along_on() {
    return g_band.on;
}

LRESULT on_sing_along(HWND, UINT, WPARAM, LPARAM) {
    g_band.on = !g_band.on;
    WritePrivateProfileString(SINGALONG_INI_SECTION, SINGALONG_INI_KEY, g_band.on ? "1" : "0",
                              ZYM_INI_FILE);
    keep_timer();
    if (g_band.window)
        update();
    return 1;
}
