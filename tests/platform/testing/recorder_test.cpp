// The recorder tells how each message arrived: sent within the task, sent
// from another task, posted and dispatched, or handed on to DefWindowProc.
#include <gtest/gtest.h>

#include "testing/harness.h"
#include "testing/recorder.h"

namespace win16::testing {
namespace {

constexpr UINT kHandled = WM_USER + 1; // the procedure answers it itself

LRESULT CALLBACK chooser(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kHandled)
        return 1;
    return DefWindowProc(h, m, w, l);
}

void register_chooser() {
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = chooser;
    wc.lpszClassName = "Chooser";
    RegisterClass(&wc);
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner = session.start_client("owner", register_chooser);
        session.call_in(owner, [&] {
            window = CreateWindow("Chooser", "c", WS_POPUP, 0, 0, 10, 10, HWND(), HMENU(),
                                  HINSTANCE(), nullptr);
        });
        ASSERT_TRUE(window);
    }
    // A message sent within the owner's task, one posted to it, and one
    // sent from another task.
    void deliver_three(MessageRecorder& rec) {
        rec.clear();
        session.call_in(owner, [&] {
            SendMessage(window, kHandled, 1, 0);
            SendMessage(window, WM_USER + 2, 2, 0);
            PostMessage(window, WM_USER + 3, 3, 0);
        });
        HTASK other = session.start_client("other");
        session.call_in(other, [&] { SendMessage(window, WM_USER + 4, 4, 0); });
    }

    Session session;
    HTASK owner{};
    HWND window{};
};

TEST_F(RecorderTest, SentPostedAndDefWindowProcAreToldApart) {
    MessageRecorder rec({"Chooser"});
    rec.record_defwindowproc();
    deliver_three(rec);
    EXPECT_TRUE(rec.matches({
        sent(kHandled),
        sent(WM_USER + 2),
        defwindowproc(WM_USER + 2),
        posted(WM_USER + 3),
        defwindowproc(WM_USER + 3),
        sent(WM_USER + 4),
        defwindowproc(WM_USER + 4),
    }));
    // How a message came is part of the row: a posted one is not sent.
    auto wrong = rec.matches(
        {sent(kHandled), sent(WM_USER + 2), defwindowproc(WM_USER + 2), sent(WM_USER + 3)});
    ASSERT_FALSE(wrong);
    EXPECT_NE(std::string(wrong.message()).find("Chooser posted WM_USER+3"), std::string::npos)
        << wrong.message();
    // A row that leaves the delivery open takes any.
    EXPECT_TRUE(rec.matches({{kHandled},
                             {WM_USER + 2},
                             {WM_USER + 2},
                             {WM_USER + 3},
                             {WM_USER + 3},
                             {WM_USER + 4},
                             {WM_USER + 4}}));
}

TEST_F(RecorderTest, DefWindowProcCallsAreLeftOutUnlessAskedFor) {
    MessageRecorder rec({"Chooser"});
    deliver_three(rec);
    EXPECT_TRUE(
        rec.matches({sent(kHandled), sent(WM_USER + 2), posted(WM_USER + 3), sent(WM_USER + 4)}));
}

// What DefWindowProc does in turn is recorded where it happens: SC_CLOSE
// sends WM_CLOSE, whose default destroys the window.
TEST_F(RecorderTest, MessagesSentByDefWindowProcFollowItsCall) {
    MessageRecorder rec({"Chooser"});
    rec.record_defwindowproc();
    rec.ignore({WM_NCDESTROY, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCACTIVATE, WM_ACTIVATE,
                WM_ACTIVATEAPP, WM_KILLFOCUS, WM_SHOWWINDOW});
    session.call_in(owner, [&] { SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
    EXPECT_TRUE(rec.matches({
        sent(WM_SYSCOMMAND),
        defwindowproc(WM_SYSCOMMAND),
        sent(WM_CLOSE),
        defwindowproc(WM_CLOSE),
        sent(WM_DESTROY),
        defwindowproc(WM_DESTROY),
    }));
    EXPECT_FALSE(session.is_window(window));
}

} // namespace
} // namespace win16::testing
