// Input ports on a virtual input device: filtering, time stamps, the event
// ring and its overflow, sysex buffers and their ring, and the links to the
// sync clock.
#include "port_session.h"

namespace port_test {
namespace {

constexpr DWORD kThruFlags = 0x00003320;  // 512 events, sysex off
constexpr DWORD kSysexFlags = 0x00013320; // 512 events, 32 sysex buffers of 512

struct Read {
    DWORD time;
    BYTE status;
    BYTE data1;
    BYTE data2;

    friend bool operator==(const Read&, const Read&) = default;
};

std::ostream& operator<<(std::ostream& os, const Read& r) {
    return os << "{" << r.time << ", " << std::hex << int{r.status} << " " << int{r.data1} << " "
              << int{r.data2} << std::dec << "}";
}

class InputPort : public PortSession {
protected:
    void TearDown() override {
        run([&] {
            CLOSEMIDIIN(&port);
            CLOSESYNC(&sync);
        });
        PortSession::TearDown();
    }
    WORD open(DWORD flags, SyncRecord* clock = nullptr, WORD device = 0) {
        WORD result = 1;
        run([&] { result = OPENMIDIIN(&port, client(), device, clock, flags); });
        return result;
    }
    WORD start() {
        WORD result = 1;
        run([&] { result = STARTMIDIIN(port); });
        return result;
    }
    void open_clock() {
        run([&] {
            ASSERT_EQ(OPENSYNC(&sync, client(), SYNCMODE_INTERNAL, 10), 0);
            STARTSYNC(sync);
        });
    }
    // Everything MIDIIN hands out now.
    std::vector<Read> read_all() {
        std::vector<Read> events;
        run([&] {
            while (MidiEvent* e = MIDIIN(port)) {
                events.push_back({e->delta, e->status, e->data1, e->data2});
            }
        });
        return events;
    }

