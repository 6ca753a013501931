// A short sequence played by the real multimedia timer thread through the
// synthesizer, heard through SDL's disk audio driver: the sound must not
// be silence. Runs on the real clock; nothing here depends on timing.
#include "session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

struct Player {
    HMIDIOUT out;
    int tick = 0;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

// One tick every 10 ms: a chord, a pause, a tune, then the end.
void CALLBACK play(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto& p = *reinterpret_cast<Player*>(user);
    const int tick = p.tick++;
    if (tick == 0) {
        midiOutShortMsg(p.out, 0x000000C0); // piano
        for (BYTE key : {60, 64, 67}) {
            midiOutShortMsg(p.out, 0x00700090 | (key << 8));
        }
    } else if (tick == 30) {
        for (BYTE key : {60, 64, 67}) {
            midiOutShortMsg(p.out, 0x00000080 | (key << 8));
        }
    } else if (tick > 30 && tick < 70 && tick % 10 == 0) {
        midiOutShortMsg(p.out, 0x00600090 | ((62 + tick / 10) << 8));
    } else if (tick == 80) {
        std::lock_guard lock(p.mutex);
        p.done = true;
        p.finished.notify_all();
    }
}

TEST(SynthSound, TheTimerThreadPlaysASequenceThatIsNotSilent) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "libfluidsynth loads SoundFonts with OpenMP threads that ThreadSanitizer "
                    "cannot see into (uninstrumented libgomp): its reports are not about us";
#endif
    const auto dir = private_windows_directory();
    const auto wave = dir / "synth.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", wave.c_str(), 1);
    unsetenv("ZYM_MIDI_LOG");
    win16::kernel::boot_session();

    UINT synth = midiOutGetNumDevs();
    for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
        MIDIOUTCAPS caps;
        midiOutGetDevCaps(i, &caps, sizeof caps);
        if (std::string(caps.szPname) == "Yuledays Synthesizer") {
            synth = i;
        }
    }
    if (synth == midiOutGetNumDevs()) {
        GTEST_SKIP() << "no SoundFont here (timgm6mb-soundfont provides one)";
    }
    EXPECT_EQ(synth, 0u) << "the synthesizer is device 0";

    Player player;
    ASSERT_EQ(midiOutOpen(&player.out, synth, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(timeBeginPeriod(10), TIMERR_NOERROR);
    const UINT timer =
        timeSetEvent(10, 10, play, reinterpret_cast<DWORD_PTR>(&player), TIME_PERIODIC);
    ASSERT_NE(timer, 0u);
    {
        // A generous bound only against a hung timer thread.
        std::unique_lock lock(player.mutex);
        ASSERT_TRUE(
            player.finished.wait_for(lock, std::chrono::seconds(60), [&] { return player.done; }));
    }
    EXPECT_EQ(timeKillEvent(timer), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(10), TIMERR_NOERROR);
    EXPECT_EQ(midiOutReset(player.out), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutClose(player.out), MMSYSERR_NOERROR);

    std::ifstream in(wave, std::ios::binary);
    std::vector<float> samples;
    for (float s; in.read(reinterpret_cast<char*>(&s), sizeof s);) {
        samples.push_back(s);
    }
    ASSERT_FALSE(samples.empty()) << "nothing was rendered";
    float peak = 0;
    double energy = 0;
    for (float s : samples) {
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::fabs(s));
        energy += double(s) * s;
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_GT(std::sqrt(energy / samples.size()), 0.001);
    std::filesystem::remove_all(dir);
}

} // namespace
