// A task that ends with devices open and timers running leaves the devices
// free and calls nothing back any more.
#include "recorder.h"
#include "session.h"

#include "kernel/scheduler.h"

#include <atomic>

namespace {

std::atomic<int> g_ticks{0};

void CALLBACK tick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    ++g_ticks;
}

class TaskExit : public VirtualSession {};

TEST_F(TaskExit, DevicesAreClosedAndTimersKilledWhenTheirTaskEnds) {
    auto out = vm::add_output("Out");
    auto in = vm::add_input("In");
    out->hold_long_buffers(true);
    static uint8_t bytes[] = {0xF0, 0x01, 0xF7};
    static MIDIHDR hdr;
    hdr.lpData = reinterpret_cast<LPSTR>(bytes);
    hdr.dwBufferLength = sizeof bytes;

    const HTASK task = win16::kernel::start_task("client", HINSTANCE(), [&] {
        HMIDIOUT h;
        EXPECT_EQ(midiOutOpen(&h, out->device_id(), Recorder::address(), 1, CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        midiOutShortMsg(h, 0x00643C90);
        midiOutPrepareHeader(h, &hdr, sizeof hdr);
        midiOutLongMsg(h, &hdr, sizeof hdr);
        HMIDIIN hi;
        EXPECT_EQ(midiInOpen(&hi, in->device_id(), Recorder::address(), 2, CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        midiInStart(hi);
        EXPECT_NE(timeSetEvent(5, 1, tick, 0, TIME_PERIODIC), 0u);
        return 0; // ends without closing anything
    });
    ASSERT_TRUE(task);
    win16::kernel::wait_for_task(task);
    Recorder::instance().take(); // the opens

    EXPECT_FALSE(out->is_open());
    EXPECT_FALSE(in->is_open());
    const auto records = out->records();
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[records.size() - 2].bytes, (std::vector<uint8_t>{0x80, 0x3C, 0x00}))
        << "the note left sounding is silenced";
    EXPECT_EQ(records.back().kind, vm::Record::Kind::Reset);
    EXPECT_EQ(hdr.dwFlags & (MHDR_DONE | MHDR_INQUEUE), MHDR_DONE);

    in->feed({0x90, 0x3C, 0x64});
    advance_us(100'000);
    expect_notifications({}, "nothing calls back into the ended task");
    EXPECT_EQ(g_ticks, 0);

    HMIDIOUT h;
    EXPECT_EQ(midiOutOpen(&h, out->device_id(), 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    HMIDIIN hi;
    EXPECT_EQ(midiInOpen(&hi, in->device_id(), 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
}

} // namespace
