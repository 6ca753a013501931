// The system's devices: their order and names, the event log, the
// SoundFont choice and the ALSA sequencer where there is none.
#include "recorder.h"
#include "session.h"

#include "mmsystem/alsa/sequencer.h"
#include "mmsystem/fluidsynth/soundfont.h"
#include "win16/kernel.h"

#include <fstream>
#include <mutex>
#include <string>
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
    uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    MIDIHDR hdr{};
    hdr.lpData = reinterpret_cast<LPSTR>(sysex);
    hdr.dwBufferLength = sizeof sysex;
    midiOutPrepareHeader(h, &hdr, sizeof hdr);
    midiOutLongMsg(h, &hdr, sizeof hdr);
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
