#include "calendar/singalong.h"

#include "framework/engine/core.h"
#include "framework/engine/message_table.h"
#include "ports/zymport.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/messages.h>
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

Band State;

// The band looks at the song's position on a timer only while it is on and
// has words to follow: a calendar without Sing Along wakes for nothing.
void KeepTimer() {
    const bool wanted = State.window && State.on && !State.words.syllables.empty();
    if (wanted && !State.timing)
        SetTimer(State.window, BAND_TIMER, SINGALONG_TIMER_MS, nullptr);
    else if (!wanted && State.timing && State.window)
        KillTimer(State.window, BAND_TIMER);
    State.timing = wanted;
}

void ChooseFont() {
    if (State.font)
        DeleteObject(State.font);
    RECT r;
    GetClientRect(State.window, &r);
    int height = State.fullHeight;
    // The longest line must fit the width: the font shrinks to it.
    HDC dc = GetDC(State.window);
    HFONT probe =
        CreateFont(-height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, BAND_FACE);
    HGDIOBJ old = SelectObject(dc, probe);
    int widest = 0;
    const int n = int(State.words.syllables.size());
    for (int first = 0; first < n; first = words::line_end(State.words, first)) {
        const std::string text =
            words::line_text(State.words, first, words::line_end(State.words, first));
        SIZE size{};
        GetTextExtentPoint(dc, text.c_str(), int(text.size()), &size);
        widest = size.cx > widest ? int(size.cx) : widest;
    }
    SelectObject(dc, old);
    DeleteObject(probe);
    ReleaseDC(State.window, dc);
    const int room = int(r.right) * 94 / 100;
    if (widest > room)
        height = height * room / widest;
    State.font =
        CreateFont(-height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, BAND_FACE);
}

