// MIDI input on virtual devices and the virtual clock.
#include "recorder.h"
#include "session.h"

#include <cstring>
#include <functional>

namespace {

constexpr DWORD_PTR kInstance = 0x1D1D1D1D;
constexpr DWORD kUserMarker = 0x77777777;

class MidiIn : public VirtualSession {
protected:
    void SetUp() override {
        VirtualSession::SetUp();
        m_device = vm::add_input("Virtual In");
    }

    HMIDIIN open() {
        HMIDIIN h;
        EXPECT_EQ(midiInOpen(&h, m_device->device_id(), Recorder::address(), kInstance,
                             CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        return h;
    }

    struct Buffer {
        char data[4] = {};
        MIDIHDR header{};
        Buffer() {
            header.lpData = data;
            header.dwBufferLength = sizeof data;
            header.dwUser = kUserMarker;
        }
        DWORD_PTR address() { return reinterpret_cast<DWORD_PTR>(&header); }
        std::vector<uint8_t> bytes() const { return {data, data + header.dwBytesRecorded}; }
    };

    void add(HMIDIIN h, Buffer& b) {
        ASSERT_EQ(midiInPrepareHeader(h, &b.header, sizeof b.header), MMSYSERR_NOERROR);
        ASSERT_EQ(midiInAddBuffer(h, &b.header, sizeof b.header), MMSYSERR_NOERROR);
    }

    Notification note(HMIDIIN h, UINT message, DWORD_PTR p1 = 0, DWORD_PTR p2 = 0) {
        return {h.value, message, kInstance, p1, p2};
    }

public:
    std::shared_ptr<vm::VirtualInput> m_device;
};

TEST_F(MidiIn, OpenReceiveCloseGivesExactlyTheExpectedNotifications) {
    const HMIDIIN h = open();
    expect_notifications({note(h, MIM_OPEN)}, "open");

    m_device->feed({0x90, 0x3C, 0x64});
    expect_notifications({}, "nothing is received before midiInStart");

    advance_us(7'000);
    ASSERT_EQ(midiInStart(h), MMSYSERR_NOERROR);
    advance_us(5'400);
    m_device->feed({0x90, 0x3C, 0x64, 0x3E});
    m_device->feed({0x00, 0xF8, 0xF6, 0x40});
    expect_notifications({note(h, MIM_DATA, 0x643C90, 5), note(h, MIM_DATA, 0x003E90, 5),
                          note(h, MIM_DATA, 0xF8, 5), note(h, MIM_DATA, 0xF6, 5),
                          note(h, MIM_ERROR, 0x40, 5)},
                         "short messages, running status, real-time, a stray byte");

    Buffer a, b, c;
    add(h, a);
    add(h, b);
    add(h, c);
    advance_us(20'000);
    m_device->feed({0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7});
    expect_notifications(
        {note(h, MIM_LONGDATA, a.address(), 25), note(h, MIM_LONGDATA, b.address(), 25)},
        "a message longer than one buffer fills the next");
    EXPECT_EQ(a.bytes(), (std::vector<uint8_t>{0xF0, 0x01, 0x02, 0x03}));
    EXPECT_EQ(b.bytes(), (std::vector<uint8_t>{0x04, 0x05, 0xF7}));
    EXPECT_EQ(a.header.dwFlags, MHDR_PREPARED | MHDR_DONE);
    EXPECT_EQ(a.header.dwUser, kUserMarker);

    m_device->feed({0xF0, 0x11, 0x80, 0x3C, 0x00});
    expect_notifications({note(h, MIM_LONGERROR, c.address(), 25), note(h, MIM_DATA, 0x3C80, 25)},
                         "a message cut off by a status byte");
    EXPECT_EQ(c.bytes(), (std::vector<uint8_t>{0xF0, 0x11}));

    m_device->feed({0xF0, 0x22});
    expect_notifications({}, "no buffer: the bytes are lost");

    Buffer d, e;
    add(h, d);
    add(h, e);
    m_device->feed({0xF0, 0x33});
    ASSERT_EQ(midiInStop(h), MMSYSERR_NOERROR);
    expect_notifications({note(h, MIM_LONGDATA, d.address(), 25)},
                         "stop returns the buffer being filled, not the empty ones");
    EXPECT_EQ(d.bytes(), (std::vector<uint8_t>{0xF0, 0x33}));
    m_device->feed({0x90, 0x3C, 0x64});
    expect_notifications({}, "stopped");

    EXPECT_EQ(midiInClose(h), MIDIERR_STILLPLAYING);
    ASSERT_EQ(midiInReset(h), MMSYSERR_NOERROR);
    expect_notifications({note(h, MIM_LONGDATA, e.address(), 25)}, "reset returns every buffer");
    EXPECT_EQ(e.header.dwBytesRecorded, 0u);
    EXPECT_EQ(midiInUnprepareHeader(h, &e.header, sizeof e.header), MMSYSERR_NOERROR);

    ASSERT_EQ(midiInClose(h), MMSYSERR_NOERROR);
    expect_notifications({note(h, MIM_CLOSE)}, "close");
    m_device->feed({0x90, 0x3C, 0x64});
    advance_us(1'000'000);
    expect_notifications({}, "nothing after close");
    EXPECT_FALSE(m_device->is_open());
}

TEST_F(MidiIn, TimeStampsCountFromTheLatestStart) {
    const HMIDIIN h = open();
    midiInStart(h);
    advance_us(3'000);
    midiInStart(h); // started already: the time base stays
    advance_us(2'999);
    m_device->feed_short(0x00643C90);
    midiInStop(h);
    advance_us(10'000);
    midiInStart(h);
    advance_us(1'000);
    m_device->feed_short(0x00003C80);
    midiInClose(h);
    expect_notifications({note(h, MIM_OPEN), note(h, MIM_DATA, 0x643C90, 5),
                          note(h, MIM_DATA, 0x3C80, 1), note(h, MIM_CLOSE)},
                         "time stamps");
}

TEST_F(MidiIn, ResultCodes) {
    struct Case {
        const char* name;
        std::function<MMRESULT(MidiIn&, HMIDIIN)> call;
        MMRESULT expected;
    };
    static Buffer buffer;
    const Case cases[] = {
        {"device number past the end",
         [](MidiIn&, HMIDIIN) {
             HMIDIIN h;
             return midiInOpen(&h, midiInGetNumDevs(), 0, 0, CALLBACK_NULL);
         },
         MMSYSERR_BADDEVICEID},
        {"no mapper for input",
         [](MidiIn&, HMIDIIN) {
             HMIDIIN h;
             return midiInOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL);
         },
         MMSYSERR_BADDEVICEID},
        {"caps past the end",
         [](MidiIn&, HMIDIIN) {
             MIDIINCAPS caps;
             return midiInGetDevCaps(1, &caps, sizeof caps);
         },
         MMSYSERR_BADDEVICEID},
        {"device open already",
         [](MidiIn& t, HMIDIIN) {
             HMIDIIN h;
             return midiInOpen(&h, t.m_device->device_id(), 0, 0, CALLBACK_NULL);
         },
         MMSYSERR_ALLOCATED},
        {"add an unprepared buffer",
         [](MidiIn&, HMIDIIN h) {
             return midiInAddBuffer(h, &buffer.header, sizeof buffer.header);
         },
         MIDIERR_UNPREPARED},
        {"add a buffer twice",
         [](MidiIn&, HMIDIIN h) {
             midiInPrepareHeader(h, &buffer.header, sizeof buffer.header);
             midiInAddBuffer(h, &buffer.header, sizeof buffer.header);
             return midiInAddBuffer(h, &buffer.header, sizeof buffer.header);
         },
         MIDIERR_STILLPLAYING},
        {"unprepare a queued buffer",
         [](MidiIn&, HMIDIIN h) {
             return midiInUnprepareHeader(h, &buffer.header, sizeof buffer.header);
         },
         MIDIERR_STILLPLAYING},
        {"close with a queued buffer", [](MidiIn&, HMIDIIN h) { return midiInClose(h); },
         MIDIERR_STILLPLAYING},
        {"reset, then close",
         [](MidiIn&, HMIDIIN h) {
             midiInReset(h);
             return midiInClose(h);
         },
         MMSYSERR_NOERROR},
        {"start a closed handle", [](MidiIn&, HMIDIIN h) { return midiInStart(h); },
         MMSYSERR_INVALHANDLE},
        {"a refused open",
         [](MidiIn& t, HMIDIIN) {
             t.m_device->refuse_open(MMSYSERR_ALLOCATED);
             HMIDIIN h;
             const MMRESULT r = midiInOpen(&h, t.m_device->device_id(), 0, 0, CALLBACK_NULL);
             t.m_device->refuse_open(MMSYSERR_NOERROR);
             return r;
         },
         MMSYSERR_ALLOCATED},
    };
    const HMIDIIN h = open();
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(*this, h), c.expected) << c.name;
    }
    MIDIINCAPS caps;
    ASSERT_EQ(midiInGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Virtual In");
}

} // namespace
