// Output ports on virtual devices: opening and its failures, filtering,
// sending at once and through the ring, sysex buffers and silencing.
#include "port_session.h"

namespace port_test {
namespace {

constexpr DWORD kCoreFlags = 0x00013320; // the framework's: 32 x 512-byte sysex, 512 events

MidiEvent ev(DWORD delta, BYTE status, BYTE d1 = 0, BYTE d2 = 0) {
    return MidiEvent{delta, status, d1, d2, 0};
}

class OutputPort : public PortSession {
protected:
    WORD open(MidiOutRecord*& port, WORD device, SyncRecord* sync, DWORD flags) {
        WORD result = 0;
        run([&] { result = OPENMIDIOUT(&port, client(), device, sync, flags); });
        return result;
    }
    WORD send(MidiOutRecord* port, const MidiEvent& event) {
        WORD result = 0;
        run([&] { result = MIDIOUT(port, &event); });
        return result;
    }
    WORD close(MidiOutRecord*& port) {
        WORD result = 0;
        run([&] { result = CLOSEMIDIOUT(&port); });
        return result;
    }
    // A sysex message as the framework sends it: one event a byte, time 0.
    WORD send_sysex(MidiOutRecord* port, const Bytes& bytes) {
        WORD sum = 0;
        run([&] {
            for (BYTE b : bytes) {
                const MidiEvent e = ev(0, MIDIEVENT_SYSEX, b);
                sum = static_cast<WORD>(sum + MIDIOUT(port, &e));
            }
        });
        return sum;
    }
};

std::vector<size_t> long_sizes(const std::vector<vm::Record>& records) {
    std::vector<size_t> sizes;
    for (const vm::Record& r : records) {
        if (r.kind == Kind::Long) {
            sizes.push_back(r.bytes.size());
        }
    }
    return sizes;
}

Bytes sysex_of_length(size_t n) {
    Bytes bytes(n, 0x11);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

// Open, send, close: the device sees exactly that, the client window gets
// nothing, and the client's own field is never touched.
TEST_F(OutputPort, OpenSendCloseGiveExactlyTheirEffects) {
    MidiOutRecord* port = nullptr;
    ASSERT_EQ(open(port, 1, nullptr, kCoreFlags), 0);
    ASSERT_NE(port, nullptr);
    port->clientData = reinterpret_cast<LPVOID>(0x5A5AC0DE);
    EXPECT_TRUE(outputs[1]->is_open());
    EXPECT_FALSE(outputs[0]->is_open());
    EXPECT_EQ(port->queueCapacity, 512);
    EXPECT_EQ(port->sysexSize, 512);
    EXPECT_EQ(port->sysexTotal, 32);
    EXPECT_EQ(port->sysexFree.load(), 32);
    EXPECT_EQ(port->flags.load(), kCoreFlags);
    EXPECT_EQ(GETMIDIOUTFILTERS(port), 0u);

    EXPECT_EQ(send(port, ev(0, 0xC0, 19)), 0);
    EXPECT_EQ(port->clientData, reinterpret_cast<LPVOID>(0x5A5AC0DE));
    EXPECT_EQ(close(port), 0);
    EXPECT_EQ(port, nullptr);
    settle();

    const auto records = outputs[1]->records();
    ASSERT_EQ(records.size(), 2u) << describe(records);
    EXPECT_EQ(records[0].bytes, (Bytes{0xC0, 19}));
    EXPECT_EQ(records[1].kind, Kind::Reset);
    EXPECT_EQ(outputs[1]->open_count(), 1);
    EXPECT_EQ(outputs[1]->close_count(), 1);
    EXPECT_TRUE(outputs[0]->records().empty());
    EXPECT_TRUE(posted().empty()) << describe(posted());
}

TEST_F(OutputPort, OpenFailuresLeaveTheVariableNullAndNothingOpen) {
    struct Case {
        const char* name;
        WORD device;
        MMRESULT refuse;
        WORD expected;
    };
    const Case cases[] = {
        {"device number equal to the count", 3, 0, MMSYSERR_BADDEVICEID},
        {"device number far past the count", 200, 0, MMSYSERR_BADDEVICEID},
        {"device in use elsewhere", 2, MMSYSERR_ALLOCATED, MMSYSERR_ALLOCATED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refuse) {
            outputs[c.device]->refuse_open(c.refuse);
        }
        MidiOutRecord* port = nullptr;
        EXPECT_EQ(open(port, c.device, nullptr, kCoreFlags), c.expected);
        EXPECT_EQ(port, nullptr);
    }
    for (const auto& out : outputs) {
        EXPECT_FALSE(out->is_open());
    }
}

TEST_F(OutputPort, StaleVariableIsClearedAndRefused) {
    MidiOutRecord* port = nullptr;
    ASSERT_EQ(open(port, 0, nullptr, kCoreFlags), 0);
    MidiOutRecord* stale = port;
    ASSERT_EQ(close(port), 0);
    MidiOutRecord* variable = stale;
    EXPECT_EQ(open(variable, 0, nullptr, kCoreFlags), PORTERR_REFUSED);
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(outputs[0]->open_count(), 1);
}

TEST_F(OutputPort, MapperOpensTheFirstDevice) {
    MidiOutRecord* port = nullptr;
    ASSERT_EQ(open(port, 0xFFFF, nullptr, kCoreFlags), 0);
    EXPECT_EQ(port->deviceId, 0xFFFF);
    EXPECT_EQ(send(port, ev(0, 0x90, 60, 100)), 0);
    settle();
    EXPECT_EQ(shorts(outputs[0]->records()), (std::vector<Bytes>{{0x90, 60, 100}}));
    close(port);
}

TEST_F(OutputPort, CloseOfNullVariableIsSuccess) {
    MidiOutRecord* port = nullptr;
    EXPECT_EQ(close(port), 0);
    EXPECT_EQ(RESETMIDIOUT(nullptr), MMSYSERR_ERROR);
    EXPECT_EQ(MIDIOUT(nullptr, nullptr), PORTERR_REFUSED);
    EXPECT_EQ(GETMIDIOUTFILTERS(nullptr), 0u);
}

// Without a clock every event goes out as it is given, whatever its time;
// tempo events and sysex bytes sent "now" never reach the device.
TEST_F(OutputPort, WithoutClockEventsGoOutAtOnce) {
    MidiOutRecord* port = nullptr;
    ASSERT_EQ(open(port, 0, nullptr, kCoreFlags), 0);
    struct Step {
        MidiEvent event;
        size_t shortsAfter;
    };
    const Step steps[] = {
        {ev(500, 0x90, 60, 64), 1},
        {ev(0, 0x80, 60, 0), 2},
        {ev(9, 0xB0, 7, 100), 3},
        {ev(MIDIEVENT_IMMEDIATE, 0xE0, 0, 64), 4},
        {ev(MIDIEVENT_IMMEDIATE, MIDIEVENT_SYSEX, 0xF0), 4},
        {ev(MIDIEVENT_IMMEDIATE, MIDIEVENT_TEMPO, 0x07, 0xA1), 4},
        {ev(7, MIDIEVENT_TEMPO, 0x07, 0xA1), 4},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(send(port, s.event), 0);
        EXPECT_EQ(shorts(outputs[0]->records()).size(), s.shortsAfter)
            << "after status 0x" << std::hex << int{s.event.status};
    }
    EXPECT_EQ(port->queueCount.load(), 0);
    close(port);
}

TEST_F(OutputPort, FilteredEventIsTakenAndChangesNothing) {
    MidiOutRecord* port = nullptr;
    ASSERT_EQ(open(port, 0, nullptr, kCoreFlags), 0);
    run([&] { SETMIDIOUTFILTERS(port, 0x0000000A); }); // note on, controllers
    EXPECT_EQ(GETMIDIOUTFILTERS(port), 0x0Au);
    EXPECT_EQ(send(port, ev(0, 0x93, 60, 64)), 0);
    EXPECT_EQ(send(port, ev(MIDIEVENT_IMMEDIATE, 0xB0, 7, 1)), 0);
    EXPECT_EQ(send(port, ev(0, 0xC0, 5)), 0);
    EXPECT_EQ(shorts(outputs[0]->records()), (std::vector<Bytes>{{0xC0, 5}}));
    EXPECT_EQ(port->noteTable[60].load(), 0);
    close(port);
}

// Silencing turns off exactly what this port left sounding, key by key and
// channel by channel within a key, then resets the device; what it silenced
// is forgotten, so a second reset only resets.
TEST_F(OutputPort, ResetSilencesSoundingNotesThenResetsDevice) {
    MidiOutRecord* port = nullptr;
    ASSERT_EQ(open(port, 0, nullptr, kCoreFlags), 0);
    send(port, ev(0, 0x99, 60, 100));
    send(port, ev(0, 0x90, 60, 100));
    send(port, ev(0, 0x90, 62, 100));
    send(port, ev(0, 0x80, 62, 0));
    outputs[0]->clear_records();
    WORD result = 1;
    run([&] { result = RESETMIDIOUT(port); });
    EXPECT_EQ(result, 0);
    const auto records = outputs[0]->records();
    ASSERT_EQ(records.size(), 3u) << describe(records);
    EXPECT_EQ(records[0].bytes, (Bytes{0x90, 60, 0}));
    EXPECT_EQ(records[1].bytes, (Bytes{0x99, 60, 0}));
    EXPECT_EQ(records[2].kind, Kind::Reset);
    outputs[0]->clear_records();
    run([&] { result = RESETMIDIOUT(port); });
    const auto again = outputs[0]->records();
    ASSERT_EQ(again.size(), 1u) << describe(again);
    EXPECT_EQ(again[0].kind, Kind::Reset);
    close(port);
}

TEST_F(OutputPort, SysexLeavesInBufferSizedLongMessages) {
    struct Case {
        size_t length;
        std::vector<size_t> sizes;
    };
    const Case cases[] = {
        {600, {512, 88}},
        {10, {10}},
        {512, {512}},
        {1030, {512, 512, 6}},
    };
    MidiOutRecord* port = nullptr;
    ASSERT_EQ(open(port, 0, nullptr, kCoreFlags), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        outputs[0]->clear_records();
        const Bytes message = sysex_of_length(c.length);
        EXPECT_EQ(send_sysex(port, message), 0);
        advance_ms(c.length); // more than 320 us a byte: every buffer is back
        const auto records = outputs[0]->records();
        EXPECT_EQ(long_sizes(records), c.sizes) << describe(records);
        Bytes joined;
        for (const vm::Record& r : records) {
            joined.insert(joined.end(), r.bytes.begin(), r.bytes.end());
        }
        EXPECT_EQ(joined, message);
        EXPECT_EQ(port->sysexFree.load(), 32);
        EXPECT_EQ(port->flags.load() & PORTFLAG_SYSEX_OUT, 0u);
    }
    // The messages to the hidden window never reach the client's.
    EXPECT_TRUE(posted().empty()) << describe(posted());
    close(port);
}

TEST_F(OutputPort, SysexByteWithEveryBufferAwayIsRefused) {
    MidiOutRecord* port = nullptr;
    // Two buffers of 64 bytes.
    ASSERT_EQ(open(port, 0, nullptr, 0x00010002), 0);
    outputs[0]->hold_long_buffers(true);
    EXPECT_EQ(send_sysex(port, sysex_of_length(5)), 0);
    EXPECT_EQ(send_sysex(port, sysex_of_length(5)), 0);
    settle();
    EXPECT_EQ(port->sysexFree.load(), 0);
    EXPECT_EQ(port->flags.load() & PORTFLAG_SYSEX_OUT, PORTFLAG_SYSEX_OUT);
    EXPECT_EQ(send(port, ev(0, MIDIEVENT_SYSEX, 0xF0)), PORTERR_REFUSED);
    outputs[0]->hold_long_buffers(false);
    advance_ms(10);
    EXPECT_EQ(port->sysexFree.load(), 2);
    EXPECT_EQ(port->flags.load() & PORTFLAG_SYSEX_OUT, 0u);
    EXPECT_EQ(send_sysex(port, sysex_of_length(3)), 0);
    advance_ms(10);
    EXPECT_EQ(long_sizes(outputs[0]->records()), (std::vector<size_t>{5, 5, 3}));
    close(port);
}

TEST_F(OutputPort, FilterBitSevenSwitchesSysex) {
    MidiOutRecord* port = nullptr;
    ASSERT_EQ(open(port, 0, nullptr, 0x00003320), 0);
    EXPECT_EQ(GETMIDIOUTFILTERS(port), FILTER_SYSEX);
    EXPECT_EQ(port->sysexHeaders, nullptr);
    EXPECT_EQ(send_sysex(port, sysex_of_length(4)), 0); // dropped by the filter

    run([&] { SETMIDIOUTFILTERS(port, 0); });
    EXPECT_EQ(port->flags.load() & (PORTFLAG_SYSEX | PORTFLAG_SYSEX_COUNT_MASK),
              PORTFLAG_SYSEX | 32u);
    EXPECT_EQ(port->sysexTotal, 32);
    EXPECT_EQ(send_sysex(port, sysex_of_length(4)), 0);
    advance_ms(5);
    EXPECT_EQ(long_sizes(outputs[0]->records()), (std::vector<size_t>{4}));

    run([&] { SETMIDIOUTFILTERS(port, FILTER_SYSEX); });
    EXPECT_EQ(port->flags.load() & PORTFLAG_SYSEX, 0u);
    EXPECT_EQ(port->sysexHeaders, nullptr);
    EXPECT_EQ(port->sysexTotal, 0);
    close(port);
}

// A buffer completed, then sysex switched off before the hidden window ran:
// the message that names the released buffer sends nothing.
TEST_F(OutputPort, SendLongForReleasedBufferSendsNothing) {
    MidiOutRecord* port = nullptr;
    ASSERT_EQ(open(port, 0, nullptr, kCoreFlags), 0);
    run([&] {
        for (BYTE b : sysex_of_length(6)) {
            const MidiEvent e = ev(0, MIDIEVENT_SYSEX, b);
            MIDIOUT(port, &e);
        }
        SETMIDIOUTFILTERS(port, FILTER_SYSEX);
    });
    advance_ms(10);
    EXPECT_TRUE(long_sizes(outputs[0]->records()).empty()) << describe(outputs[0]->records());
    EXPECT_EQ(port->flags.load() & PORTFLAG_SYSEX_OUT, 0u);
    close(port);
}

// Bytes of a message that will never be finished do not prefix the next one.
TEST_F(OutputPort, ResetDropsHalfAssembledSysex) {
    MidiOutRecord* port = nullptr;
    ASSERT_EQ(open(port, 0, nullptr, kCoreFlags), 0);
    send_sysex(port, Bytes{0xF0, 0x41, 0x10});
    run([&] { RESETMIDIOUT(port); });
    const Bytes message = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    send_sysex(port, message);
    advance_ms(10);
    const auto records = outputs[0]->records();
    ASSERT_EQ(long_sizes(records), (std::vector<size_t>{6})) << describe(records);
    EXPECT_EQ(records.back().bytes, message);
    close(port);
}

TEST_F(OutputPort, SizeCodesAboveNineGiveTheLargestSizes) {
    MidiOutRecord* port = nullptr;
    ASSERT_EQ(open(port, 0, nullptr, 0x0001FF01), 0);
    EXPECT_EQ(port->queueCapacity, 32768);
    EXPECT_EQ(port->sysexSize, 32768);
    close(port);
    ASSERT_EQ(open(port, 0, nullptr, 0x00000000), 0);
    EXPECT_EQ(port->queueCapacity, 64);
    EXPECT_EQ(port->sysexSize, 64);
    // A count of 0 with sysex asked for gives no buffers: sysex is off.
    close(port);
    ASSERT_EQ(open(port, 0, nullptr, 0x00010000), 0);
    EXPECT_EQ(port->flags.load() & PORTFLAG_SYSEX, 0u);
    EXPECT_EQ(GETMIDIOUTFILTERS(port), FILTER_SYSEX);
    close(port);
}

// Flags bits 0-19 are kept as given; bits of the library's own state are not.
TEST_F(OutputPort, FlagsKeepOnlyTheCallersBits) {
    MidiOutRecord* port = nullptr;
    ASSERT_EQ(open(port, 0, nullptr, 0xFFFEF320), 0);
    EXPECT_EQ(port->flags.load(), 0x000EF320u);
    close(port);
}

} // namespace
} // namespace port_test
