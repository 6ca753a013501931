// The JACK devices against a real server (the dummy driver, a private name)
// and real clients: Debian's jack_midi_dump and jack_midiseq, and where a
// sender of system-exclusive data or of a flood is needed, a client of the
// test's own. The binary counts allocations and mutex locks made at
// interrupt time (the multimedia timer and the JACK process callback mark
// it), as the port library's interrupt-time test does.
#include "interrupt_watch.h"
#include "jack_world.h"

#include "kernel/session.h"
#include "mmsystem/interrupt_time.h"
#include "testing/temp_dir.h"

#include <win16/mmsystem.h>

#include <jack/midiport.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <pthread.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using jack_world::Child;
using jack_world::Server;

class JackDevices : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = win16::testing::make_temp_dir("jack-devices-");
        setenv("ZYM_WINDIR", m_dir.c_str(), 1);
        m_server = std::make_unique<Server>(m_dir.string());
        ASSERT_TRUE(m_server->up()) << jack_world::read_file(path("jackd.log"));
    }
    void TearDown() override {
        m_seq.stop();
        m_dump.stop();
        m_server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string path(const char* name) const { return (m_dir / name).string(); }

    // The devices are looked for at the first device call: start the peers
    // first.
    template <typename Caps, typename Count, typename GetCaps>
    static UINT device_named(const std::string& name, Count count, GetCaps get_caps) {
        win16::kernel::boot_session();
        for (UINT id = 0; id < count(); ++id) {
            Caps caps{};
            get_caps(id, &caps, sizeof caps);
            if (name == caps.szPname) {
                return id;
            }
        }
        return UINT(-1);
    }
    static UINT output_named(const std::string& name) {
        return device_named<MIDIOUTCAPS>(name, midiOutGetNumDevs, midiOutGetDevCaps);
    }
    static UINT input_named(const std::string& name) {
        return device_named<MIDIINCAPS>(name, midiInGetNumDevs, midiInGetDevCaps);
    }

    std::vector<jack_world::DumpEvent> dumped() const {
        return jack_world::parse_dump(jack_world::read_file(path("dump.log")));
    }

    // jack_midi_dump and a jack_midiseq loop as "Seq", and the devices of
    // their ports.
    void start_peers() {
        m_dump = m_server->dump(path("dump.log"));
        m_seq = m_server->midiseq("Seq", 24000, {{0, 60, 8000}}, path("seq.log"));
        m_out = output_named("midi-monitor:input");
        m_in = input_named("Seq:out");
    }

    std::filesystem::path m_dir;
    std::unique_ptr<Server> m_server;
    Child m_dump;
    Child m_seq;
    UINT m_out = UINT(-1);
    UINT m_in = UINT(-1);
};

