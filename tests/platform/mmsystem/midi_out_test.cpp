// MIDI output on virtual devices and the virtual clock: what the client is
// told and when, what the device gets, and the result codes.
#include "recorder.h"
#include "session.h"

#include "win16/kernel.h"

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr DWORD_PTR kInstance = 0xC0FFEE01;
constexpr DWORD kUserMarker = 0x5A5A5A5A;

using Kind = vm::Record::Kind;

class MidiOut : public VirtualSession {
protected:
    void SetUp() override {
        VirtualSession::SetUp();
        m_device = vm::add_output("Virtual Out");
        m_second = vm::add_output("Second Out");
    }

    HMIDIOUT open(UINT id) {
        HMIDIOUT handle;
        EXPECT_EQ(midiOutOpen(&handle, id, Recorder::address(), kInstance, CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        return handle;
    }

    MIDIHDR header(std::vector<uint8_t>& bytes) {
        MIDIHDR h{};
        h.lpData = reinterpret_cast<LPSTR>(bytes.data());
        h.dwBufferLength = static_cast<DWORD>(bytes.size());
        h.dwUser = kUserMarker;
        return h;
    }

    Notification note(HMIDIOUT h, UINT message, DWORD_PTR param1 = 0) {
        return {h.value, message, kInstance, param1, 0};
    }

public:
    std::shared_ptr<vm::VirtualOutput> m_device;
    std::shared_ptr<vm::VirtualOutput> m_second;
};

TEST_F(MidiOut, OpenSendCloseGivesExactlyTheExpectedNotifications) {
    const HMIDIOUT h = open(m_device->device_id());
    expect_notifications({note(h, MOM_OPEN)}, "open");

    const uint64_t t0 = now();
    EXPECT_EQ(midiOutShortMsg(h, 0x00643C90), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(h, 0x00003C90), MMSYSERR_NOERROR);
    expect_notifications({}, "short messages are not answered");

    std::vector<uint8_t> bytes = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    MIDIHDR hdr = header(bytes);
    ASSERT_EQ(midiOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_EQ(hdr.dwFlags, MHDR_PREPARED);
    ASSERT_EQ(midiOutLongMsg(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_EQ(hdr.dwFlags, MHDR_PREPARED | MHDR_INQUEUE);
    expect_notifications({}, "a long message completes later");

    advance_us(6 * 320 - 1);
    expect_notifications({}, "one microsecond before the last byte is out");
    advance_us(1);
    expect_notifications({note(h, MOM_DONE, reinterpret_cast<DWORD_PTR>(&hdr))}, "done");
    EXPECT_EQ(hdr.dwFlags, MHDR_PREPARED | MHDR_DONE);
    EXPECT_EQ(hdr.dwUser, kUserMarker);
    EXPECT_EQ(hdr.dwBufferLength, 6u);

    EXPECT_EQ(midiOutUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_EQ(hdr.dwFlags, MHDR_DONE);
    EXPECT_EQ(midiOutClose(h), MMSYSERR_NOERROR);
    expect_notifications({note(h, MOM_CLOSE)}, "close");
    advance_us(1'000'000);
    expect_notifications({}, "nothing after close");

    const std::vector<vm::Record> expected = {
        {t0, Kind::Short, {0x90, 0x3C, 0x64}},
        {t0, Kind::Short, {0x90, 0x3C, 0x00}},
        {t0, Kind::Long, bytes},
    };
    EXPECT_EQ(m_device->records(), expected);
    EXPECT_EQ(m_device->open_count(), 1);
    EXPECT_EQ(m_device->close_count(), 1);
}

TEST_F(MidiOut, CallbackNullOpensAndReportsNothing) {
    HMIDIOUT h;
    ASSERT_EQ(midiOutOpen(&h, m_device->device_id(), 0, kInstance, CALLBACK_NULL),
              MMSYSERR_NOERROR);
    std::vector<uint8_t> bytes = {0xF0, 0xF7};
    MIDIHDR hdr = header(bytes);
    midiOutPrepareHeader(h, &hdr, sizeof hdr);
    midiOutLongMsg(h, &hdr, sizeof hdr);
    advance_us(1000);
    EXPECT_EQ(hdr.dwFlags & MHDR_DONE, MHDR_DONE);
    midiOutClose(h);
    expect_notifications({}, "CALLBACK_NULL");
}

TEST_F(MidiOut, LongMessagesQueueOnTheCableAt320MicrosecondsPerByte) {
    const HMIDIOUT h = open(m_device->device_id());
    Recorder::instance().take();
    std::vector<uint8_t> a(10, 0x00), b(5, 0x00), c(1, 0x00);
    a.front() = b.front() = 0xF0;
    MIDIHDR ha = header(a), hb = header(b), hc = header(c);
    for (MIDIHDR* hdr : {&ha, &hb, &hc}) {
        midiOutPrepareHeader(h, hdr, sizeof *hdr);
    }
    midiOutLongMsg(h, &ha, sizeof ha);
    midiOutLongMsg(h, &hb, sizeof hb); // waits for the cable: done at 3200 + 1600
    struct Step {
        uint64_t advance;
        std::vector<MIDIHDR*> done;
    };
    const Step steps[] = {
        {3199, {}}, {1, {&ha}}, {1599, {}}, {1, {&hb}}, {10'000, {}},
    };
    for (const Step& step : steps) {
        advance_us(step.advance);
        std::vector<Notification> expected;
        for (MIDIHDR* hdr : step.done) {
            expected.push_back(note(h, MOM_DONE, reinterpret_cast<DWORD_PTR>(hdr)));
        }
        expect_notifications(expected, ("after " + std::to_string(now()) + " us").c_str());
    }
    // The cable has been idle: a new message starts at once.
    midiOutLongMsg(h, &hc, sizeof hc);
    advance_us(319);
    expect_notifications({}, "idle cable, before");
    advance_us(1);
    expect_notifications({note(h, MOM_DONE, reinterpret_cast<DWORD_PTR>(&hc))}, "idle cable");
    midiOutClose(h);
}

TEST_F(MidiOut, ResetSendsANoteOffForEverySoundingNoteThenReturnsEveryBuffer) {
    const HMIDIOUT h = open(m_device->device_id());
    const DWORD sent[] = {
        0x00643C90, // ch 0 key 60 on
        0x00644090, // ch 0 key 64 on
        0x00004090, // ch 0 key 64 off (velocity 0)
        0x00643C99, // ch 9 key 60 on
        0x007F40B3, // ch 3 sustain down
        0x00504693, // ch 3 key 70 on
        0x00004683, // ch 3 key 70 off: still held by the pedal
        0x00302491, // ch 1 key 36 on
        0x00002481, // ch 1 key 36 off
        0x00503092, // ch 2 key 48 on
        0x00007BB2, // ch 2 all notes off
    };
    for (DWORD message : sent) {
        ASSERT_EQ(midiOutShortMsg(h, message), MMSYSERR_NOERROR);
    }
    m_device->hold_long_buffers(true);
    std::vector<uint8_t> bytes = {0xF0, 0x01, 0xF7};
    MIDIHDR hdr = header(bytes);
    midiOutPrepareHeader(h, &hdr, sizeof hdr);
    midiOutLongMsg(h, &hdr, sizeof hdr);
    advance_us(100'000);
    Recorder::instance().take();
    m_device->clear_records();

    const uint64_t t = now();
    ASSERT_EQ(midiOutReset(h), MMSYSERR_NOERROR);
    const std::vector<vm::Record> expected = {
        {t, Kind::Short, {0x80, 0x3C, 0x00}},
        {t, Kind::Short, {0x89, 0x3C, 0x00}},
        {t, Kind::Short, {0xB3, 0x40, 0x00}},
        {t, Kind::Reset, {}},
    };
    EXPECT_EQ(m_device->records(), expected);
    expect_notifications({note(h, MOM_DONE, reinterpret_cast<DWORD_PTR>(&hdr))},
                         "the held buffer comes back");
    EXPECT_EQ(hdr.dwFlags, MHDR_PREPARED | MHDR_DONE);

    // Nothing sounds any more: a second reset has nothing to silence.
    m_device->clear_records();
    midiOutReset(h);
    EXPECT_EQ(m_device->records(), (std::vector<vm::Record>{{t, Kind::Reset, {}}}));
    m_device->hold_long_buffers(false);
    advance_us(100'000);
    expect_notifications({}, "a returned buffer is not returned again");
    EXPECT_EQ(midiOutClose(h), MMSYSERR_NOERROR);
}

TEST_F(MidiOut, HeldBuffersCompleteWhenReleased) {
    const HMIDIOUT h = open(m_device->device_id());
    Recorder::instance().take();
    m_device->hold_long_buffers(true);
    std::vector<uint8_t> bytes = {0xF0, 0x01, 0xF7};
    MIDIHDR hdr = header(bytes);
    midiOutPrepareHeader(h, &hdr, sizeof hdr);
    midiOutLongMsg(h, &hdr, sizeof hdr);
    advance_us(10'000);
    expect_notifications({}, "held");
    EXPECT_EQ(midiOutClose(h), MIDIERR_STILLPLAYING);
    m_device->hold_long_buffers(false);
    expect_notifications({}, "released buffers complete from the clock");
    advance_us(0);
    expect_notifications({note(h, MOM_DONE, reinterpret_cast<DWORD_PTR>(&hdr))}, "released");
    EXPECT_EQ(midiOutClose(h), MMSYSERR_NOERROR);
}

TEST_F(MidiOut, RunningStatusIsExpandedForTheDevice) {
    const HMIDIOUT h = open(m_device->device_id());
    midiOutShortMsg(h, 0x00643C90);
    midiOutShortMsg(h, 0x0000403E); // data bytes only: runs on 0x90
    midiOutShortMsg(h, 0x000000F8); // real-time: keeps the running status
    midiOutShortMsg(h, 0x00000041);
    midiOutShortMsg(h, 0x000005C1); // program change: two bytes
    const uint64_t t = now();
    const std::vector<vm::Record> expected = {
        {t, Kind::Short, {0x90, 0x3C, 0x64}},
        {t, Kind::Short, {0x90, 0x3E, 0x40}},
        {t, Kind::Short, {0xF8}},
        {t, Kind::Short, {0x90, 0x41, 0x00}},
        {t, Kind::Short, {0xC1, 0x05}},
    };
    EXPECT_EQ(m_device->records(), expected);
    midiOutClose(h);
}

TEST_F(MidiOut, CapsNameDevicesAndTheMapper) {
    EXPECT_EQ(midiOutGetNumDevs(), 2u);
    MIDIOUTCAPS caps;
    ASSERT_EQ(midiOutGetDevCaps(m_second->device_id(), &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Second Out");
    ASSERT_EQ(midiOutGetDevCaps(MIDI_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "MIDI Mapper");
    EXPECT_EQ(caps.wTechnology, MOD_MAPPER);

    // A short size gets only what fits.
    MIDIOUTCAPS part;
    std::memset(&part, 0xAB, sizeof part);
    ASSERT_EQ(midiOutGetDevCaps(0, &part, 4), MMSYSERR_NOERROR);
    EXPECT_EQ(part.vDriverVersion, 0xABABu);

    auto long_name = vm::add_output("A virtual device with a very long product name");
    ASSERT_EQ(midiOutGetDevCaps(long_name->device_id(), &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "A virtual device with a very lo");
}

TEST_F(MidiOut, MapperRoutesToDeviceZeroUnlessWinIniNamesOne) {
    HMIDIOUT h;
    ASSERT_EQ(midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_TRUE(m_device->is_open());
    HMIDIOUT again;
    EXPECT_EQ(midiOutOpen(&again, m_device->device_id(), 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    midiOutShortMsg(h, 0x00643C90);
    EXPECT_EQ(m_device->records().size(), 1u);
    midiOutClose(h);

    WriteProfileString("MIDI", "Mapper", "Second Out");
    ASSERT_EQ(midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_TRUE(m_second->is_open());
    EXPECT_FALSE(m_device->is_open());
    midiOutClose(h);

    // A name that is not there falls back to device 0.
    WriteProfileString("MIDI", "Mapper", "Unplugged Keyboard");
    ASSERT_EQ(midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_TRUE(m_device->is_open());
    midiOutClose(h);
}

TEST_F(MidiOut, ResultCodes) {
    // Every row starts with m_device freshly open as h, both devices taking
    // what they are sent and the three bytes of hdr not yet prepared; a row
    // sets up the rest itself, and whatever it leaves is cleared after it.
    struct Case {
        const char* name;
        std::function<MMRESULT(MidiOut&, HMIDIOUT, MIDIHDR&)> call;
        MMRESULT expected;
    };
    // A buffer the device holds: in the queue until a reset gives it back.
    const auto queue_one = [](MidiOut& t, HMIDIOUT h, MIDIHDR& hdr) {
        t.m_device->hold_long_buffers(true);
        EXPECT_EQ(midiOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
        EXPECT_EQ(midiOutLongMsg(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    };
    const Case cases[] = {
        {"device number past the end",
         [](MidiOut&, HMIDIOUT, MIDIHDR&) {
             HMIDIOUT h;
             return midiOutOpen(&h, midiOutGetNumDevs(), 0, 0, CALLBACK_NULL);
         },
         MMSYSERR_BADDEVICEID},
        {"caps of a device past the end",
         [](MidiOut&, HMIDIOUT, MIDIHDR&) {
             MIDIOUTCAPS caps;
             return midiOutGetDevCaps(7, &caps, sizeof caps);
         },
         MMSYSERR_BADDEVICEID},
        {"device open already",
         [](MidiOut& t, HMIDIOUT, MIDIHDR&) {
             HMIDIOUT h;
             return midiOutOpen(&h, t.m_device->device_id(), 0, 0, CALLBACK_NULL);
         },
         MMSYSERR_ALLOCATED},
        {"mapper onto a device open already",
         [](MidiOut&, HMIDIOUT, MIDIHDR&) {
             HMIDIOUT h;
             return midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL);
         },
         MMSYSERR_ALLOCATED},
        {"device refuses with 7",
         [](MidiOut& t, HMIDIOUT, MIDIHDR&) {
             t.m_second->refuse_open(MMSYSERR_NOMEM);
             HMIDIOUT h(uint16_t{99});
             const MMRESULT r = midiOutOpen(&h, t.m_second->device_id(), 0, 0, CALLBACK_NULL);
             t.m_second->refuse_open(MMSYSERR_NOERROR);
             return h ? MMRESULT(0xBAD) : r; // a refused open leaves no handle
         },
         MMSYSERR_NOMEM},
        {"no handle variable",
         [](MidiOut& t, HMIDIOUT, MIDIHDR&) {
             return midiOutOpen(nullptr, t.m_second->device_id(), 0, 0, CALLBACK_NULL);
         },
         MMSYSERR_INVALPARAM},
        {"task callbacks are not for MIDI here",
         [](MidiOut& t, HMIDIOUT, MIDIHDR&) {
             HMIDIOUT h;
             return midiOutOpen(&h, t.m_second->device_id(), 1, 0, CALLBACK_TASK);
         },
         MMSYSERR_INVALFLAG},
        {"callback function missing",
         [](MidiOut& t, HMIDIOUT, MIDIHDR&) {
             HMIDIOUT h;
             return midiOutOpen(&h, t.m_second->device_id(), 0, 0, CALLBACK_FUNCTION);
         },
         MMSYSERR_INVALPARAM},
        {"data byte with no status to run on",
         [](MidiOut&, HMIDIOUT h, MIDIHDR&) { return midiOutShortMsg(h, 0x00000040); },
         MMSYSERR_INVALPARAM},
        {"system exclusive as a short message",
         [](MidiOut&, HMIDIOUT h, MIDIHDR&) { return midiOutShortMsg(h, 0x000000F0); },
         MMSYSERR_INVALPARAM},
        {"long message unprepared",
         [](MidiOut&, HMIDIOUT h, MIDIHDR& hdr) { return midiOutLongMsg(h, &hdr, sizeof hdr); },
         MIDIERR_UNPREPARED},
        {"header size too small",
         [](MidiOut&, HMIDIOUT h, MIDIHDR& hdr) { return midiOutPrepareHeader(h, &hdr, 28); },
         MMSYSERR_INVALPARAM},
        {"header without data",
         [](MidiOut&, HMIDIOUT h, MIDIHDR&) {
             MIDIHDR empty{};
             return midiOutPrepareHeader(h, &empty, sizeof empty);
         },
         MMSYSERR_INVALPARAM},
        {"long message still in the queue",
         [&](MidiOut& t, HMIDIOUT h, MIDIHDR& hdr) {
             queue_one(t, h, hdr);
             return midiOutLongMsg(h, &hdr, sizeof hdr);
         },
         MIDIERR_STILLPLAYING},
        {"unprepare while in the queue",
         [&](MidiOut& t, HMIDIOUT h, MIDIHDR& hdr) {
             queue_one(t, h, hdr);
             return midiOutUnprepareHeader(h, &hdr, sizeof hdr);
         },
         MIDIERR_STILLPLAYING},
        {"close while a buffer is in the queue",
         [&](MidiOut& t, HMIDIOUT h, MIDIHDR& hdr) {
             queue_one(t, h, hdr);
             return midiOutClose(h);
         },
         MIDIERR_STILLPLAYING},
        {"reset gives the buffer back, then close works",
         [&](MidiOut& t, HMIDIOUT h, MIDIHDR& hdr) {
             queue_one(t, h, hdr);
             midiOutReset(h);
             return midiOutClose(h);
         },
         MMSYSERR_NOERROR},
        {"short message on the closed handle",
         [](MidiOut&, HMIDIOUT h, MIDIHDR&) {
             midiOutClose(h);
             return midiOutShortMsg(h, 0x00643C90);
         },
         MMSYSERR_INVALHANDLE},
        {"reset of the closed handle",
         [](MidiOut&, HMIDIOUT h, MIDIHDR&) {
             midiOutClose(h);
             return midiOutReset(h);
         },
         MMSYSERR_INVALHANDLE},
        {"close of the closed handle",
         [](MidiOut&, HMIDIOUT h, MIDIHDR&) {
             midiOutClose(h);
             return midiOutClose(h);
         },
         MMSYSERR_INVALHANDLE},
        {"the device is free again after a close",
         [](MidiOut& t, HMIDIOUT h, MIDIHDR&) {
             midiOutClose(h);
             HMIDIOUT again;
             const MMRESULT r = midiOutOpen(&again, t.m_device->device_id(), 0, 0, CALLBACK_NULL);
             midiOutClose(again);
             return r;
         },
         MMSYSERR_NOERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = {0xF0, 0x01, 0xF7};
        MIDIHDR hdr = header(bytes);
        const HMIDIOUT h = open(m_device->device_id());
        EXPECT_EQ(c.call(*this, h, hdr), c.expected) << c.name;
        m_device->hold_long_buffers(false);
        midiOutReset(h);
        midiOutUnprepareHeader(h, &hdr, sizeof hdr);
        midiOutClose(h);
    }
}

TEST(MidiOutErrorText, EveryCodeHasItsOwnTextAndTheBufferIsKept) {
    const MMRESULT codes[] = {
        MMSYSERR_NOERROR,      MMSYSERR_ERROR,       MMSYSERR_BADDEVICEID, MMSYSERR_NOTENABLED,
        MMSYSERR_ALLOCATED,    MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER,    MMSYSERR_NOMEM,
        MMSYSERR_NOTSUPPORTED, MMSYSERR_BADERRNUM,   MMSYSERR_INVALFLAG,   MMSYSERR_INVALPARAM,
        MIDIERR_UNPREPARED,    MIDIERR_STILLPLAYING, MIDIERR_NOMAP,        MIDIERR_NOTREADY,
        MIDIERR_NODEVICE,      MIDIERR_INVALIDSETUP,
    };
    std::set<std::string> texts;
    for (const MMRESULT code : codes) {
        char text[128];
        ASSERT_EQ(midiOutGetErrorText(code, text, sizeof text), MMSYSERR_NOERROR) << code;
        EXPECT_GT(std::strlen(text), 10u) << code;
        EXPECT_TRUE(texts.insert(text).second) << code << " says what another code says: " << text;
    }
    char text[128];
    EXPECT_EQ(midiOutGetErrorText(MMSYSERR_NOMEM, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_STREQ(text, "Not enough memory.");

    struct Case {
        const char* name;
        MMRESULT code;
        UINT size;
        MMRESULT expected;
        const char* text;
    };
    const Case cases[] = {
        {"cut to the buffer", MMSYSERR_NOMEM, 4, MMSYSERR_NOERROR, "Not"},
        {"room for the terminator only", MMSYSERR_NOMEM, 1, MMSYSERR_NOERROR, ""},
        {"a code with no text", MIDIERR_LASTERROR + 1, sizeof text, MMSYSERR_BADERRNUM, ""},
        {"a code between the two ranges", MMSYSERR_LASTERROR + 1, sizeof text, MMSYSERR_BADERRNUM,
         ""},
        {"no room at all", MMSYSERR_NOMEM, 0, MMSYSERR_INVALPARAM, "untouched"},
    };
    for (const Case& c : cases) {
        std::strcpy(text, "untouched");
        EXPECT_EQ(midiOutGetErrorText(c.code, text, c.size), c.expected) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
    }
    EXPECT_EQ(midiOutGetErrorText(MMSYSERR_NOMEM, nullptr, 16), MMSYSERR_INVALPARAM);
}

// Clients are told with no device lock held: a callback may send, reset and
// close, on its own handle and on another device's, whose callback in turn
// calls back into the first (with the locks held, this would deadlock).
struct CrossCalls {
    HMIDIOUT a;
    HMIDIOUT b;
    MIDIHDR* again = nullptr; // B sends it from its callback
    std::vector<std::pair<char, UINT>> seen;
    std::vector<MMRESULT> results;
};
CrossCalls* g_cross = nullptr;

void CALLBACK device_a_told(HANDLE, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    CrossCalls& c = *g_cross;
    c.seen.emplace_back('A', message);
    if (message == MOM_DONE) {
        c.results.push_back(midiOutReset(c.b)); // B's buffer comes back: B is told now
        c.results.push_back(midiOutClose(c.a));
    }
}

void CALLBACK device_b_told(HANDLE, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    CrossCalls& c = *g_cross;
    c.seen.emplace_back('B', message);
    if (message == MOM_DONE && c.again) {
        MIDIHDR* header = std::exchange(c.again, nullptr);
        c.results.push_back(midiOutShortMsg(c.a, 0x00643C90));
        c.results.push_back(midiOutLongMsg(c.b, header, sizeof *header));
    }
}

TEST_F(MidiOut, CallbacksMayCallIntoTheirOwnAndAnotherDevice) {
    CrossCalls calls;
    g_cross = &calls;
    ASSERT_EQ(midiOutOpen(&calls.a, m_device->device_id(),
                          reinterpret_cast<DWORD_PTR>(&device_a_told), 0, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutOpen(&calls.b, m_second->device_id(),
                          reinterpret_cast<DWORD_PTR>(&device_b_told), 0, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    std::vector<uint8_t> short_sysex = {0xF0, 0x01, 0xF7};
    std::vector<uint8_t> long_sysex(200, 0x02);
    long_sysex.front() = 0xF0;
    long_sysex.back() = 0xF7;
    std::vector<uint8_t> third = {0xF0, 0x03, 0xF7};
    MIDIHDR on_a = header(short_sysex), on_b = header(long_sysex), later = header(third);
    for (auto [h, hdr] : {std::pair{calls.a, &on_a}, {calls.b, &on_b}, {calls.b, &later}}) {
        ASSERT_EQ(midiOutPrepareHeader(h, hdr, sizeof *hdr), MMSYSERR_NOERROR);
    }
    calls.again = &later;
    ASSERT_EQ(midiOutLongMsg(calls.b, &on_b, sizeof on_b), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(calls.a, &on_a, sizeof on_a), MMSYSERR_NOERROR);
    // A's three bytes are out long before B's two hundred.
    advance_us(3 * 320);
    EXPECT_EQ(calls.results, (std::vector<MMRESULT>{MMSYSERR_NOERROR, MMSYSERR_NOERROR,
                                                    MMSYSERR_NOERROR, MMSYSERR_NOERROR}));
    const std::vector<std::pair<char, UINT>> expected = {
        {'A', MOM_OPEN}, {'B', MOM_OPEN}, {'A', MOM_DONE}, {'B', MOM_DONE}, {'A', MOM_CLOSE}};
    EXPECT_EQ(calls.seen, expected);
    advance_us(1000);
    EXPECT_EQ(calls.seen.back(), (std::pair<char, UINT>{'B', MOM_DONE}));
    EXPECT_EQ(midiOutClose(calls.b), MMSYSERR_NOERROR);
    g_cross = nullptr;
}

} // namespace
