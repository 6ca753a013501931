// Nothing keeps sounding when play stops, whichever way it stops: a long
// run of random steps on the real library (play, pause, rewind, a new song,
// the panic, another carol port, another output sequence), checked after
// every step that stops play; and the end of the program and of the session.
#include "player_session.h"

#include "framework/engine/panic.h"
#include "kernel/scheduler.h"
#include "user/lifecycle.h"

#include <win16/user_dialogs.h>

#include <cstdlib>
#include <random>

namespace player_test {
namespace {

WORD g_meterMax = 0;
WORD g_brush = 0;
AppBlock* g_app = nullptr;

BOOL panic_proc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    return PROCPANICDLGBOX(&g_meterMax, &g_brush, dialog, message, lParam, g_app);
}

// Notes on many channels, some left on, some under a held pedal.
Track random_song(std::mt19937& random) {
    Track song{tempo(0, 300000 + random() % 400000)};
    const int length = 20 + static_cast<int>(random() % 700);
    for (int i = 0; i < length; ++i) {
        const auto channel = static_cast<BYTE>(random() % 16);
        const auto key = static_cast<BYTE>(24 + random() % 80);
        const DWORD delta = random() % 3 == 0 ? random() % 40 : 0;
        switch (random() % 6) {
        case 0:
            song.push_back(controller(delta, channel, 64, random() % 2 ? 127 : 0));
            break;
        case 1:
            song.push_back(note_off(delta, channel, key));
            break;
        default:
            song.push_back(note_on(delta, channel, key, static_cast<BYTE>(1 + random() % 126)));
            break;
        }
    }
    return song;
}

class Stops : public PlayerSession {
protected:
    void expect_silence(const std::string& after) {
        for (size_t k = 0; k < outputs.size(); ++k) {
            const auto left = still_sounding(outputs[k]->records());
            ASSERT_TRUE(left.empty())
                << "after " << after << ", device " << k << ":" << describe(left);
        }
    }

    void play_held_song() {
        Track held = {tempo(0, 500000),  controller(0, 2, 64, 127), note_on(0, 2, 60),
                      note_on(0, 9, 38), note_on(0, 0, 72),         note_off(0, 0, 72),
                      note_on(0, 0, 74), note_off(100000, 2, 60)};
        install({held, held, held});
        run([&] { MFFPLAY(block, notify, 0, 0); });
        advance_ms(100);
        ASSERT_FALSE(still_sounding(outputs[0]->records()).empty());
    }
};

TEST_F(Stops, RandomStepsLeaveNothingSounding) {
    const char* given = std::getenv("ZYM_TEST_SEED");
    const unsigned seed =
        given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (set ZYM_TEST_SEED to repeat)");
    std::mt19937 random(seed);
    g_app = app;
    const char* names[] = {"play",  "pause",      "rewind",          "new song",
                           "panic", "carol port", "output sequence", "time"};
    int stopsAfterMusic = 0;
    for (int step = 0; step < 2000; ++step) {
        const int kind = static_cast<int>(random() % 14);
        const std::string name =
            std::string(names[kind < 7 ? kind : 7]) + " (step " + std::to_string(step) + ")";
        bool stops = false;
        switch (kind) {
        case 0:
            run([&] { PROCESSTOGGLEPLAY(app); });
            stops = block->playing == 0;
            break;
        case 1:
            run([&] { MFFPAUSE(block); });
            stops = true;
            break;
        case 2:
            run([&] { PROCESSREWIND(app); });
            stops = true;
            break;
        case 3: {
            // A carol on the program's port, or a file's tracks on several.
            std::vector<Track> tracks(3);
            if (random() % 2) {
                tracks[app->outSeqIndex] = random_song(random);
            } else {
                for (Track& t : tracks) {
                    t = random() % 3 ? random_song(random) : Track{};
                }
            }
            const bool wasPlaying = block->playing != 0;
            install(tracks);
            if (wasPlaying) {
                expect_silence(name);
            }
            run([&] { MFFPLAY(block, random() % 2 ? notify : HWND{}, 0, 0); });
            break;
        }
        case 4:
            // The dialog closes itself half a second after it appeared.
            post([&] {
                DialogBoxParam(block->hInstance, MAKEINTRESOURCE(PANIC_DIALOG), notify, panic_proc,
                               0);
            });
            advance_ms(600);
            stops = true;
            break;
        case 5:
            run([&] {
                const auto k = static_cast<WORD>(random() % block->seqPortCount);
                if (k != app->outSeqIndex) {
                    MFFPAUSE(block);
                    app->outSeqIndex = k;
                    stops = true;
                }
            });
            break;
        case 6:
            // What the output-port sequence dialog does when it is accepted.
            run([&] {
                if (block->playing) {
                    MFFPAUSE(block);
                    block->paused = 0;
                }
                CLOSEOUTPORTS(block);
                std::string text(block->outputSequence);
                std::rotate(text.begin(), text.begin() + 4, text.end());
                lstrcpyn(block->outputSequence, text.c_str(), sizeof block->outputSequence);
                APPLYOUTPUTSEQUENCE(block);
            });
            stops = true;
            break;
        default:
            advance_ms(random() % 300);
            break;
        }
        if (stops) {
            expect_silence(name);
            if (HasFatalFailure()) {
                return;
            }
            bool music = false;
            for (auto& output : outputs) {
                for (const std::string& s : shorts(output->records())) {
                    music = music || (s[0] == '9' && s.substr(6) != "00");
                }
                output->clear_records();
            }
            stopsAfterMusic += music ? 1 : 0;
        }
    }
    // The run stopped music that was playing many times over.
    EXPECT_GT(stopsAfterMusic, 50);
}

TEST_F(Stops, ProgramEndLeavesNothingSounding) {
    play_held_song();
    // As a program ends: TERMDLL, then its loop and its task.
    run([&] {
        TERMDLL(notify, HWND{});
        PostQuitMessage(0);
    });
    advance_ms(200);
    expect_silence("the last program ended");
    app = nullptr; // TERMDLL is done
    task = HTASK{};
}

TEST_F(Stops, SessionEndLeavesNothingSounding) {
    play_held_song();
    win16::user::request_session_end();
    settle();
    advance_ms(200);
    expect_silence("the session ended");
    app = nullptr;
    task = HTASK{};
}

} // namespace
} // namespace player_test
