// The system's devices: their order and names, the event log, the
// SoundFont choice and the ALSA sequencer where there is none.
#include "recorder.h"
#include "session.h"

#include "mmsystem/alsa/sequencer.h"
#include "mmsystem/fluidsynth/soundfont.h"
#include "win16/kernel.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kSynthName = "Yuledays Synthesizer";
constexpr const char* kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";

std::vector<std::string> output_names() {
    std::vector<std::string> names;
    for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
        MIDIOUTCAPS caps;
        EXPECT_EQ(midiOutGetDevCaps(i, &caps, sizeof caps), MMSYSERR_NOERROR);
        names.emplace_back(caps.szPname);
    }
    return names;
}

// Hands F0 7E 7F 09 01 F7 over as a long message; hdr must outlive it.
void send_general_midi_on(HMIDIOUT h, MIDIHDR& hdr) {
    static uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    hdr.lpData = reinterpret_cast<LPSTR>(sysex);
    hdr.dwBufferLength = sizeof sysex;
    midiOutPrepareHeader(h, &hdr, sizeof hdr);
    midiOutLongMsg(h, &hdr, sizeof hdr);
}

// A session on the virtual clock that looks for the system's devices.
class SystemDevices : public ::testing::Test {
protected:
    void SetUp() override { m_dir = private_windows_directory(); }
    void boot() {
        win16::kernel::boot_session();
        win16::kernel::use_virtual_clock();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::filesystem::path m_dir;
};

TEST_F(SystemDevices, WithoutASequencerThereAreNoAlsaDevicesAndNoError) {
    if (access("/dev/snd/seq", F_OK) == 0) {
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    }
    unsetenv("ZYM_MIDI_LOG");
    boot();
    EXPECT_EQ(midiInGetNumDevs(), 0u);
    for (const std::string& name : output_names()) {
        EXPECT_EQ(name, kSynthName) << "only the synthesizer can be here";
    }
    // The device list is still usable: a harness device comes after.
    auto extra = vm::add_output("Extra");
    EXPECT_EQ(output_names().back(), "Extra");
    HMIDIOUT h;
    EXPECT_EQ(midiOutOpen(&h, extra->device_id(), 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(h), MMSYSERR_NOERROR);
}

TEST(AlsaNames, ClientAndPortWithinThirtyOneCharacters) {
    struct Case {
        const char* client;
        const char* port;
        const char* expected;
    };
    const Case cases[] = {
        {"USB Keys", "MIDI 1", "USB Keys: MIDI 1"},
        {"Midi Through", "Midi Through Port-0", "Midi Through: Midi Through Port"},
        {"", "", ": "},
        // A multi-byte character that does not fit is left out whole.
        {"Clavier électronique", "Sortie", "Clavier électronique: Sortie"},
        {"Clavier numérique", "Entrée MIDI", "Clavier numérique: Entrée MID"},
        {"Synthé", "Sortie X€€€€€€", "Synthé: Sortie X€€€€"},
    };
    for (const Case& c : cases) {
        const std::string name = win16::mmsystem::alsa_device_name(c.client, c.port);
        EXPECT_EQ(name, c.expected) << c.client << " / " << c.port;
        EXPECT_LE(name.size(), 31u);
    }
}

TEST_F(SystemDevices, SynthesizerFirstEventLogAfterTheSequencerVirtualDevicesLast) {
    const auto log = m_dir / "events.txt";
    setenv("ZYM_MIDI_LOG", log.c_str(), 1);
    boot();
    auto extra = vm::add_output("Harness Out");
    std::vector<std::string> names = output_names();
    ASSERT_GE(names.size(), 2u);
    if (access(kTimGM, R_OK) == 0) {
        EXPECT_EQ(names.front(), kSynthName) << "device 0 is the one that sounds";
    }
    EXPECT_EQ(names[names.size() - 2], "MIDI Event Log");
    EXPECT_EQ(names.back(), "Harness Out");
    MIDIOUTCAPS caps;
    ASSERT_EQ(midiOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    if (std::string(caps.szPname) == kSynthName) {
        EXPECT_EQ(caps.wTechnology, MOD_SYNTH);
        EXPECT_EQ(caps.wChannelMask, 0xFFFF);
    }
}

TEST_F(SystemDevices, EventLogWritesEachMessageWithItsTime) {
    const auto log = m_dir / "events.txt";
    setenv("ZYM_MIDI_LOG", log.c_str(), 1);
    boot();
    UINT id = 0;
    const std::vector<std::string> names = output_names();
    while (id < names.size() && names[id] != "MIDI Event Log") {
        ++id;
    }
    ASSERT_LT(id, names.size());
    const uint64_t t0 = win16::kernel::now_us();
    HMIDIOUT h;
    ASSERT_EQ(midiOutOpen(&h, id, Recorder::address(), 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    win16::kernel::advance(1'250);
    midiOutShortMsg(h, 0x00643C90);
    midiOutShortMsg(h, 0x000005C0);
    MIDIHDR hdr{};
    send_general_midi_on(h, hdr);
    win16::kernel::advance(10'000);
    midiOutReset(h);
    midiOutClose(h);

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    const std::string a = std::to_string(t0), b = std::to_string(t0 + 1'250),
                      c = std::to_string(t0 + 11'250);
    const std::vector<std::string> expected = {
        a + " open",     b + " 90 3C 64", b + " C0 05", b + " F0 7E 7F 09 01 F7",
        c + " 80 3C 00", c + " reset",    c + " close",
    };
    EXPECT_EQ(lines, expected);
}

UINT event_log_id() {
    const std::vector<std::string> names = output_names();
    UINT id = 0;
    while (id < names.size() && names[id] != "MIDI Event Log") {
        ++id;
    }
    return id;
}

std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Two programs, each a process with a session and a clock of its own: the
// log file belongs to the first that opened it until it ends; the other's
// open is refused as a device in use is, and leaves the file alone.
TEST_F(SystemDevices, EventLogBelongsToOneProgramAtATime) {
    const auto log = m_dir / "events.txt";
    setenv("ZYM_MIDI_LOG", log.c_str(), 1);
    int opened[2];
    int done[2];
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        close(opened[0]);
        close(done[1]);
        win16::kernel::boot_session();
        win16::kernel::use_virtual_clock();
        win16::kernel::advance(5'000'000);
        uint64_t at = win16::kernel::now_us();
        HMIDIOUT h;
        if (midiOutOpen(&h, event_log_id(), 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            at = 0;
        } else {
            midiOutShortMsg(h, 0x000005C0);
            midiOutClose(h); // closed, and still the file is this program's
        }
        (void)!write(opened[1], &at, sizeof at);
        char c;
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    close(opened[1]);
    close(done[0]);
    alarm(60); // a first program that hangs ends the test
    uint64_t at = 0;
    if (read(opened[0], &at, sizeof at) != sizeof at) {
        int status = 0;
        waitpid(first, &status, 0);
        FAIL() << "the first program ended with status " << status;
    }
    ASSERT_NE(at, 0u) << "the first program could not open the log";
    const std::string then = std::to_string(at);
    const std::vector<std::string> theirs = {then + " open", then + " C0 05", then + " close"};
    EXPECT_EQ(lines_of(log), theirs);

    boot();
    HMIDIOUT h;
    EXPECT_EQ(midiOutOpen(&h, event_log_id(), 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    EXPECT_EQ(lines_of(log), theirs);

    (void)!write(done[1], "x", 1);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_EQ(status, 0);
    alarm(0);
    // With the first program gone the file is free: this session starts it
    // afresh on its own clock.
    ASSERT_EQ(midiOutOpen(&h, event_log_id(), 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    midiOutClose(h);
    const std::string now = std::to_string(win16::kernel::now_us());
    EXPECT_EQ(lines_of(log), (std::vector<std::string>{now + " open", now + " close"}));
}

// A full disk (here: a file size limit) costs whole lines, never a part of
// one, and the loss is told as soon as a line fits again.
TEST_F(SystemDevices, EventLogWritesWholeLinesAndCountsWhatIsLost) {
    const auto log = m_dir / "events.txt";
    setenv("ZYM_MIDI_LOG", log.c_str(), 1);
    boot();
    signal(SIGXFSZ, SIG_IGN);
    rlimit original{};
    getrlimit(RLIMIT_FSIZE, &original);
    HMIDIOUT h;
    ASSERT_EQ(midiOutOpen(&h, event_log_id(), 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    const std::string t = std::to_string(win16::kernel::now_us());
    // Room for the open line and two program changes and a half.
    rlimit full = original;
    full.rlim_cur = (t + " open\n").size() + 2 * (t + " C0 05\n").size() + 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    constexpr int kSent = 20;
    for (int i = 0; i < kSent; ++i) {
        midiOutShortMsg(h, 0x000005C0);
    }
    MIDIHDR hdr{};
    send_general_midi_on(h, hdr);   // after the short ones are written, or not
    win16::kernel::advance(10'000); // the sysex is on its way
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &original), 0);
    const std::string t2 = std::to_string(win16::kernel::now_us());
    midiOutShortMsg(h, 0x000006C0);
    EXPECT_EQ(midiOutClose(h), MMSYSERR_NOERROR);
    signal(SIGXFSZ, SIG_DFL);

    const std::vector<std::string> expected = {
        t + " open",   t + " C0 05", t + " C0 05", t2 + " lost " + std::to_string(kSent - 2 + 1),
        t2 + " C0 06", t2 + " close"};
    EXPECT_EQ(lines_of(log), expected);
    std::ifstream in(log, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.back(), '\n');
}

TEST_F(SystemDevices, SoundFontFromWinIniThenEnvironmentThenTheSystem) {
    if (access(kTimGM, R_OK) != 0) {
        GTEST_SKIP() << "needs the timgm6mb-soundfont package";
    }
    boot();
    std::vector<std::string> debug;
    std::mutex debug_mutex;
    win16::kernel::set_debug_capture([&](std::string_view line) {
        std::lock_guard lock(debug_mutex);
        debug.emplace_back(line);
    });
    const auto not_a_soundfont = m_dir / "notes.txt";
    std::ofstream(not_a_soundfont) << "not a SoundFont\n";

    WriteProfileString("MIDI", "SoundFont", not_a_soundfont.c_str());
    setenv("ZYM_SOUNDFONT", kTimGM, 1);
    const auto candidates = win16::mmsystem::soundfont_candidates();
    ASSERT_GE(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], not_a_soundfont.string());
    EXPECT_EQ(candidates[1], kTimGM);
    EXPECT_EQ(candidates[2], "/usr/share/sounds/sf2/default-GM.sf2");
    EXPECT_EQ(win16::mmsystem::find_soundfont(), std::optional<std::string>(kTimGM));
    win16::kernel::set_debug_capture({});
    bool complained = false;
    for (const std::string& line : debug) {
        complained |= line.find(not_a_soundfont.string()) != std::string::npos;
    }
    EXPECT_TRUE(complained) << "the named file that is not a SoundFont is reported";

    unsetenv("ZYM_SOUNDFONT");
    WriteProfileString("MIDI", "SoundFont", kTimGM);
    EXPECT_EQ(win16::mmsystem::find_soundfont(), std::optional<std::string>(kTimGM));
}

} // namespace

namespace {

class NoDevices : public VirtualSession {};

TEST_F(NoDevices, WithoutOutputsThereIsNoMapper) {
    EXPECT_EQ(midiOutGetNumDevs(), 0u);
    EXPECT_EQ(midiInGetNumDevs(), 0u);
    MIDIOUTCAPS caps;
    EXPECT_EQ(midiOutGetDevCaps(MIDI_MAPPER, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    HMIDIOUT h;
    EXPECT_EQ(midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(midiOutOpen(&h, 0, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
}

} // namespace
