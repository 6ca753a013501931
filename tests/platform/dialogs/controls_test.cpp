// The standard controls: their messages, notifications and input.
#include "session_support.h"

#include <filesystem>
#include <string>
#include <vector>

#include "win16/gdi.h"

namespace {

using namespace dialog_tests;

std::vector<std::pair<WORD, WORD>> g_notes; // (id, code) of WM_COMMAND to the parent
HBRUSH g_static_brush;

LRESULT CALLBACK parent_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        g_notes.emplace_back(wParam, HIWORD(static_cast<DWORD>(lParam)));
        return 0;
    }
    if (message == WM_CTLCOLOR && HIWORD(static_cast<DWORD>(lParam)) == CTLCOLOR_STATIC &&
        g_static_brush) {
        return static_cast<uint16_t>(g_static_brush);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        g_notes.clear();
        client = s.start_client("client");
        s.call_in(client, [&] { parent = make_owner(parent_proc, "ControlParent"); });
    }
    HWND make(const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
        HWND made;
        s.call_in(client, [&] {
            made = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                HMENU(static_cast<uint16_t>(id)), HINSTANCE(), nullptr);
        });
        return made;
    }
    LRESULT send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        LRESULT r = 0;
        s.call_in(client, [&] { r = SendMessage(hwnd, message, wParam, lParam); });
        return r;
    }
    std::string text_of(HWND hwnd) {
        char buffer[256] = {};
        s.call_in(client, [&] { GetWindowText(hwnd, buffer, sizeof buffer); });
        return buffer;
    }
    void focus(HWND hwnd) {
        s.call_in(client, [&] { SetFocus(hwnd); });
    }
    POINT screen(HWND hwnd, int x, int y) {
        POINT p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        s.call_in(client, [&] { ClientToScreen(hwnd, &p); });
        return p;
    }
    Session s;
    HTASK client;
    HWND parent;
};

// A bordered list keeps its edge out of the client area, as Win16 keeps
// WS_BORDER: the client area holds whole items and nothing else.
class BorderedList : public ::testing::TestWithParam<const char*> {};

TEST_P(BorderedList, HasOnlyItsItemsInTheClientArea) {
    const std::filesystem::path windir = use_density(GetParam());
    {
        Session s;
        const HTASK client = s.start_client("client");
        HWND parent{}, list{};
        int row = 0;
        RECT inside{}, outside{};
        POINT origin{0, 0};
        s.call_in(client, [&] {
            parent = make_owner(parent_proc, "ListParent");
            list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 10,
                                10, 120, 100, parent, HMENU(5), HINSTANCE(), nullptr);
            row = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
            // Four items and the edge, and a few pixels that cut a fifth.
            SetWindowPos(list, HWND(), 0, 0, 120, 4 * row + 4 + 5, SWP_NOMOVE | SWP_NOZORDER);
            GetClientRect(list, &inside);
            GetWindowRect(list, &outside);
            ClientToScreen(list, &origin);
        });
        ASSERT_GT(row, 0);
        EXPECT_EQ(inside.bottom, 4 * row);
        EXPECT_EQ(inside.right, 120 - 4);
        EXPECT_EQ(outside.bottom - outside.top, 4 * row + 4);
        EXPECT_EQ(origin.x, outside.left + 2);
        EXPECT_EQ(origin.y, outside.top + 2);
        // The sunken edge is drawn around it: shadow outside, black inside.
        EXPECT_EQ(s.pixel(outside.left + 5, outside.top), 0x808080u);
        EXPECT_EQ(s.pixel(outside.left + 5, outside.top + 1), 0x000000u);
    }
    std::filesystem::remove_all(windir);
}

INSTANTIATE_TEST_SUITE_P(Densities, BorderedList, ::testing::Values("96", "120"));