// The window text: the first line shown, then the next one after a line
// break; and where the lit syllable lies in it.
std::string BandText(const words::View& v, size_t* litOffset, size_t* litLength) {
    *litOffset = *litLength = 0;
    if (v.line < 0)
        return {};
    const int end = words::line_end(State.words, v.line);
    std::string text;
    for (int i = v.line; i < end; ++i) {
        std::string piece = State.words.syllables[size_t(i)].text;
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
        text += "\n" + words::line_text(State.words, v.next, words::line_end(State.words, v.next));
    return text;
}

// Two lines and a margin.
int BandHeight() {
    return 2 * State.lineHeight + State.fullHeight / 2;
}

// Across the bottom of the window under it, two lines high.
void Place() {
    GetClientRect(State.calendar, &State.under);
    HDC dc = GetDC(State.window);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(State.window, dc);
    // Large enough to read across a room: a sixteenth of the height, and
    // never under 20 points.
    const int height = State.under.bottom, least = 20 * dpi / 72;
    State.fullHeight = height / 16 > least ? height / 16 : least;
    State.lineHeight = State.fullHeight * 5 / 4;
    const int bandHeight = BandHeight();
    MoveWindow(State.window, 0, height - bandHeight, State.under.right, bandHeight, FALSE);
    ChooseFont();
}

void Update() {
    DllBlock* block = State.block;
    RECT now;
    GetClientRect(State.calendar, &now);
    if (now.right != State.under.right || now.bottom != State.under.bottom)
        Place();
    const bool playing = block->playing || block->paused;
    words::View view;
    if (State.on && playing && block->playNotifyWindow == State.calendar && block->hSync &&
        !State.words.syllables.empty())
        view = words::view_at(State.words, block->hSync->position.load());
    const bool show = view.line >= 0;
    if (show && !(view == State.shown && State.visible)) {
        size_t offset = 0, length = 0;
        SetWindowText(State.window, BandText(view, &offset, &length).c_str());
        SetWindowWord(State.window, SINGALONG_LIT_OFFSET, WORD(offset));
        SetWindowWord(State.window, SINGALONG_LIT_LENGTH, WORD(length));
        InvalidateRect(State.window, nullptr, TRUE);
    }
    State.shown = view;
    if (show != State.visible) {
        ShowWindow(State.window, show ? SW_SHOWNA : SW_HIDE);
        State.visible = show;
        if (!show) {
            SetWindowText(State.window, "");
            SetWindowWord(State.window, SINGALONG_LIT_LENGTH, 0);
        }
    }
}

void PaintLine(HDC dc, int width, int y, const std::string& text, size_t litOffset,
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

void Paint(HWND window) {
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
    const std::string text = BandText(State.shown, &offset, &length);
    const size_t br = text.find('\n');
    HGDIOBJ old = SelectObject(dc, State.font);
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int gap = (int(r.bottom) - 2 * int(tm.tmHeight)) / 3;
    // The first line alone (between verses) stands where it will be sung.
    PaintLine(dc, int(r.right), gap, text.substr(0, br), offset, length,
              State.shown.lit >= 0 ? SUNG_COLOR : NEXT_COLOR);
    if (br != std::string::npos)
        PaintLine(dc, int(r.right), 2 * gap + int(tm.tmHeight), text.substr(br + 1), 0, 0,
                  NEXT_COLOR);
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

LRESULT OnBandTimer(HWND, WPARAM, LPARAM) {
    Update();
    return 0;
}

LRESULT OnBandPaint(HWND window, WPARAM, LPARAM) {
    Paint(window);
    return 0;
}

LRESULT OnBandErase(HWND, WPARAM, LPARAM) {
    return 1;
}

// The days under the band are still the calendar's: the pointer and its
// clicks go on to it.
template <UINT Message> LRESULT OnBandMouse(HWND window, WPARAM wParam, LPARAM lParam) {
    POINT point = win16::crack_point(lParam);
    ClientToScreen(window, &point);
    ScreenToClient(State.calendar, &point);
    return SendMessage(State.calendar, Message, wParam, win16::point_lparam(point.x, point.y));
}

LRESULT OnBandSetCursor(HWND, WPARAM wParam, LPARAM lParam) {
    return SendMessage(State.calendar, WM_SETCURSOR, wParam, lParam);
}

LRESULT OnBandDestroy(HWND window, WPARAM, LPARAM) {
    KillTimer(window, BAND_TIMER);
    State.timing = false;
    if (State.font)
        DeleteObject(State.font);
    State.font = HFONT();
    State.window = HWND();
    return 0;
}

const MessageRow BandTable[] = {
    {WM_TIMER, OnBandTimer},
    {WM_PAINT, OnBandPaint},
    {WM_ERASEBKGND, OnBandErase},
    {WM_MOUSEMOVE, OnBandMouse<WM_MOUSEMOVE>},
    {WM_LBUTTONDOWN, OnBandMouse<WM_LBUTTONDOWN>},
    {WM_RBUTTONDOWN, OnBandMouse<WM_RBUTTONDOWN>},
    {WM_SETCURSOR, OnBandSetCursor},
    {WM_DESTROY, OnBandDestroy},
};

LRESULT CALLBACK BandProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const MessageRow* row = find_message(BandTable, message))
        return row->handler(window, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

namespace {

bool StartBand(HINSTANCE instance, HWND parent, DllBlock* block, bool on) {
    State = Band{};
    State.calendar = parent;
    State.block = block;
    State.on = on;
    WNDCLASS wc{};
    wc.lpfnWndProc = BandProc;
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.lpszClassName = SINGALONG_CLASS;
    RegisterClass(&wc);
    State.window =
        CreateWindow(SINGALONG_CLASS, "", WS_CHILD, 0, 0, 1, 1, parent, HMENU(), instance, nullptr);
    if (!State.window)
        return false;
    Place();
    KeepTimer();
    return true;
}

} // namespace

bool StartSingAlong(HINSTANCE instance, HWND calendar, DllBlock* block) {
    return StartBand(
        instance, calendar, block,
        GetPrivateProfileInt(SINGALONG_INI_SECTION, SINGALONG_INI_KEY, 0, ZYM_INI_FILE) != 0);
}

bool StartLyricsBand(HINSTANCE instance, HWND parent, DllBlock* block) {
    return StartBand(instance, parent, block, true);
}

void SingAlongWords(words::Words words) {
    State.words = std::move(words);
    State.shown = words::View{};
    KeepTimer();
    if (State.window) {
        ChooseFont();
        Update();
    }
}

void SingAlongCarol(HINSTANCE instance, WORD id) {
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
    SingAlongWords(std::move(found));
}

int LyricsBandHeight() {
    return State.window ? BandHeight() : 0;
}

bool SingAlongOn() {
    return State.on;
}

LRESULT OnSingAlong(HWND, UINT, WPARAM, LPARAM) {
    State.on = !State.on;
    WritePrivateProfileString(SINGALONG_INI_SECTION, SINGALONG_INI_KEY, State.on ? "1" : "0",
                              ZYM_INI_FILE);
    KeepTimer();
    if (State.window)
        Update();
    return 1;
}
