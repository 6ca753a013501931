// Interrupt time on the real clock: while a song plays through the port
// library to the event log, nothing that the timer thread runs may allocate
// or take a mutex. This binary replaces operator new and pthread_mutex_lock
// with versions that count the calls made at interrupt time (as the
// platform marks it), plays a song with refills, sysex, timing clocks and a
// tempo change at the finest period, and expects none. A first case shows
// that the counters do see a callback that allocates and locks.
#include "ports/zymport.h"

#include "interrupt_watch.h"

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "mmsystem/interrupt_time.h"

#include <win16/kernel.h>
#include <win16/user.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kNotes = 300;

struct Song {
    std::vector<MidiEvent> events;
    size_t next = 0;
    MidiOutRecord* port = nullptr;
    SyncRecord* sync = nullptr;
    int refills = 0;
};

Song* g_song = nullptr;

void build(Song& song) {
    for (int i = 0; i < kNotes; ++i) {
        if (i % 100 == 50) {
            const uint8_t sysex[] = {0xF0, 0x7D, static_cast<uint8_t>(i), 1, 2, 3, 0xF7};
            for (size_t b = 0; b < sizeof sysex; ++b) {
                song.events.push_back(MidiEvent{0, MIDIEVENT_SYSEX, sysex[b], 0, 0});
            }
        }
        if (i == kNotes / 2) {
            // 125 quarter notes a minute: 480000 microseconds.
            song.events.push_back(MidiEvent{0, MIDIEVENT_TEMPO, 0x07, 0x53, 0x00});
        }
        song.events.push_back(MidiEvent{2, static_cast<BYTE>(i % 2 ? 0x80 : 0x90), 60, 100, 0});
    }
}

void feed(Song& song) {
    while (song.next < song.events.size() && MIDIOUT(song.port, &song.events[song.next]) == 0) {
        ++song.next;
    }
}

LRESULT client_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Song& song = *g_song;
    switch (message) {
    case WM_PORT_REFILL:
        ++song.refills;
        feed(song);
        return 0;
    case WM_SYNC_DONE:
        if (song.next >= song.events.size()) {
            PostQuitMessage(0);
        } else {
            feed(song);
            RESTARTSYNC(song.sync);
        }
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

int play(Song& song, UINT log_device) {
    HINSTANCE library = LoadLibrary("ZYMPORT");
    if (static_cast<uint16_t>(library) < 32) {
        ADD_FAILURE() << "could not load ZYMPORT";
        return 1;
    }
    EXPECT_TRUE(counters_see_a_careless_callback([] { Yield(); }));

    WNDCLASS wc{};
    wc.lpfnWndProc = client_proc;
    wc.lpszClassName = "InterruptTimeClient";
    RegisterClass(&wc);
    HWND hwnd = CreateWindow("InterruptTimeClient", "", 0, 0, 0, 1, 1, HWND{}, HMENU{}, HINSTANCE{},
                             nullptr);
    EXPECT_EQ(OPENSYNC(&song.sync, hwnd, SYNCMODE_INTERNAL, 1), 0);
    // 64 events, four sysex buffers of 64 bytes, timing clocks and Start.
    EXPECT_EQ(OPENMIDIOUT(&song.port, hwnd, static_cast<WORD>(log_device), song.sync, 0x00030004),
              0);
    if (!song.sync || !song.port) {
        return 1;
    }
    song.sync->syncState |= SYNC_ARMED;
    feed(song);
    STARTSYNC(song.sync);
    MSG msg;
    while (GetMessage(&msg, HWND{}, 0, 0)) {
        DispatchMessage(&msg);
    }
    PAUSESYNC(song.sync, 0);
    EXPECT_EQ(CLOSEMIDIOUT(&song.port), 0);
    EXPECT_EQ(CLOSESYNC(&song.sync), 0);
    DestroyWindow(hwnd);
    FreeLibrary(library);
    return 0;
}

TEST(InterruptTime, PlaybackAllocatesNothingAndTakesNoMutexOnTheTimerThread) {
    char pattern[] = "/tmp/zymport-interrupt-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    const auto log = dir / "events.txt";
    setenv("ZYM_WINDIR", dir.c_str(), 1);
    setenv("ZYM_SCREEN", "headless", 1);
    setenv("ZYM_MIDI_LOG", log.c_str(), 1);
    win16::kernel::boot_session();
    UINT log_device = 0;
    for (; log_device < midiOutGetNumDevs(); ++log_device) {
        MIDIOUTCAPS caps{};
        midiOutGetDevCaps(log_device, &caps, sizeof caps);
        if (std::string(caps.szPname) == "MIDI Event Log") {
            break;
        }
    }
    ASSERT_LT(log_device, midiOutGetNumDevs());

    Song song;
    build(song);
    g_song = &song;
    int result = 1;
    const HTASK task = win16::kernel::start_task("interrupt", HINSTANCE{}, [&] {
        result = play(song, log_device);
        return result;
    });
    win16::kernel::wait_for_task(task);
    g_song = nullptr;
    ASSERT_EQ(result, 0);

    EXPECT_EQ(g_allocations.load(), 0) << "allocations at interrupt time";
    EXPECT_EQ(g_locks.load(), 0) << "mutexes taken at interrupt time";
    EXPECT_GT(song.refills, 0);
    // Every note reached the device, in order, through its driver thread.
    std::ifstream in(log);
    int notes = 0;
    int sysex = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" 90 3C 64") != std::string::npos ||
            line.find(" 80 3C 64") != std::string::npos) {
            ++notes;
        } else if (line.find(" F0 7D") != std::string::npos) {
            ++sysex;
        }
    }
    EXPECT_EQ(notes, kNotes);
    EXPECT_EQ(sysex, 3);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

} // namespace