TEST_F(Controls, ListBoxSortedAndUnsortedContents) {
    HWND sorted = make("LISTBOX", "", LBS_SORT | LBS_NOTIFY, 1, 10, 10, 120, 100);
    HWND plain = make("LISTBOX", "", 0, 2, 140, 10, 120, 100);
    for (const char* t : {"pear", "Apple", "fig", "apricot"}) {
        send(sorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        send(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    }
    auto items = [&](HWND list) {
        std::vector<std::string> out;
        const int n = static_cast<int>(send(list, LB_GETCOUNT));
        for (int i = 0; i < n; ++i) {
            char buffer[64] = {};
            EXPECT_EQ(send(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer)),
                      send(list, LB_GETTEXTLEN, i));
            out.emplace_back(buffer);
        }
        return out;
    };
    EXPECT_EQ(items(sorted), (std::vector<std::string>{"Apple", "apricot", "fig", "pear"}));
    EXPECT_EQ(items(plain), (std::vector<std::string>{"pear", "Apple", "fig", "apricot"}));
    EXPECT_EQ(send(plain, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("kiwi")), 1);
    EXPECT_EQ(
        send(plain, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("lime")), 5);
    EXPECT_EQ(send(plain, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("x")), LB_ERR);
    EXPECT_EQ(send(sorted, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("AP")),
              0);
    EXPECT_EQ(send(sorted, LB_FINDSTRING, 0, reinterpret_cast<LPARAM>("ap")), 1); // starts after 0
    EXPECT_EQ(send(sorted, LB_FINDSTRING, 1, reinterpret_cast<LPARAM>("ap")), 0); // wraps round
    EXPECT_EQ(send(sorted, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("zz")),
              LB_ERR);
    EXPECT_EQ(send(sorted, LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(send(sorted, LB_SETCURSEL, 2), 2);
    EXPECT_EQ(send(sorted, LB_GETCURSEL), 2);
    EXPECT_EQ(send(sorted, LB_DELETESTRING, 0), 3); // the selection moves with its item
    EXPECT_EQ(send(sorted, LB_GETCURSEL), 1);
    EXPECT_EQ(send(sorted, LB_DELETESTRING, 1), 2);
    EXPECT_EQ(send(sorted, LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(send(sorted, LB_DELETESTRING, 7), LB_ERR);
    EXPECT_EQ(send(sorted, LB_GETTEXT, 9, 0), LB_ERR);
    send(sorted, LB_RESETCONTENT);
    EXPECT_EQ(send(sorted, LB_GETCOUNT), 0);
    EXPECT_TRUE(g_notes.empty()); // programs' own changes notify nobody
}

WNDPROC g_list_proc = nullptr;
int g_ends_kept = 0;

// A subclass that keeps WM_NCDESTROY from the control.
LRESULT CALLBACK keep_end_from_list(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) {
        ++g_ends_kept;
        return 0;
    }
    return CallWindowProc(g_list_proc, hwnd, message, wParam, lParam);
}

// A list's items go with the window even when a subclass keeps WM_NCDESTROY
// from it: a list made later under the same handle value (once the handle's
// generations have wrapped) starts empty.
TEST_F(Controls, AListsStateGoesWithItsWindowWhateverItsSubclassDoes) {
    s.call_in(client, [&] {
        const HWND old = CreateWindow("LISTBOX", "", WS_CHILD, 0, 0, 50, 50, parent,
                                      HMENU(static_cast<uint16_t>(1)), HINSTANCE(), nullptr);
        SendMessage(old, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("holly"));
        g_list_proc = SubclassWindow(old, keep_end_from_list);
        ASSERT_TRUE(g_list_proc);
        DestroyWindow(old);
        ASSERT_FALSE(IsWindow(old));
        ASSERT_EQ(g_ends_kept, 1);
        // Every window value comes back within the table's values.
        bool reused = false;
        for (int made = 0; made < 0x10000 && !reused; ++made) {
            const HWND list = CreateWindow("LISTBOX", "", WS_CHILD, 0, 0, 50, 50, parent,
                                           HMENU(static_cast<uint16_t>(2)), HINSTANCE(), nullptr);
            ASSERT_TRUE(list);
            if (list == old) {
                reused = true;
                EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
            }
            DestroyWindow(list);
        }
        EXPECT_TRUE(reused);
    });
}

TEST_F(Controls, ListBoxesShowWholeItemsUnlessToldNotTo) {
    struct Case {
        const char* name;
        DWORD style;
        int height;
        bool integral;
    };
    const Case cases[] = {
        {"cut item", 0, 90, true},
        {"taller list", LBS_NOTIFY, 171, true},
        {"no integral height", LBS_NOINTEGRALHEIGHT, 90, false},
    };
    auto client_height = [&](HWND list) {
        RECT r{};
        s.call_in(client, [&] { GetClientRect(list, &r); });
        return r.bottom - r.top;
    };
    constexpr int kEdges = 4; // the sunken edge, two pixels each side
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND list = make("LISTBOX", "", c.style, 30, 10, 10, 120, c.height);
        const int row = static_cast<int>(send(list, LB_GETITEMHEIGHT));
        ASSERT_GT(row, 0);
        ASSERT_NE((c.height - kEdges) % row, 0) << "a height that cuts an item";
        const int h = client_height(list);
        if (c.integral) {
            EXPECT_EQ((h - kEdges) % row, 0) << h;
            EXPECT_EQ((h - kEdges) / row, (c.height - kEdges) / row); // shortened, never grown
        } else {
            EXPECT_EQ(h, c.height);
        }
        // A larger font changes the item height, and the list fits it again.
        HFONT big{};
        s.call_in(client, [&] {
            big = CreateFont(-23, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        });
        send(list, WM_SETFONT, static_cast<uint16_t>(big), 0);
        const int big_row = static_cast<int>(send(list, LB_GETITEMHEIGHT));
        ASSERT_NE(big_row, row);
        if (c.integral) {
            EXPECT_EQ((client_height(list) - kEdges) % big_row, 0);
        }
        s.call_in(client, [&] {
            DestroyWindow(list);
            DeleteObject(big);
        });
    }
}

// Check boxes and radio buttons grow with the text on a large-font screen:
// 12 pixels at 96 dpi, 15 at 120.
class ButtonMarks : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(ButtonMarks, GrowWithTheScreenDensity) {
    const auto [dpi, size] = GetParam();
    const std::filesystem::path windir = use_density(dpi);
    Session s;
    const HTASK client = s.start_client("client");
    HWND parent{};
    s.call_in(client, [&] { parent = make_owner(parent_proc, "MarkParent"); });
    for (const DWORD kind : {BS_CHECKBOX, BS_RADIOBUTTON}) {
        SCOPED_TRACE(kind);
        HWND button{};
        POINT origin{0, 0};
        s.call_in(client, [&] {
            button = CreateWindow("BUTTON", "Mark", WS_CHILD | WS_VISIBLE | kind, 20, 20, 120, 30,
                                  parent, HMENU(static_cast<uint16_t>(9)), HINSTANCE(), nullptr);
            ClientToScreen(button, &origin);
        });
        s.run_until_idle();
        // The mark's outline across its middle row: from its first dark
        // pixel to its last, short of the label (four pixels further on).
        const int y = origin.y + 15;
        int first = -1, last = -1;
        for (int x = origin.x; x < origin.x + size + 3; ++x) {
            const uint32_t p = s.pixel(x, y);
            if ((p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p >> 16) < 0x40) {
                if (first < 0) {
                    first = x;
                }
                last = x;
            }
        }
        ASSERT_GE(first, 0);
        EXPECT_EQ(last - first + 1, size);
        s.call_in(client, [&] { DestroyWindow(button); });
    }
    std::filesystem::remove_all(windir);
}

INSTANTIATE_TEST_SUITE_P(Densities, ButtonMarks,
                         ::testing::Values(std::make_pair("96", 12), std::make_pair("120", 15)));

TEST_F(Controls, ListBoxMouseKeysNotificationsAndScrollBar) {
    HWND list = make("LISTBOX", "", LBS_NOTIFY, 7, 10, 10, 150, 80);
    for (int i = 0; i < 20; ++i) {
        const std::string t = std::string(1, static_cast<char>('A' + i)) + " port";
        send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
    // Twenty items do not fit: a scroll bar shows.
    const auto tree = s.window_tree();
    const WindowInfo* info = find_info(tree, list);
    ASSERT_NE(info, nullptr);
    const WindowInfo* bar = find_by_class(info->children, "SCROLLBAR");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->visible);

    const int row = static_cast<int>(send(list, LB_GETITEMHEIGHT));
    const POINT first = screen(list, 20, 2 + row / 2);
    const POINT second = screen(list, 20, 2 + row + row / 2);
    s.click(first.x, first.y);
    EXPECT_EQ(send(list, LB_GETCURSEL), 0);
    s.double_click(second.x, second.y);
    EXPECT_EQ(send(list, LB_GETCURSEL), 1);
    s.key(VK_DOWN);
    EXPECT_EQ(send(list, LB_GETCURSEL), 2);
    s.key(VK_END);
    EXPECT_EQ(send(list, LB_GETCURSEL), 19);
    EXPECT_GT(send(list, LB_GETTOPINDEX), 0); // scrolled to show it
    s.key(VK_HOME);
    EXPECT_EQ(send(list, LB_GETCURSEL), 0);
    s.key('K'); // a letter selects the next item starting with it
    EXPECT_EQ(send(list, LB_GETCURSEL), 10);

    std::vector<WORD> codes;
    for (auto [id, code] : g_notes) {
        EXPECT_EQ(id, 7);
        if (code != LBN_SETFOCUS && code != LBN_KILLFOCUS) {
            codes.push_back(code);
        }
    }
    const std::vector<WORD> expected = {LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK,   LBN_SELCHANGE,
                                        LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE};
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(LBN_DBLCLK, 2);
}

TEST_F(Controls, EditTypingLimitCaseAndSelection) {
    HWND edit = make("EDIT", "", WS_BORDER | ES_UPPERCASE | ES_AUTOHSCROLL, 9, 10, 10, 200, 24);
    send(edit, EM_LIMITTEXT, 5);
    focus(edit);
    for (int k : {'C', 'A', 'R', 'O', 'L', 'S', 'X'}) {
        s.key(k);
    }
    EXPECT_EQ(text_of(edit), "CAROL"); // upper case, and no more than the limit
    int changes = 0;
    int maxed = 0;
    for (auto [id, code] : g_notes) {
        changes += code == EN_CHANGE;
        maxed += code == EN_MAXTEXT;
    }
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(maxed, 2);
    EXPECT_EQ(send(edit, EM_GETSEL), static_cast<LRESULT>(MAKELONG(5, 5)));
    s.key(VK_BACK);
    EXPECT_EQ(text_of(edit), "CARO");
    send(edit, EM_SETSEL, 0, MAKELPARAM(1, 3));
    EXPECT_EQ(send(edit, EM_GETSEL), static_cast<LRESULT>(MAKELONG(1, 3)));
    s.key('I'); // replaces the selection
    EXPECT_EQ(text_of(edit), "CIO");
    send(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    EXPECT_EQ(send(edit, EM_GETSEL), static_cast<LRESULT>(MAKELONG(0, 3)));
    s.key(VK_DELETE);
    EXPECT_EQ(text_of(edit), "");
    EXPECT_EQ(send(edit, WM_GETDLGCODE) & DLGC_HASSETSEL, DLGC_HASSETSEL);
}

TEST_F(Controls, EditWithoutAutoScrollRefusesWhatDoesNotFit) {
    HWND edit = make("EDIT", "", WS_BORDER, 9, 10, 10, 40, 24);
    focus(edit);
    for (int i = 0; i < 30; ++i) {
        s.key('W');
    }
    const std::string text = text_of(edit);
    EXPECT_FALSE(text.empty());
    EXPECT_LT(text.size(), 30u);
}

TEST_F(Controls, ButtonsClickCheckAndState) {
    HWND check = make("BUTTON", "&Loud", BS_AUTOCHECKBOX, 20, 10, 10, 100, 20);
    HWND push = make("BUTTON", "Go", BS_PUSHBUTTON, 21, 10, 40, 80, 24);
    HWND radio = make("BUTTON", "One", BS_RADIOBUTTON, 22, 10, 70, 80, 20);
    const POINT c = centre_of(s, check);
    s.click(c.x, c.y);
    EXPECT_EQ(send(check, BM_GETCHECK), 1);
    s.click(c.x, c.y);
    EXPECT_EQ(send(check, BM_GETCHECK), 0);
    // Pressed on the button but released outside: no click.
    const POINT p = centre_of(s, push);
    s.press(p.x, p.y);
    EXPECT_EQ(send(push, BM_GETSTATE) & BST_PUSHED, BST_PUSHED);
    s.move(p.x + 300, p.y);
    s.release(p.x + 300, p.y);
    s.click(p.x, p.y);
    // A plain radio button only tells its parent; the program checks it.
    const POINT r = centre_of(s, radio);
    s.click(r.x, r.y);
    EXPECT_EQ(send(radio, BM_GETCHECK), 0);
    send(radio, BM_SETCHECK, 1);
    EXPECT_EQ(send(radio, BM_GETCHECK), 1);
    send(push, BM_SETSTATE, 1);
    EXPECT_EQ(send(push, BM_GETSTATE) & BST_PUSHED, BST_PUSHED);
    send(push, BM_SETSTATE, 0);
    EXPECT_EQ(send(push, BM_GETSTATE) & BST_PUSHED, 0);
    send(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    EXPECT_EQ(send(push, WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
    const std::vector<std::pair<WORD, WORD>> expected = {
        {20, BN_CLICKED}, {20, BN_CLICKED}, {21, BN_CLICKED}, {22, BN_CLICKED}};
    EXPECT_EQ(g_notes, expected);
}

TEST_F(Controls, FontsAndTheParentsBrush) {
    HFONT font;
    s.call_in(client, [&] {
        font =
            CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    });
    for (const char* cls : {"BUTTON", "STATIC", "LISTBOX", "EDIT", "SCROLLBAR"}) {
        HWND c = make(cls, "x", 0, 30, 300, 10, 60, 30);
        EXPECT_EQ(send(c, WM_GETFONT), 0) << cls;
        send(c, WM_SETFONT, static_cast<uint16_t>(font), 1);
        EXPECT_EQ(send(c, WM_GETFONT), static_cast<uint16_t>(font)) << cls;
        s.call_in(client, [&] { DestroyWindow(c); });
    }
    // The brush a parent answers to WM_CTLCOLOR paints the label.
    s.call_in(client, [&] { g_static_brush = CreateSolidBrush(RGB(0, 128, 0)); });
    HWND label = make("STATIC", "", SS_LEFT, 31, 10, 10, 60, 20);
    s.run_until_idle();
    const POINT at = centre_of(s, label);
    EXPECT_EQ(s.pixel(at.x, at.y), 0x008000u);
}

} // namespace
