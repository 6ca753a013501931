// WinHelp: one viewer window per help file, in the screen.
//
// A viewer shows one of four things: a topic (its text, with its related
// topics listed underneath), a list of topics (the contents of a file that
// names no contents topic), the keyword search, or a message (a file that
// cannot be read says so here, where the user looks for help).
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gdi/scoped.h"
#include "help/help_file.h"
#include "help/help_on_help.h"
#include "kernel/process_wide.h"
#include "user/controls/control_common.h"
#include "user/controls/standard_classes.h"
#include "user/paint_dc.h"
#include "user/system.h"
#include "win16/gdi.h"
#include "win16/message_params.h"
#include "win16/user.h"
#include "win16/user_dialogs.h"

namespace win16::help {
namespace {

using user::scaled_to_screen;

constexpr char kViewerClass[] = "HelpViewer";
constexpr char kPaneClass[] = "HelpTopicPane";

enum : WORD {
    kContents = 10,
    kSearch = 11,
    kBack = 12,
    kPane = 20,
    kList = 21,
    kEdit = 22,
    kKeywords = 23,
    kTopics = 24,
    kGoTo = 25,
    kScroll = 26,
    kKeywordLabel = 27,
    kTopicsLabel = 28,
};

enum class Mode { topic, list, search, message };

struct Viewer {
    std::string key; // the file's path; empty for the built-in help on help
    HWND hwnd;
    std::optional<HelpFile> file;
    std::string error;
    Mode mode = Mode::message;
    const HelpTopic* topic = nullptr;
    std::string message;
    std::vector<std::string> history; // topic ids for Back
    std::vector<const HelpTopic*> listed;
    std::vector<const HelpTopic*> found;
    std::optional<uint32_t> contents_context;
    int scroll = 0;
    HFONT title_font;
    HFONT dialog_font; // the controls', as in a dialog
};

std::map<std::string, std::unique_ptr<Viewer>>& viewers() {
    return kernel::process_wide<std::map<std::string, std::unique_ptr<Viewer>>>();
}

Viewer* viewer_of(HWND hwnd) {
    for (auto& [key, v] : viewers()) {
        if (hwnd && v->hwnd == hwnd) {
            return v.get();
        }
    }
    return nullptr;
}

HWND child_of(HWND viewer, WORD id) {
    return GetDlgItem(viewer, id);
}

HWND child(const Viewer& v, WORD id) {
    return child_of(v.hwnd, id);
}

void show(const Viewer& v, WORD id, bool visible) {
    if (HWND c = child(v, id)) {
        ShowWindow(c, visible ? SW_SHOWNA : SW_HIDE);
    }
}

// ---- the topic pane --------------------------------------------------------

struct PaneText {
    std::string title;
    std::string body;
};

PaneText pane_text(const Viewer& v) {
    if (v.mode == Mode::topic && v.topic != nullptr) {
        return {v.topic->title, v.topic->body};
    }
    if (v.mode == Mode::message) {
        return {"Help", v.message};
    }
    return {};
}

int pane_height(HWND pane, const Viewer& v, int width, HDC dc) {
    const PaneText text = pane_text(v);
    (void)pane;
    const gdi::ScopedSelect font(dc, v.title_font);
    RECT title{0, 0, static_cast<int16_t>(width), 0};
    DrawText(dc, text.title.c_str(), -1, &title, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    RECT body{0, 0, static_cast<int16_t>(width), 0};
    DrawText(dc, text.body.c_str(), -1, &body,
             DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    return (title.bottom - title.top) + 8 + (body.bottom - body.top);
}

// The margin around the pane's text.
int pane_margin() {
    return scaled_to_screen(8);
}

bool bar_shown(HWND pane) {
    HWND bar = GetDlgItem(pane, kScroll);
    return bar && (GetWindowLong(bar, GWL_STYLE) & WS_VISIBLE);
}

// The scroll bar shows only when the text does not fit: measured first at
// the full width, and again beside the bar when it needs one.
void update_pane_scroll(HWND pane, Viewer& v) {
    RECT r;
    GetClientRect(pane, &r);
    HWND bar = GetDlgItem(pane, kScroll);
    const int visible = r.bottom - r.top - 2 * pane_margin();
    const int full = r.right - r.left - 2 * pane_margin();
    int total;
    bool needed;
    {
        const gdi::WindowDc dc(GetDC(pane));
        total = pane_height(pane, v, std::max(10, full), dc.get());
        needed = total > visible;
        if (needed) {
            total =
                pane_height(pane, v, std::max(10, full - GetSystemMetrics(SM_CXVSCROLL)), dc.get());
        }
    }
    const int max_scroll = needed ? std::max(0, total - visible) : 0;
    v.scroll = std::clamp(v.scroll, 0, max_scroll);
    if (bar) {
        SetScrollRange(bar, SB_CTL, 0, std::max(1, max_scroll), FALSE);
        SetScrollPos(bar, SB_CTL, v.scroll, TRUE);
        if (needed != bar_shown(pane)) {
            ShowWindow(bar, needed ? SW_SHOWNA : SW_HIDE);
            InvalidateRect(pane, nullptr, TRUE);
        }
    }
}

LRESULT CALLBACK pane_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Viewer* v = viewer_of(GetParent(hwnd));
    switch (message) {
    case WM_CREATE:
        CreateWindow("SCROLLBAR", "", WS_CHILD | SBS_VERT, 0, 0, 1, 1, hwnd, HMENU(kScroll),
                     HINSTANCE(), nullptr);
        return 0;
    case WM_SIZE: {
        RECT r;
        GetClientRect(hwnd, &r);
        const int w = GetSystemMetrics(SM_CXVSCROLL);
        MoveWindow(GetDlgItem(hwnd, kScroll), r.right - w, 0, w, r.bottom, TRUE);
        if (v != nullptr) {
            update_pane_scroll(hwnd, *v);
        }
        return 0;
    }
    case WM_VSCROLL:
        if (v != nullptr) {
            RECT r;
            GetClientRect(hwnd, &r);
            const int step = scaled_to_screen(16);
            const int page = std::max(step, r.bottom - r.top - 2 * step);
            switch (wParam) {
            case SB_LINEUP:
                v->scroll -= step;
                break;
            case SB_LINEDOWN:
                v->scroll += step;
                break;
            case SB_PAGEUP:
                v->scroll -= page;
                break;
            case SB_PAGEDOWN:
                v->scroll += page;
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                v->scroll = crack_scroll(wParam, lParam).position;
                break;
            default:
                return 0;
            }
            update_pane_scroll(hwnd, *v);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        const gdi::GdiObject<HBRUSH> brush(CreateSolidBrush(GetSysColor(COLOR_WINDOW)));
        FillRect(HDC(static_cast<uint16_t>(wParam)), &r, brush.get());
        return 1;
    }
    case WM_PAINT: {
        const user::PaintDc painting(hwnd);
        const HDC dc = painting.get();
        if (v != nullptr) {
            RECT r;
            GetClientRect(hwnd, &r);
            if (bar_shown(hwnd)) {
                r.right = static_cast<int16_t>(r.right - GetSystemMetrics(SM_CXVSCROLL));
            }
            InflateRect(&r, -pane_margin(), -pane_margin());
            const PaneText text = pane_text(*v);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
            RECT title = r;
            title.top = static_cast<int16_t>(title.top - v->scroll);
            const gdi::ScopedSelect font(dc, v->title_font);
            RECT measured = title;
            DrawText(dc, text.title.c_str(), -1, &measured,
                     DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            DrawText(dc, text.title.c_str(), -1, &title, DT_WORDBREAK | DT_NOPREFIX);
            SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
            RECT body = r;
            body.top = static_cast<int16_t>(measured.bottom + 8);
            body.bottom = static_cast<int16_t>(body.top + 30000);
            DrawText(dc, text.body.c_str(), -1, &body, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        }
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- modes -----------------------------------------------------------------

void layout(Viewer& v) {
    RECT r;
    GetClientRect(v.hwnd, &r);
    // Sizes of the 96-dpi layout, grown with the text on a large-font screen.
    const int pad = scaled_to_screen(6);
    const int bh = scaled_to_screen(24);
    const int bw = scaled_to_screen(90);
    int x = pad;
    for (WORD id : {kContents, kSearch, kBack}) {
        MoveWindow(child(v, id), x, pad, bw, bh, TRUE);
        x += bw + pad;
    }
    const int top = pad + bh + pad;
    const int width = r.right - 2 * pad;
    const int height = r.bottom - top - pad;
    switch (v.mode) {
    case Mode::topic: {
        const int row = scaled_to_screen(16);
        const int list_h = v.listed.empty()
                               ? 0
                               : std::min(height / 3, row * static_cast<int>(v.listed.size()) +
                                                          scaled_to_screen(4));
        MoveWindow(child(v, kPane), pad, top, width, height - list_h - (list_h ? pad : 0), TRUE);
        if (list_h) {
            MoveWindow(child(v, kList), pad, r.bottom - pad - list_h, width, list_h, TRUE);
        }
        break;
    }
    case Mode::message:
        MoveWindow(child(v, kPane), pad, top, width, height, TRUE);
        break;
    case Mode::list:
        MoveWindow(child(v, kList), pad, top, width, height, TRUE);
        break;
    case Mode::search: {
        const int label_h = scaled_to_screen(18);
        const int edit_h = scaled_to_screen(24);
        MoveWindow(child(v, kKeywordLabel), pad, top, width, label_h, TRUE);
        MoveWindow(child(v, kEdit), pad, top + label_h, width, edit_h, TRUE);
        const int lists_top = top + label_h + edit_h + pad;
        const int lists_h = height - label_h - edit_h - pad;
        const int keywords_h = lists_h / 2 - pad;
        MoveWindow(child(v, kKeywords), pad, lists_top, width, keywords_h, TRUE);
        const int topics_top = lists_top + keywords_h + pad;
        MoveWindow(child(v, kTopicsLabel), pad, topics_top, width - bw - pad, label_h, TRUE);
        MoveWindow(child(v, kGoTo), r.right - pad - bw, topics_top, bw, bh, TRUE);
        MoveWindow(child(v, kTopics), pad, topics_top + bh + 2, width,
                   lists_h - keywords_h - bh - 2 - pad, TRUE);
        break;
    }
    }
    const bool topic_like = v.mode == Mode::topic || v.mode == Mode::message;
    show(v, kPane, topic_like);
    show(v, kList, v.mode == Mode::list || (v.mode == Mode::topic && !v.listed.empty()));
    for (WORD id : {kEdit, kKeywords, kTopics, kGoTo, kKeywordLabel, kTopicsLabel}) {
        show(v, id, v.mode == Mode::search);
    }
    EnableWindow(child(v, kBack), !v.history.empty());
    EnableWindow(child(v, kContents), v.file.has_value());
    EnableWindow(child(v, kSearch), v.file.has_value());
    if (topic_like) {
        // The pane's text is what it shows, so that the window tree tells it.
        const PaneText text = pane_text(v);
        SetWindowText(child(v, kPane), (text.title + "\n\n" + text.body).c_str());
        update_pane_scroll(child(v, kPane), v);
        InvalidateRect(child(v, kPane), nullptr, TRUE);
    }
}

void fill_list(Viewer& v, WORD id, const std::vector<const HelpTopic*>& topics) {
    HWND list = child(v, id);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const HelpTopic* t : topics) {
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t->title.c_str()));
    }
}

void remember(Viewer& v) {
    if (v.mode == Mode::topic && v.topic != nullptr) {
        v.history.push_back(v.topic->id);
    }
}

void show_topic(Viewer& v, const HelpTopic* topic, bool record = true) {
    if (record) {
        remember(v);
    }
    v.mode = Mode::topic;
    v.topic = topic;
    v.scroll = 0;
    v.listed.clear();
    for (const std::string& id : topic->see) {
        if (const HelpTopic* t = v.file->find(id)) {
            v.listed.push_back(t);
        }
    }
    fill_list(v, kList, v.listed);
    layout(v);
}

void show_message(Viewer& v, const std::string& text) {
    v.mode = Mode::message;
    v.message = text;
    v.scroll = 0;
    layout(v);
}

void show_contents(Viewer& v) {
    if (!v.file) {
        show_message(v, v.error);
        return;
    }
    const HelpTopic* contents = nullptr;
    if (v.contents_context) {
        contents = v.file->by_context(*v.contents_context);
    }
    if (contents == nullptr && !v.file->contents.empty()) {
        contents = v.file->find(v.file->contents);
    }
    if (contents != nullptr) {
        show_topic(v, contents);
        return;
    }
    remember(v);
    v.mode = Mode::list;
    v.listed.clear();
    for (const HelpTopic& t : v.file->topics) {
        v.listed.push_back(&t);
    }
    // A list of topics keeps the file's order, not the alphabet.
    HWND list = child(v, kList);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const HelpTopic* t : v.listed) {
        SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                    reinterpret_cast<LPARAM>(t->title.c_str()));
    }
    SendMessage(list, LB_SETCURSEL, 0, 0);
    layout(v);
    SetFocus(list);
}

void fill_found(Viewer& v) {
    HWND keywords = child(v, kKeywords);
    const int sel = static_cast<int>(SendMessage(keywords, LB_GETCURSEL, 0, 0));
    v.found.clear();
    if (sel >= 0) {
        char keyword[256] = {};
        if (SendMessage(keywords, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0) < 255) {
            SendMessage(keywords, LB_GETTEXT, static_cast<WPARAM>(sel),
                        reinterpret_cast<LPARAM>(keyword));
            v.found = v.file->topics_for_keyword(keyword);
        }
    }
    fill_list(v, kTopics, v.found);
    if (!v.found.empty()) {
        SendMessage(child(v, kTopics), LB_SETCURSEL, 0, 0);
    }
}

void fill_keywords(Viewer& v, const std::string& prefix) {
    HWND keywords = child(v, kKeywords);
    SendMessage(keywords, LB_RESETCONTENT, 0, 0);
    for (const std::string& k : v.file->keywords_with_prefix(prefix)) {
        SendMessage(keywords, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                    reinterpret_cast<LPARAM>(k.c_str()));
    }
    SendMessage(keywords, LB_SETCURSEL, 0, 0);
    fill_found(v);
}

void show_search(Viewer& v, const std::string& key) {
    if (!v.file) {
        show_message(v, v.error);
        return;
    }
    remember(v);
    v.mode = Mode::search;
    SetWindowText(child(v, kEdit), key.c_str());
    fill_keywords(v, key);
    layout(v);
    SetFocus(child(v, kEdit));
}

void open_found(Viewer& v) {
    const int sel = static_cast<int>(SendMessage(child(v, kTopics), LB_GETCURSEL, 0, 0));
    if (sel >= 0 && sel < static_cast<int>(v.found.size())) {
        show_topic(v, v.found[static_cast<std::size_t>(sel)]);
    }
}

void back(Viewer& v) {
    while (!v.history.empty()) {
        const std::string id = v.history.back();
        v.history.pop_back();
        if (const HelpTopic* t = v.file ? v.file->find(id) : nullptr) {
            show_topic(v, t, false);
            return;
        }
    }
    layout(v);
}

void command(Viewer& v, WORD id, WORD code) {
    switch (id) {
    case kContents:
        show_contents(v);
        break;
    case kSearch:
        show_search(v, "");
        break;
    case kBack:
        back(v);
        break;
    case kList:
        if (code == LBN_DBLCLK) {
            const int sel = static_cast<int>(SendMessage(child(v, kList), LB_GETCURSEL, 0, 0));
            if (sel >= 0 && sel < static_cast<int>(v.listed.size())) {
                show_topic(v, v.listed[static_cast<std::size_t>(sel)]);
            }
        }
        break;
    case kEdit:
        if (code == EN_CHANGE && v.mode == Mode::search) {
            char prefix[256] = {};
            GetWindowText(child(v, kEdit), prefix, sizeof prefix);
            fill_keywords(v, prefix);
        }
        break;
    case kKeywords:
        if (code == LBN_SELCHANGE) {
            fill_found(v);
        } else if (code == LBN_DBLCLK) {
            fill_found(v);
            open_found(v);
        }
        break;
    case kTopics:
        if (code == LBN_DBLCLK) {
            open_found(v);
        }
        break;
    case kGoTo:
        open_found(v);
        break;
    default:
        break;
    }
}

// The viewer is a window, not a dialog, so Enter reaches its lists and its
// search field as a key: a list opens its selected topic as a double click
// does, the search field goes to the selected topic as Go To does.
WNDPROC g_list_proc = nullptr;
WNDPROC g_edit_proc = nullptr;

LRESULT CALLBACK enter_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const WORD id = static_cast<WORD>(GetDlgCtrlID(hwnd));
    const WNDPROC base = id == kEdit ? g_edit_proc : g_list_proc;
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        HWND parent = GetParent(hwnd);
        if (id == kEdit) {
            SendMessage(parent, WM_COMMAND, kGoTo,
                        command_lparam(child_of(parent, kGoTo), BN_CLICKED));
        } else {
            SendMessage(parent, WM_COMMAND, id, command_lparam(hwnd, LBN_DBLCLK));
        }
        return 0;
    }
    if (message == WM_CHAR && wParam == '\r') {
        return 0; // spent as the key above
    }
    return base != nullptr ? CallWindowProc(base, hwnd, message, wParam, lParam)
                           : DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK viewer_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Viewer* v = viewer_of(hwnd);
    switch (message) {
    case WM_SIZE:
        if (v != nullptr) {
            layout(*v);
        }
        return 0;
    case WM_COMMAND:
        if (v != nullptr) {
            command(*v, wParam, crack_command(wParam, lParam).code);
        }
        return 0;
    case WM_CTLCOLOR: {
        // The viewer's labels and buttons sit on its button-face background.
        const CtlColor color = crack_ctlcolor(wParam, lParam);
        return ctlcolor_result(win16::user::controls::default_ctl_color(color.dc, color.kind));
    }
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        const gdi::GdiObject<HBRUSH> brush(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
        FillRect(HDC(static_cast<uint16_t>(wParam)), &r, brush.get());
        return 1;
    }
    case WM_DESTROY:
        for (auto it = viewers().begin(); it != viewers().end(); ++it) {
            if (it->second->hwnd == hwnd) {
                for (HFONT font : {it->second->title_font, it->second->dialog_font}) {
                    if (font) {
                        DeleteObject(font);
                    }
                }
                viewers().erase(it);
                break;
            }
        }
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

bool g_registered = false;

void register_classes() {
    if (g_registered) {
        return;
    }
    g_registered = true;
    win16::user::register_standard_classes();
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = viewer_proc;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.lpszClassName = kViewerClass;
    RegisterClass(&wc);
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = pane_proc;
    wc.lpszClassName = kPaneClass;
    RegisterClass(&wc);
}

void load(Viewer& v) {
    HelpParse parsed = v.key.empty() ? parse_help(help_on_help_text()) : load_help_file(v.key);
    v.file = std::move(parsed.file);
    v.error = v.file ? std::string() : "The help file could not be used: " + parsed.error + ".";
}

Viewer* open_viewer(const std::string& key) {
    auto it = viewers().find(key);
    if (it != viewers().end() && IsWindow(it->second->hwnd)) {
        Viewer& v = *it->second;
        if (!v.file) {
            load(v);
        }
        return &v;
    }
    register_classes();
    auto v = std::make_unique<Viewer>();
    v->key = key;
    load(*v);
    Viewer* raw = v.get();
    viewers()[key] = std::move(v);

    const int dpi = [] {
        const gdi::WindowDc screen(GetDC(HWND()));
        return GetDeviceCaps(screen.get(), LOGPIXELSY);
    }();
    raw->title_font = CreateFont(-(14 * dpi / 72), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    // The font the dialog manager gives a dialog of 8 points.
    raw->dialog_font = CreateFont(-((8 * dpi + 36) / 72), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");

    std::string caption = "Help";
    if (raw->file && !raw->file->title.empty()) {
        caption = raw->file->title;
    } else if (!key.empty()) {
        const auto slash = key.find_last_of("/\\");
        caption = "Help - " + (slash == std::string::npos ? key : key.substr(slash + 1));
    }
    const int sw = GetSystemMetrics(SM_CXSCREEN);
    const int sh = GetSystemMetrics(SM_CYSCREEN);
    const int w = std::max(320, sw * 3 / 5);
    const int h = std::max(240, sh * 4 / 5);
    HWND hwnd = CreateWindow(kViewerClass, caption.c_str(), WS_OVERLAPPEDWINDOW, sw - w - 8,
                             (sh - h) / 2, w, h, HWND(), HMENU(), HINSTANCE(), nullptr);
    if (!hwnd) {
        viewers().erase(key);
        return nullptr;
    }
    raw->hwnd = hwnd;
    struct ChildWindow {
        const char* cls;
        const char* text;
        DWORD style;
        WORD id;
    };
    const ChildWindow children[] = {
        {"BUTTON", "&Contents", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, kContents},
        {"BUTTON", "&Search...", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, kSearch},
        {"BUTTON", "&Back", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, kBack},
        {kPaneClass, "", WS_BORDER, kPane},
        {"LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_TABSTOP, kList},
        {"STATIC", "Type a &word, or select one from the list:", SS_LEFT, kKeywordLabel},
        {"EDIT", "", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kEdit},
        {"LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_TABSTOP, kKeywords},
        {"STATIC", "&Topics found:", SS_LEFT, kTopicsLabel},
        {"BUTTON", "&Go To", BS_DEFPUSHBUTTON | WS_TABSTOP, kGoTo},
        {"LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_TABSTOP, kTopics},
    };
    for (const ChildWindow& c : children) {
        HWND control = CreateWindow(c.cls, c.text, WS_CHILD | c.style, 0, 0, 10, 10, hwnd,
                                    HMENU(c.id), HINSTANCE(), nullptr);
        if (control && std::string(c.cls) != kPaneClass) {
            SendMessage(control, WM_SETFONT, raw->dialog_font.value, 0);
        }
        if (control && (c.id == kList || c.id == kKeywords || c.id == kTopics || c.id == kEdit)) {
            const WNDPROC base = SubclassWindow(control, enter_proc);
            (c.id == kEdit ? g_edit_proc : g_list_proc) = base;
        }
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    return raw;
}

} // namespace

} // namespace win16::help

using namespace win16::help;

extern "C" {

BOOL WINAPI WinHelp(HWND hwnd, LPCSTR lpszHelpFile, UINT fuCommand, uintptr_t dwData) {
    (void)hwnd;
    if (fuCommand == HELP_QUIT) {
        if (lpszHelpFile == nullptr) {
            return TRUE;
        }
        auto it = viewers().find(lpszHelpFile);
        if (it != viewers().end() && IsWindow(it->second->hwnd)) {
            DestroyWindow(it->second->hwnd);
        }
        return TRUE;
    }
    std::string key;
    if (fuCommand != HELP_HELPONHELP) {
        if (lpszHelpFile == nullptr || lpszHelpFile[0] == '\0') {
            return FALSE;
        }
        key = lpszHelpFile;
    }
    Viewer* v = open_viewer(key);
    if (v == nullptr) {
        return FALSE;
    }
    const char* text = reinterpret_cast<const char*>(dwData);
    if (!v->file) {
        show_message(*v, v->error);
    } else {
        switch (fuCommand) {
        case HELP_CONTEXT:
        case HELP_CONTEXTPOPUP:
            if (const HelpTopic* t = v->file->by_context(static_cast<uint32_t>(dwData))) {
                show_topic(*v, t);
            } else {
                show_message(*v, "This help file has no topic for context number " +
                                     std::to_string(static_cast<uint32_t>(dwData)) + ".");
            }
            break;
        case HELP_SETINDEX:
            v->contents_context = static_cast<uint32_t>(dwData);
            return TRUE;
        case HELP_KEY: {
            const std::string k = text != nullptr ? text : "";
            const auto topics = v->file->topics_for_keyword(k);
            if (topics.size() == 1) {
                show_topic(*v, topics.front());
            } else {
                show_search(*v, k);
            }
            break;
        }
        case HELP_PARTIALKEY:
            show_search(*v, text != nullptr ? text : "");
            break;
        default:
            show_contents(*v);
            break;
        }
    }
    BringWindowToTop(v->hwnd);
    SetActiveWindow(v->hwnd);
    return TRUE;
}

} // extern "C"