    MidiInRecord* port = nullptr;
    SyncRecord* sync = nullptr;
};

TEST_F(InputPort, OpenFailuresLeaveTheVariableNull) {
    struct Case {
        const char* name;
        WORD device;
        MMRESULT refuse;
        WORD expected;
    };
    const Case cases[] = {
        {"the mapper, which inputs do not have", 0xFFFF, 0, MMSYSERR_BADDEVICEID},
        {"device number equal to the count", 1, 0, MMSYSERR_BADDEVICEID},
        {"device in use elsewhere", 0, MMSYSERR_ALLOCATED, MMSYSERR_ALLOCATED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inputs[0]->refuse_open(c.refuse);
        EXPECT_EQ(open(kSysexFlags, nullptr, c.device), c.expected);
        EXPECT_EQ(port, nullptr);
        EXPECT_FALSE(inputs[0]->is_open());
    }
}

TEST_F(InputPort, StaleVariableIsClearedAndRefused) {
    ASSERT_EQ(open(kThruFlags), 0);
    MidiInRecord* stale = port;
    run([&] { CLOSEMIDIIN(&port); });
    port = stale;
    EXPECT_EQ(open(kThruFlags), PORTERR_REFUSED);
    EXPECT_EQ(port, nullptr);
}

TEST_F(InputPort, NullRecordsAndVariables) {
    MidiInRecord* none = nullptr;
    EXPECT_EQ(CLOSEMIDIIN(&none), 0);
    EXPECT_EQ(STARTMIDIIN(nullptr), MMSYSERR_ERROR);
    EXPECT_EQ(STOPMIDIIN(nullptr), MMSYSERR_ERROR);
    EXPECT_EQ(MIDIIN(nullptr), nullptr);
    EXPECT_EQ(GETMIDIINFILTERS(nullptr), 0u);
    SETMIDIINFILTERS(nullptr, 0);
}

// Nothing is received before the port is started; once started, each
// message that passes the filter is stamped with the milliseconds since the
// start and announced once.
TEST_F(InputPort, ShortMessagesAreFilteredStampedAndAnnounced) {
    ASSERT_EQ(open(kThruFlags), 0);
    EXPECT_EQ(GETMIDIINFILTERS(port), FILTER_INITIAL_INPUT | FILTER_SYSEX);
    inputs[0]->feed({0x90, 0x3C, 0x40});
    settle();
    EXPECT_TRUE(posted().empty());
    ASSERT_EQ(start(), 0);
    EXPECT_TRUE(port->flags.load() & PORTFLAG_STARTED);

    struct Step {
        uint64_t after_ms;
        Bytes bytes;
        size_t posts;
    };
    const Step steps[] = {
        {5, {0xFE}, 0}, // active sensing: dropped by the initial mask
        {0, {0xF8}, 1}, // timing clock: kept
        {20, {0x90, 0x3C, 0x40}, 2},
        {0, {0x3C, 0x00}, 3}, // running status
        {0, {0xFF}, 3},       // system reset: dropped
    };
    for (const Step& s : steps) {
        advance_ms(s.after_ms);
        inputs[0]->feed(s.bytes);
        settle();
        EXPECT_EQ(posted(MM_MIM_DATA).size(), s.posts);
    }
    for (const Posted& p : posted()) {
        EXPECT_EQ(p.lParam, reinterpret_cast<LPARAM>(port));
    }
    EXPECT_EQ(read_all(),
              (std::vector<Read>{{5, 0xF8, 0, 0}, {25, 0x90, 0x3C, 0x40}, {25, 0x90, 0x3C, 0x00}}));
    run([&] { EXPECT_EQ(MIDIIN(port), nullptr); });
}

TEST_F(InputPort, StartOnAStartedPortKeepsWhatWaits) {
    ASSERT_EQ(open(kThruFlags), 0);
    ASSERT_EQ(start(), 0);
    inputs[0]->feed({0xC0, 0x05});
    settle();
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(read_all(), (std::vector<Read>{{0, 0xC0, 0x05, 0}}));
    run([&] { EXPECT_EQ(STOPMIDIIN(port), 0); });
    EXPECT_FALSE(port->flags.load() & PORTFLAG_STARTED);
}

TEST_F(InputPort, SysexReadsBackByteByByteAndTheBufferGoesBack) {
    ASSERT_EQ(open(0x00013301), 0); // one sysex buffer
    ASSERT_EQ(port->sysexCount, 1);
    ASSERT_EQ(start(), 0);
    advance_ms(40);
    const DWORD now = timeGetTime();
    inputs[0]->feed({0xF0, 0x7E, 0x00, 0x09, 0xF7});
    settle();
    EXPECT_EQ(posted(MM_MIM_DATA).size(), 1u);
    EXPECT_EQ(read_all(), (std::vector<Read>{{now, 0xF0, 0xF0, 0},
                                             {0, 0xF0, 0x7E, 0},
                                             {0, 0xF0, 0x00, 0},
                                             {0, 0xF0, 0x09, 0},
                                             {0, 0xF0, 0xF7, 0}}));
    // The one buffer is with the device again.
    inputs[0]->feed({0xF0, 0x01, 0xF7});
    settle();
    EXPECT_EQ(read_all(),
              (std::vector<Read>{{now, 0xF0, 0xF0, 0}, {0, 0xF0, 0x01, 0}, {0, 0xF0, 0xF7, 0}}));
}

TEST_F(InputPort, SysexComesBeforeWaitingShortMessages) {
    ASSERT_EQ(open(kSysexFlags), 0);
    ASSERT_EQ(start(), 0);
    inputs[0]->feed({0x90, 0x3C, 0x40});
    inputs[0]->feed({0xF0, 0x01, 0xF7});
    inputs[0]->feed({0x80, 0x3C, 0x00});
    settle();
    const auto events = read_all();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].data1, 0xF0);
    EXPECT_EQ(events[2].data1, 0xF7);
    EXPECT_EQ(events[3], (Read{0, 0x90, 0x3C, 0x40}));
    EXPECT_EQ(events[4], (Read{0, 0x80, 0x3C, 0x00}));
}

// Every buffer back and none read: the indexes meet, yet nothing is lost.
TEST_F(InputPort, FullSysexRingIsReadInOrder) {
    ASSERT_EQ(open(0x00013302), 0); // two buffers
    ASSERT_EQ(start(), 0);
    inputs[0]->feed({0xF0, 0x0A, 0xF7});
    inputs[0]->feed({0xF0, 0x0B, 0xF7});
    settle();
    EXPECT_EQ(port->ringRead.load(), port->ringWrite.load());
    const auto events = read_all();
    std::vector<BYTE> bytes;
    for (const Read& r : events) {
        bytes.push_back(r.data1);
    }
    EXPECT_EQ(bytes, (std::vector<BYTE>{0xF0, 0x0A, 0xF7, 0xF0, 0x0B, 0xF7}));
    inputs[0]->feed({0xF0, 0x0C, 0xF7});
    settle();
    EXPECT_EQ(read_all().size(), 3u);
}

// More than the ring holds, unread: the waiting events stay as they are,
// the newest are lost and counted.
TEST_F(InputPort, OverflowKeepsWhatWaitsAndCountsTheLoss) {
    ASSERT_EQ(open(0x00000000), 0); // 64 events
    ASSERT_EQ(start(), 0);
    for (int i = 0; i < 70; ++i) {
        inputs[0]->feed({0xB0, 0x01, static_cast<uint8_t>(i)});
    }
    settle();
    EXPECT_EQ(posted(MM_MIM_DATA).size(), 64u);
    EXPECT_EQ(port->lostEvents.load(), 6u);
    const auto events = read_all();
    ASSERT_EQ(events.size(), 64u);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(events[i].data2, i);
    }
    inputs[0]->feed({0xB0, 0x01, 0x7F});
    settle();
    EXPECT_EQ(read_all(), (std::vector<Read>{{0, 0xB0, 0x01, 0x7F}}));
}

