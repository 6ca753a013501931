// Windows destroyed by the program while the window manager is in the
// middle of sending to them (or to their relatives): the window manager
// notices, goes on with whatever is left, and never touches the dead window.
// Run under the address sanitizer, each of these reads freed memory if a
// raw pointer is trusted after the send.
#include <gtest/gtest.h>

#include <vector>

#include "test_windows.h"
#include "testing/harness.h"
#include "testing/recorder.h"
#include "user/state.h"

namespace win16::testing {
namespace {

using user::find_window;
using user::WindowRef;

class ReentrantDestroyTest : public ::testing::Test {
protected:
    Session session;
    void SetUp() override { handlers().clear(); }
};

TEST_F(ReentrantDestroyTest, ReferenceReadsGoneOnceItsWindowIsDestroyedInsideASend) {
    session.run_task([] {
        register_test_classes();
        HWND h = make_top("doomed", 0, 0, 100, 100, WS_POPUP);
        const WindowRef ref(find_window(h));
        EXPECT_TRUE(ref.alive());
        handlers()[WM_USER] = [](HWND self, WPARAM, LPARAM) -> LRESULT {
            DestroyWindow(self);
            return 0;
        };
        SendMessage(h, WM_USER, 0, 0);
        EXPECT_FALSE(ref.alive());
        EXPECT_EQ(ref.get(), nullptr);
        EXPECT_EQ(ref.hwnd(), h);
        handlers().clear();

        // Windows made later, one of them in the dead window's slot, are
        // never reached through the old handle or the reference.
        bool slot_reused = false;
        for (uint32_t i = 0; i < user::kWindowSlots && !slot_reused; ++i) {
            HWND later = make_top("later", 0, 0, 10, 10, WS_POPUP);
            if (!later) {
                ADD_FAILURE() << "no window " << i;
                break;
            }
            EXPECT_NE(later, h);
            EXPECT_FALSE(IsWindow(h));
            EXPECT_EQ(ref.get(), nullptr);
            slot_reused =
                (later.value - 1) % user::kWindowSlots == (h.value - 1) % user::kWindowSlots;
            DestroyWindow(later);
        }
        EXPECT_TRUE(slot_reused);
        return 0;
    });
}

TEST_F(ReentrantDestroyTest, ChildDestroyedByItsSiblingsDestroyIsDestroyedOnce) {
    MessageRecorder rec({"TestChild"});
    rec.ignore(kPaintNoise);
    session.run_task([&] {
        register_test_classes();
        HWND top = make_top("parent", 0, 0, 300, 200, WS_POPUP);
        HWND a = make_child(top, 1, 0, 0, 20, 20);
        HWND b = make_child(top, 2, 30, 0, 20, 20);
        // Whichever child hears of its destruction first destroys the other.
        handlers()[WM_DESTROY] = [a, b](HWND self, WPARAM, LPARAM) -> LRESULT {
            if (self == a || self == b)
                DestroyWindow(self == a ? b : a);
            return 0;
        };
        rec.clear();
        DestroyWindow(top);
        EXPECT_FALSE(IsWindow(a));
        EXPECT_FALSE(IsWindow(b));
        return 0;
    });
    int destroys = 0, nc_destroys = 0;
    for (const Recorded& r : rec.messages()) {
        destroys += r.message == WM_DESTROY;
        nc_destroys += r.message == WM_NCDESTROY;
    }
    EXPECT_EQ(destroys, 2);
    EXPECT_EQ(nc_destroys, 2);
}

TEST_F(ReentrantDestroyTest, WindowDestroyedDuringItsOwnCreationFailsTheCreation) {
    // Each message of CreateWindow in turn destroys the window and lets
    // creation go on; CreateWindow must give up and return no window.
    for (UINT message : {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                         WM_SHOWWINDOW, WM_WINDOWPOSCHANGING}) {
        SCOPED_TRACE(message_name(message));
        session.run_task([message] {
            register_test_classes();
            handlers().clear();
            // TRUE: WM_NCCREATE lets creation go on, WM_CREATE does not refuse.
            handlers()[message] = [](HWND self, WPARAM, LPARAM) -> LRESULT {
                DestroyWindow(self);
                return TRUE;
            };
            HWND h = make_top("short-lived", 0, 0, 100, 100);
            EXPECT_FALSE(h);
            EXPECT_FALSE(FindWindow("TestWnd", "short-lived"));
            handlers().clear();
            return 0;
        });
    }
    // A parent that destroys itself on hearing of its child takes the child
    // with it.
    session.run_task([] {
        HWND parent = make_top("parent", 0, 0, 100, 100, WS_POPUP);
        handlers()[WM_PARENTNOTIFY] = [](HWND self, WPARAM, LPARAM) -> LRESULT {
            DestroyWindow(self);
            return 0;
        };
        EXPECT_FALSE(make_child(parent, 1, 0, 0, 10, 10));
        EXPECT_FALSE(IsWindow(parent));
        handlers().clear();
        return 0;
    });
}

TEST_F(ReentrantDestroyTest, BroadcastSkipsWindowsAnEarlierReceiverDestroyed) {
    MessageRecorder rec({"TestWnd"});
    session.run_task([&] {
        register_test_classes();
        HWND first = make_top("one", 0, 0, 50, 50, WS_POPUP);
        HWND second = make_top("two", 60, 0, 50, 50, WS_POPUP);
        handlers()[WM_USER + 7] = [first, second](HWND self, WPARAM, LPARAM) -> LRESULT {
            DestroyWindow(self == first ? second : first);
            return 0;
        };
        rec.clear();
        SendMessage(HWND_BROADCAST, WM_USER + 7, 0, 0);
        EXPECT_NE(IsWindow(first), IsWindow(second));
        return 0;
    });
    int received = 0;
    for (const Recorded& r : rec.messages())
        received += r.message == WM_USER + 7;
    EXPECT_EQ(received, 1);
}

TEST_F(ReentrantDestroyTest, ClickWhoseMouseActivateDestroysTheTopLevelWindow) {
    HTASK task = session.start_client("clicks", [] { register_test_classes(); });
    HWND other{}, top{}, child{};
    session.call_in(task, [&] {
        top = make_top("behind", 100, 100, 200, 100, WS_POPUP | WS_VISIBLE);
        child = make_child(top, 1, 20, 20, 40, 30);
        other = make_top("front", 400, 100, 100, 100, WS_POPUP | WS_VISIBLE);
        handlers()[WM_MOUSEACTIVATE] = [top](HWND, WPARAM, LPARAM) -> LRESULT {
            DestroyWindow(top);
            return MA_ACTIVATE;
        };
    });
    session.click(130, 130);
    session.run_until_idle();
    session.call_in(task, [&] {
        EXPECT_FALSE(IsWindow(top));
        EXPECT_FALSE(IsWindow(child));
        EXPECT_TRUE(IsWindow(other));
        handlers().clear();
    });
}

TEST_F(ReentrantDestroyTest, WindowThatDestroysItselfOnDeactivationIsNamedToItsSuccessor) {
    MessageRecorder rec({"TestWnd"});
    rec.ignore(kPaintNoise);
    HWND old{};
    session.run_task([&] {
        register_test_classes();
        old = make_top("old", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
        HWND next = make_top("new", 200, 0, 100, 100, WS_POPUP);
        EXPECT_EQ(GetActiveWindow(), old);
        handlers()[WM_ACTIVATE] = [&old](HWND self, WPARAM wp, LPARAM) -> LRESULT {
            if (self == old && wp == WA_INACTIVE)
                DestroyWindow(self);
            return 0;
        };
        rec.clear();
        ShowWindow(next, SW_SHOW);
        EXPECT_FALSE(IsWindow(old));
        EXPECT_EQ(GetActiveWindow(), next);
        handlers().clear();
        return 0;
    });
    std::vector<WORD> named;
    for (const Recorded& r : rec.messages())
        if (r.message == WM_ACTIVATE && r.wParam == WA_ACTIVE)
            named.push_back(LOWORD(r.lParam));
    // WM_ACTIVATE names the window that was active before, gone or not.
    EXPECT_EQ(named, std::vector<WORD>{old.value});
}

TEST_F(ReentrantDestroyTest, WindowDestroyedByItsFramePaintLeavesItsSiblingsPainted) {
    HTASK task = session.start_client("paint", [] { register_test_classes(); });
    HWND top{}, doomed{}, sibling{};
    int sibling_paints = 0;
    session.call_in(task, [&] {
        top = make_top("frame", 0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
        doomed = CreateWindow("TestChild", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 50, 50,
                              top, HMENU(1), HINSTANCE(), nullptr);
        sibling = CreateWindow("TestChild", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 100, 10, 50, 50,
                               top, HMENU(2), HINSTANCE(), nullptr);
    });
    session.run_until_idle();
    session.call_in(task, [&] {
        handlers()[WM_NCPAINT] = [&doomed](HWND self, WPARAM wp, LPARAM lp) -> LRESULT {
            if (self == doomed) {
                DestroyWindow(self);
                return 0;
            }
            return DefWindowProc(self, WM_NCPAINT, wp, lp);
        };
        handlers()[WM_PAINT] = [&](HWND self, WPARAM, LPARAM) -> LRESULT {
            PAINTSTRUCT ps;
            BeginPaint(self, &ps);
            EndPaint(self, &ps);
            sibling_paints += self == sibling;
            return 0;
        };
        // Only the frame of the doomed child is due: the search for
        // something to paint sends its WM_NCPAINT itself.
        RedrawWindow(doomed, nullptr, HRGN(), RDW_INVALIDATE | RDW_FRAME);
        ValidateRect(doomed, nullptr);
        InvalidateRect(sibling, nullptr, TRUE);
    });
    session.run_until_idle();
    session.call_in(task, [&] {
        EXPECT_FALSE(IsWindow(doomed));
        EXPECT_TRUE(IsWindow(sibling));
        handlers().clear();
    });
    EXPECT_EQ(sibling_paints, 1);
}

TEST_F(ReentrantDestroyTest, WindowDestroyedWhileBeginPaintErasesItsBackground) {
    session.run_task([] {
        register_test_classes();
        HWND h = make_top("erased", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
        handlers()[WM_ERASEBKGND] = [](HWND self, WPARAM, LPARAM) -> LRESULT {
            DestroyWindow(self);
            return TRUE;
        };
        InvalidateRect(h, nullptr, TRUE);
        UpdateWindow(h); // the default WM_PAINT calls BeginPaint
        EXPECT_FALSE(IsWindow(h));
        handlers().clear();
        return 0;
    });
}

// Activation, the focus and the capture leave a window as it goes: during
// its WM_DESTROY they already name its successor (or nothing), and once it
// is gone they never name it, even when it took one of them again in its
// WM_DESTROY.
TEST_F(ReentrantDestroyTest, ActivationFocusAndCaptureNeverNameADestroyedWindow) {
    enum Held { Active, Focus, Capture };
    enum Who { Nobody, Top, Child, Other };
    struct Case {
        const char* name;
        Held held;
        Who holder;    // the window that has it
        Who destroyed; // the holder or its parent
        bool retake;   // the holder asks for it again in its WM_DESTROY
        bool hidden;   // the holder is not visible: nothing hides it before WM_DESTROY
        Who successor;
    };
    const Case kCases[] = {
        {"active window", Active, Top, Top, false, false, Other},
        {"active window retaking it", Active, Top, Top, true, false, Other},
        {"focused child", Focus, Child, Child, false, false, Top},
        {"focused hidden child", Focus, Child, Child, false, true, Top},
        {"focused child retaking it", Focus, Child, Child, true, false, Top},
        {"focused child's parent", Focus, Child, Top, false, false, Other},
        {"focused window", Focus, Top, Top, false, false, Other},
        {"capturing child", Capture, Child, Child, false, false, Nobody},
        {"capturing hidden child", Capture, Child, Child, false, true, Nobody},
        {"capturing child retaking it", Capture, Child, Child, true, false, Nobody},
        {"capturing child's parent", Capture, Child, Top, false, false, Nobody},
        {"capturing window", Capture, Top, Top, false, false, Nobody},
    };
    auto held = [](Held h) {
        return h == Active ? GetActiveWindow() : h == Focus ? GetFocus() : GetCapture();
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        session.run_task([&] {
            register_test_classes();
            handlers().clear();
            HWND other = make_top("other", 200, 0, 100, 100, WS_POPUP | WS_VISIBLE);
            HWND top = make_top("top", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
            HWND child = make_child(top, 1, 10, 10, 20, 20, WS_CHILD | (c.hidden ? 0 : WS_VISIBLE));
            const HWND of[] = {HWND(), top, child, other};
            const HWND holder = of[c.holder];
            EXPECT_EQ(GetActiveWindow(), top);
            if (c.held == Focus)
                SetFocus(holder);
            if (c.held == Capture)
                SetCapture(holder);
            EXPECT_EQ(held(c.held), holder);

            HWND during{};
            bool destroyed = false;
            handlers()[WM_DESTROY] = [&](HWND self, WPARAM, LPARAM) -> LRESULT {
                if (self != holder)
                    return 0;
                destroyed = true;
                during = held(c.held);
                if (c.retake && c.held == Active)
                    SetActiveWindow(self);
                if (c.retake && c.held == Focus)
                    SetFocus(self);
                if (c.retake && c.held == Capture)
                    SetCapture(self);
                return 0;
            };
            DestroyWindow(of[c.destroyed]);
            handlers().clear();
            EXPECT_TRUE(destroyed);
            EXPECT_FALSE(IsWindow(holder));
            EXPECT_EQ(during, of[c.successor]);
            EXPECT_EQ(held(c.held), of[c.successor]);
            // Nothing is left that a click or a key could reach the dead
            // window by.
            EXPECT_EQ(GetCapture(), HWND());
            DestroyWindow(top);
            DestroyWindow(other);
            return 0;
        });
    }
}

TEST_F(ReentrantDestroyTest, OwnedWindowThatDestroysItsOwnerNamesNoOwnerAfterwards) {
    session.run_task([] {
        register_test_classes();
        HWND owner = make_top("owner", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
        HWND owned = CreateWindow("TestWnd", "owned", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, owner,
                                  HMENU(), HINSTANCE(), nullptr);
        EXPECT_EQ(GetWindowWord(owned, GWW_HWNDPARENT), owner.value);
        // The owner goes while its owned window is already being destroyed,
        // so it cannot take that window with it; the owned window's last
        // messages ask after its owner.
        std::vector<WORD> asked;
        handlers()[WM_DESTROY] = [&](HWND self, WPARAM, LPARAM) -> LRESULT {
            if (self == owned)
                DestroyWindow(owner);
            return 0;
        };
        handlers()[WM_NCDESTROY] = [&](HWND self, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (self == owned)
                asked.push_back(GetWindowWord(self, GWW_HWNDPARENT));
            return DefWindowProc(self, WM_NCDESTROY, wParam, lParam);
        };
        DestroyWindow(owned);
        handlers().clear();
        EXPECT_FALSE(IsWindow(owner));
        EXPECT_FALSE(IsWindow(owned));
        EXPECT_EQ(asked, std::vector<WORD>{0});
        return 0;
    });
}

} // namespace
} // namespace win16::testing
