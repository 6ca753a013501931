// CALLBACK_WINDOW: the device posts its notifications to a window of the
// task that opened it, with the handle in wParam and the header in lParam.
#include "session.h"

#include "kernel/scheduler.h"
#include "win16/user.h"

#include <vector>

namespace {

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    friend bool operator==(const Posted&, const Posted&) = default;
};

std::vector<Posted> g_posted;
HMIDIOUT g_out;

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= MM_MIM_OPEN && message <= MM_MOM_DONE) {
        g_posted.push_back({message, wParam, lParam});
        if (message == MM_MOM_DONE) {
            midiOutClose(g_out);
        } else if (message == MM_MOM_CLOSE) {
            PostQuitMessage(0);
        }
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class WindowCallback : public VirtualSession {
protected:
    void SetUp() override {
        setenv("ZYM_SCREEN", "headless", 1);
        VirtualSession::SetUp();
    }
};

TEST_F(WindowCallback, NotificationsArePostedToTheWindow) {
    auto device = vm::add_output("Out");
    static uint8_t bytes[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    static MIDIHDR hdr;
    hdr.lpData = reinterpret_cast<LPSTR>(bytes);
    hdr.dwBufferLength = sizeof bytes;

    const HTASK task = win16::kernel::start_task("client", HINSTANCE(), [&] {
        WNDCLASS wc{};
        wc.lpfnWndProc = window_proc;
        wc.lpszClassName = "MidiClient";
        RegisterClass(&wc);
        HWND hwnd = CreateWindow("MidiClient", "", WS_POPUP, 0, 0, 10, 10, HWND(), HMENU(),
                                 HINSTANCE(), nullptr);
        EXPECT_TRUE(hwnd);
        EXPECT_EQ(midiOutOpen(&g_out, device->device_id(), hwnd.value, 0xDEAD, CALLBACK_WINDOW),
                  MMSYSERR_NOERROR);
        midiOutPrepareHeader(g_out, &hdr, sizeof hdr);
        midiOutLongMsg(g_out, &hdr, sizeof hdr);
        MSG msg;
        while (GetMessage(&msg, HWND(), 0, 0)) {
            DispatchMessage(&msg);
        }
        DestroyWindow(hwnd);
        return 0;
    });
    ASSERT_TRUE(task);
    win16::kernel::wait_until_idle();
    advance_us(sizeof bytes * 320);
    win16::kernel::wait_for_task(task);

    const WPARAM h = g_out.value;
    const std::vector<Posted> expected = {
        {MM_MOM_OPEN, h, 0},
        {MM_MOM_DONE, h, reinterpret_cast<LPARAM>(&hdr)},
        {MM_MOM_CLOSE, h, 0},
    };
    EXPECT_EQ(g_posted, expected);
    EXPECT_EQ(hdr.dwFlags, MHDR_PREPARED | MHDR_DONE);

    HMIDIOUT other;
    EXPECT_EQ(midiOutOpen(&other, device->device_id(), 0x7FFF, 0, CALLBACK_WINDOW),
              MMSYSERR_INVALPARAM)
        << "no such window";
}

} // namespace