// The event handed out stays as it was until the next call, even when the
// device refills the ring behind it.
TEST_F(InputPort, EventHandedOutSurvivesTheRingWrapping) {
    ASSERT_EQ(open(0x00000000), 0);
    ASSERT_EQ(start(), 0);
    inputs[0]->feed({0x90, 0x3C, 0x40});
    settle();
    MidiEvent* event = nullptr;
    run([&] { event = MIDIIN(port); });
    ASSERT_NE(event, nullptr);
    for (int i = 0; i < 64; ++i) {
        inputs[0]->feed({0xB0, 0x07, static_cast<uint8_t>(i)});
    }
    settle();
    EXPECT_EQ(event->status, 0x90);
    EXPECT_EQ(event->data1, 0x3C);
    EXPECT_EQ(event->data2, 0x40);
}

TEST_F(InputPort, FilterBitSevenSwitchesSysexAndDropsWhatWaits) {
    ASSERT_EQ(open(kSysexFlags), 0);
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(port->sysexCount, 32);
    inputs[0]->feed({0xF0, 0x01, 0xF7});
    inputs[0]->feed({0x90, 0x3C, 0x40});
    settle();
    run([&] { SETMIDIINFILTERS(port, FILTER_INITIAL_INPUT | FILTER_SYSEX); });
    EXPECT_EQ(port->sysexRing, nullptr);
    EXPECT_EQ(port->flags.load() & PORTFLAG_SYSEX, 0u);
    EXPECT_EQ(read_all(), (std::vector<Read>{{0, 0x90, 0x3C, 0x40}}));
    // Still started after the reset that took the buffers back.
    inputs[0]->feed({0x80, 0x3C, 0x00});
    settle();
    EXPECT_EQ(read_all().size(), 1u);

    run([&] { SETMIDIINFILTERS(port, FILTER_INITIAL_INPUT); });
    EXPECT_EQ(port->sysexCount, 32);
    inputs[0]->feed({0xF0, 0x02, 0xF7});
    settle();
    EXPECT_EQ(read_all().size(), 3u);
}

// Linked to a clock, times are deltas in ticks since the previous event;
// a sysex message is stamped with when it began on the cable.
TEST_F(InputPort, WithAClockTimesAreTicks) {
    open_clock();
    ASSERT_EQ(open(kSysexFlags, sync), 0);
    ASSERT_EQ(start(), 0);
    advance_ms(1000); // position 960
    Bytes message(100, 0x22);
    message.front() = 0xF0;
    message.back() = 0xF7;
    inputs[0]->feed(message);
    advance_ms(100); // position 1056
    inputs[0]->feed({0x90, 0x3C, 0x40});
    settle();
    const auto events = read_all();
    ASSERT_EQ(events.size(), 101u);
    // 100 bytes take 100 * 480 * 320 / 500000 = 30 ticks at this tempo.
    EXPECT_EQ(events[0], (Read{930, 0xF0, 0xF0, 0}));
    EXPECT_EQ(events[100], (Read{126, 0x90, 0x3C, 0x40}));
}

// A tempo change on a running clock is recorded in its linked input.
TEST_F(InputPort, TempoChangeOfARunningClockIsRecorded) {
    open_clock();
    ASSERT_EQ(open(0x00023320, sync), 0);
    EXPECT_EQ(sync->linkedInput.load(), port);
    ASSERT_EQ(start(), 0);
    advance_ms(100); // position 96
    run([&] { EXPECT_EQ(SETTEMPO(sync, 0x0A1B2C), 0); });
    EXPECT_EQ(posted(MM_MIM_DATA).size(), 1u);
    const auto events = read_all();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Read{96, MIDIEVENT_TEMPO, 0x0A, 0x1B}));
    run([&] { PAUSESYNC(sync, 0); });
    run([&] { SETTEMPO(sync, 500000); });
    EXPECT_TRUE(read_all().empty());
}

// The clock's link goes when the input closes, so a later tempo change
// touches no released ring.
TEST_F(InputPort, ClosingTheLinkedInputUnlinksIt) {
    open_clock();
    ASSERT_EQ(open(0x00023320, sync), 0);
    run([&] { CLOSEMIDIIN(&port); });
    EXPECT_EQ(sync->linkedInput.load(), nullptr);
    run([&] { EXPECT_EQ(SETTEMPO(sync, 400000), 0); });
    EXPECT_TRUE(posted().empty());
}

TEST_F(InputPort, OpenAndCloseLeaveTheDeviceAsFound) {
    ASSERT_EQ(open(kSysexFlags), 0);
    EXPECT_TRUE(inputs[0]->is_open());
    EXPECT_NE(port->hwndHidden, HWND{});
    const HWND hidden = port->hwndHidden;
    ASSERT_EQ(start(), 0);
    inputs[0]->feed({0x90, 0x3C, 0x40});
    inputs[0]->feed({0xF0, 0x01, 0xF7});
    settle();
    EXPECT_EQ(posted(MM_MIM_DATA).size(), 2u);
    clear_posted();
    WORD result = 1;
    run([&] { result = CLOSEMIDIIN(&port); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(port, nullptr);
    EXPECT_FALSE(inputs[0]->is_open());
    run([&] { EXPECT_FALSE(IsWindow(hidden)); });
    inputs[0]->feed({0x80, 0x3C, 0x00});
    settle();
    EXPECT_TRUE(posted().empty()) << describe(posted());
}

} // namespace
} // namespace port_test