TEST_F(JackDevices, OtherClientsMidiPortsAreDevicesByTheirFullNames) {
    start_peers();
    const UINT out = m_out;
    EXPECT_NE(out, UINT(-1));
    EXPECT_NE(m_in, UINT(-1));
    // Audio ports are not MIDI devices, and MIDI ports count one way only.
    EXPECT_EQ(output_named("system:playback_1"), UINT(-1));
    EXPECT_EQ(output_named("Seq:out"), UINT(-1));
    EXPECT_EQ(input_named("midi-monitor:input"), UINT(-1));
    // Opening connects a port of ours; closing takes it away again.
    HMIDIOUT handle;
    ASSERT_EQ(midiOutOpen(&handle, out, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_TRUE(jack_world::port_exists("mmsystem_jack_tests:to midi-monitor input"));
    HMIDIOUT second;
    EXPECT_EQ(midiOutOpen(&second, out, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
    EXPECT_FALSE(jack_world::port_exists("mmsystem_jack_tests:to midi-monitor input"));
}

// The timer sends at interrupt time, with running status, while the JACK
// process callback plays; long messages come from the test's thread.
struct TimerSong {
    HMIDIOUT handle;
    std::atomic<int> sent{0};
    static constexpr int kNotes = 120;
};

void CALLBACK send_from_timer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* song = reinterpret_cast<TimerSong*>(user);
    const int i = song->sent.load();
    if (i >= TimerSong::kNotes) {
        return;
    }
    const DWORD key = 48 + (i / 2) % 24;
    // A note-on with its status, then its note-off as a note-on of velocity
    // 0 on running status.
    midiOutShortMsg(song->handle, i % 2 == 0 ? 0x90 | key << 8 | 100 << 16 : key);
    song->sent.store(i + 1);
}

TEST_F(JackDevices, OutputReachesTheDumpWholeAndInOrderAndInterruptTimeNeitherAllocatesNorLocks) {
    Child dump = m_server->dump(path("dump.log"));
    const UINT out = output_named("midi-monitor:input");
    ASSERT_NE(out, UINT(-1));

    EXPECT_TRUE(counters_see_a_careless_callback(
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));

    TimerSong song;
    ASSERT_EQ(midiOutOpen(&song.handle, out, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(song.handle, 0x07B0 | 90 << 16), MMSYSERR_NOERROR);
    const UINT timer =
        timeSetEvent(2, 1, send_from_timer, reinterpret_cast<DWORD_PTR>(&song), TIME_PERIODIC);
    ASSERT_TRUE(jack_world::wait_for([&] { return song.sent.load() == TimerSong::kNotes; }));
    timeKillEvent(timer);

    // 600 bytes in the two buffers the port library would use, then a
    // short one: two events, each whole.
    Bytes big = {0xF0, 0x7D};
    for (int i = 0; big.size() < 599; ++i) {
        big.push_back(static_cast<uint8_t>(i & 0x7F));
    }
    big.push_back(0xF7);
    const Bytes small = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    std::vector<Bytes> pieces = {Bytes(big.begin(), big.begin() + 512),
                                 Bytes(big.begin() + 512, big.end()), small};
    for (Bytes& piece : pieces) {
        MIDIHDR header{};
        header.lpData = reinterpret_cast<LPSTR>(piece.data());
        header.dwBufferLength = static_cast<DWORD>(piece.size());
        ASSERT_EQ(midiOutPrepareHeader(song.handle, &header, sizeof header), MMSYSERR_NOERROR);
        ASSERT_EQ(midiOutLongMsg(song.handle, &header, sizeof header), MMSYSERR_NOERROR);
        ASSERT_TRUE(jack_world::wait_for([&] { return (header.dwFlags & MHDR_DONE) != 0; }));
        ASSERT_EQ(midiOutUnprepareHeader(song.handle, &header, sizeof header), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(midiOutShortMsg(song.handle, 0x3C90 | 1 << 16), MMSYSERR_NOERROR);
    // The reset: a note-off for the note left sounding, then all notes off.
    EXPECT_EQ(midiOutReset(song.handle), MMSYSERR_NOERROR);

    std::vector<Bytes> expected = {{0xB0, 7, 90}};
    for (int i = 0; i < TimerSong::kNotes; ++i) {
        const auto key = static_cast<uint8_t>(48 + (i / 2) % 24);
        expected.push_back({0x90, key, static_cast<uint8_t>(i % 2 == 0 ? 100 : 0)});
    }
    expected.push_back(big);
    expected.push_back(small);
    expected.push_back({0x90, 60, 1});
    expected.push_back({0x80, 60, 0});
    for (uint8_t channel = 0; channel < 16; ++channel) {
        expected.push_back({static_cast<uint8_t>(0xB0 | channel), 123, 0});
    }
    std::vector<Bytes> got;
    jack_world::wait_for([&] { return dumped().size() >= expected.size(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // a line being written
    for (const auto& event : dumped()) {
        got.push_back(event.bytes);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(midiOutClose(song.handle), MMSYSERR_NOERROR);

    EXPECT_EQ(g_allocations.load(), 0) << "allocations at interrupt time";
    EXPECT_EQ(g_locks.load(), 0) << "mutexes taken at interrupt time";
}

// What an input callback got, in storage made beforehand (the callback
// runs on the backend's reader thread).
struct Received {
    struct Item {
        UINT message;
        DWORD_PTR param1;
        DWORD_PTR param2;
    };
    static constexpr int kCapacity = 1 << 16;
    std::unique_ptr<Item[]> items{new Item[kCapacity]};
    std::atomic<int> count{0};
    std::atomic<int> errors{0};
    std::atomic<bool> stall_once{false};
    Bytes sysex; // the first MIM_LONGDATA buffer's bytes
    std::atomic<bool> have_sysex{false};
};

void CALLBACK on_input(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2) {
    if (message == MIM_OPEN || message == MIM_CLOSE) {
        return;
    }
    auto* got = reinterpret_cast<Received*>(instance);
    if (message == MIM_LONGDATA && !got->have_sysex.load()) {
        const auto* header = reinterpret_cast<const MIDIHDR*>(p1);
        got->sysex.assign(header->lpData, header->lpData + header->dwBytesRecorded);
        got->have_sysex.store(true);
    }
    if (message == MIM_ERROR) {
        got->errors.fetch_add(1);
    }
    const int i = got->count.load();
    if (i < Received::kCapacity) {
        got->items[i] = {message, p1, p2};
        got->count.store(i + 1);
    }
    if (message == MIM_DATA && got->stall_once.exchange(false)) {
        // A slow client holds the backend's reader up while the server
        // keeps delivering.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
}

// Opens an input device (UINT(-1): none found) with on_input as its
// callback.
bool open_input(UINT id, Received& got, HMIDIIN& handle) {
    return id != UINT(-1) &&
           midiInOpen(&handle, id, reinterpret_cast<DWORD_PTR>(on_input),
                      reinterpret_cast<DWORD_PTR>(&got), CALLBACK_FUNCTION) == MMSYSERR_NOERROR;
}

TEST_F(JackDevices, NotesFromJackMidiseqArriveAsTimedMimData) {
    // C at 0 for 8000 frames, D# at 12000 for 8000, in a loop of 24000
    // frames (half a second).
    Child seq =
        m_server->midiseq("Seq", 24000, {{0, 60, 8000}, {12000, 63, 8000}}, path("seq.log"));
    Received got;
    HMIDIIN handle;
    ASSERT_TRUE(open_input(input_named("Seq:out"), got, handle));
    ASSERT_EQ(midiInStart(handle), MMSYSERR_NOERROR);
    ASSERT_TRUE(jack_world::wait_for([&] { return got.count.load() >= 13; }));
    ASSERT_EQ(midiInStop(handle), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInClose(handle), MMSYSERR_NOERROR);

    // Skip to the first C, then the pattern repeats: C on, C off, D# on,
    // D# off, each at its distance (ms) from the C that begins its loop.
    int first = 0;
    while (first < got.count && !(got.items[first].message == MIM_DATA &&
                                  (got.items[first].param1 & 0xFFFF) == 0x3C90)) {
        ++first;
    }
    const DWORD pattern[4] = {0x403C90, 0x403C80, 0x403F90, 0x403F80};
    const double at_ms[4] = {0, 8000 / 48.0, 12000 / 48.0, 20000 / 48.0};
    // Times are stamped in the cycle that took the event in, one period
    // wide; milliseconds round down.
    const double slack_ms = 1000.0 * jack_world::kPeriod / jack_world::kRate + 1;
    ASSERT_GE(got.count - first, 9);
    DWORD loop_start = 0;
    for (int k = 0; k < 8; ++k) {
        const auto& item = got.items[first + k];
        EXPECT_EQ(item.message, UINT(MIM_DATA)) << k;
        EXPECT_EQ(item.param1, pattern[k % 4]) << k;
        if (k % 4 == 0) {
            if (k > 0) {
                EXPECT_NEAR(static_cast<double>(item.param2 - loop_start), 500, slack_ms) << k;
            }
            loop_start = static_cast<DWORD>(item.param2);
        }
        EXPECT_NEAR(static_cast<double>(item.param2 - loop_start), at_ms[k % 4], slack_ms) << k;
    }
}

// A client of the test's own: one system-exclusive message, then, when
// asked, a flood of notes over many cycles.
class Sender {
public:
    Sender() {
        m_client = jack_client_open("keys", JackNoStartServer, nullptr);
        if (m_client) {
            m_port =
                jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
            jack_set_process_callback(m_client, &Sender::process, this);
            jack_activate(m_client);
        }
    }
    ~Sender() {
        if (m_client) {
            jack_client_close(m_client);
        }
    }
    bool ok() const { return m_port != nullptr; }
    void send_sysex() { m_sysex.store(true); }
    void flood(int cycles) { m_flood.store(cycles); }
    std::atomic<long> flooded{0};

    static Bytes sysex() {
        Bytes bytes = {0xF0, 0x7D};
        for (int i = 0; bytes.size() < 299; ++i) {
            bytes.push_back(static_cast<uint8_t>((i * 7) & 0x7F));
        }
        bytes.push_back(0xF7);
        return bytes;
    }

private:
    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Sender*>(arg);
        void* buffer = jack_port_get_buffer(self->m_port, frames);
        jack_midi_clear_buffer(buffer);
        if (self->m_sysex.exchange(false)) {
            static const Bytes bytes = sysex();
            jack_midi_event_write(buffer, 0, bytes.data(), bytes.size());
            const uint8_t note[3] = {0x90, 64, 99};
            jack_midi_event_write(buffer, 1, note, 3);
        }
        if (self->m_flood.load() > 0) {
            self->m_flood.fetch_sub(1);
            for (int i = 0; i < 1500; ++i) {
                const uint8_t note[3] = {0x90, static_cast<uint8_t>(i & 0x7F), 1};
                if (jack_midi_event_write(buffer, 0, note, 3) == 0) {
                    self->flooded.fetch_add(1);
                }
            }
        }
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_port = nullptr;
    std::atomic<bool> m_sysex{false};
    std::atomic<int> m_flood{0};
};

TEST_F(JackDevices, SysexFillsPreparedBuffersAndAnOverflowIsReported) {
    Sender sender;
    ASSERT_TRUE(sender.ok());
    Received got;
    HMIDIIN handle;
    ASSERT_TRUE(open_input(input_named("keys:out"), got, handle));
    char data[2][512];
    MIDIHDR headers[2] = {};
    for (int i = 0; i < 2; ++i) {
        headers[i].lpData = data[i];
        headers[i].dwBufferLength = sizeof data[i];
        ASSERT_EQ(midiInPrepareHeader(handle, &headers[i], sizeof headers[i]), MMSYSERR_NOERROR);
        ASSERT_EQ(midiInAddBuffer(handle, &headers[i], sizeof headers[i]), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(midiInStart(handle), MMSYSERR_NOERROR);
    sender.send_sysex();
    ASSERT_TRUE(jack_world::wait_for([&] { return got.count.load() >= 2; }));
    EXPECT_EQ(got.items[0].message, UINT(MIM_LONGDATA));
    EXPECT_EQ(got.sysex, Sender::sysex());
    EXPECT_EQ(got.items[1].message, UINT(MIM_DATA));
    EXPECT_EQ(got.items[1].param1, 0x634090u);
    EXPECT_EQ(got.errors.load(), 0);

    // The client stalls on the flood's first note; the server goes on
    // delivering 1500 notes a cycle, far more than the backend keeps.
    got.stall_once = true;
    sender.flood(40);
    ASSERT_TRUE(jack_world::wait_for([&] { return got.errors.load() > 0; }));
    const int before_error = [&] {
        for (int i = 0; i < got.count.load(); ++i) {
            if (got.items[i].message == MIM_ERROR) {
                return i;
            }
        }
        return -1;
    }();
    EXPECT_GT(before_error, 2);
    EXPECT_LT(before_error - 2, sender.flooded.load()) << "some notes were lost, and said so";
    ASSERT_EQ(midiInStop(handle), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInReset(handle), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInClose(handle), MMSYSERR_NOERROR);
}

TEST_F(JackDevices, AServerThatGoesAwayLeavesDevicesThatRefuse) {
    start_peers();
    const UINT out = m_out;
    const UINT in = m_in;
    ASSERT_NE(out, UINT(-1));
    ASSERT_NE(in, UINT(-1));
    HMIDIOUT output;
    HMIDIIN input;
    ASSERT_EQ(midiOutOpen(&output, out, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInOpen(&input, in, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInStart(input), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(output, 0x403C90), MMSYSERR_NOERROR);

    m_server->process().signal(SIGKILL);
    EXPECT_TRUE(jack_world::wait_for(
        [&] { return midiOutShortMsg(output, 0x403C90) == MMSYSERR_NODRIVER; }));
    // Closing and reopening neither hang nor pretend.
    EXPECT_EQ(midiInStop(input), MMSYSERR_NOERROR);
    EXPECT_EQ(midiInClose(input), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutReset(output), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(output), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutOpen(&output, out, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    EXPECT_EQ(midiInOpen(&input, in, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    // The devices keep their places and names.
    MIDIOUTCAPS caps{};
    ASSERT_EQ(midiOutGetDevCaps(out, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "midi-monitor:input");
}

} // namespace
