// The player on the real library: songs across the ports of the output
// sequence, pause, resume and rewind, the end of a song, and the fanfare.
#include "player_session.h"

#include <win16/user.h>

#include <algorithm>

namespace player_test {
namespace {

// A run of notes on one channel, each one tick after the last: on, then
// off; keys climb so that the order is visible.
Track notes(BYTE channel, int count, BYTE firstKey = 20, DWORD step = 1) {
    Track t{tempo(0, 500000)};
    for (int i = 0; i < count; ++i) {
        const auto key = static_cast<BYTE>(firstKey + i % 100);
        t.push_back(note_on(step, channel, key));
        t.push_back(note_off(step, channel, key));
    }
    return t;
}

std::vector<std::string> expected_shorts(const Track& track) {
    std::vector<std::string> out;
    for (const MidiEvent& e : track) {
        if (e.status >= 0x80 && e.status < 0xF0) {
            out.push_back(text_of(e));
        }
    }
    return out;
}

using Player = PlayerSession;

TEST_F(Player, SongOfThreePortsEndsWhenTheLastQueueDrains) {
    // Longer than a queue of 512 events, so each port lives on refills from
    // its own track; the third runs longest.
    const std::vector<Track> tracks = {notes(0, 400), notes(1, 30), notes(2, 900)};
    install(tracks);
    run([&] { MFFPLAY(block, notify, 0, 0); });
    EXPECT_EQ(block->playing, 1);
    ASSERT_TRUE(run_until_songs_done(1, 60000));
    for (size_t k = 0; k < tracks.size(); ++k) {
        SCOPED_TRACE("port " + std::to_string(k));
        const auto got = shorts(outputs[k]->records());
        EXPECT_EQ(got, expected_shorts(tracks[k])) << describe(got);
        EXPECT_TRUE(still_sounding(outputs[k]->records()).empty());
    }
    // The end came after the last event of the longest track: the end's
    // silencing reached every port at that time, after the others' music.
    auto last_music = [&](size_t k) {
        const auto records = outputs[k]->records();
        size_t seen = 0;
        for (const auto& r : records) {
            if (r.kind == Kind::Short && ++seen == expected_shorts(tracks[k]).size()) {
                return r.time_us;
            }
        }
        return uint64_t{0};
    };
    for (size_t k : {0, 1}) {
        EXPECT_LT(last_music(k), last_music(2));
        EXPECT_GE(outputs[k]->records().back().time_us, last_music(2));
    }
    EXPECT_EQ(block->playing, 0);
    EXPECT_EQ(block->paused, 0u);
    advance_ms(2000);
    EXPECT_EQ(songs_done(), 1) << "ZYM_SONGDONE once, and the song does not restart";
}

TEST_F(Player, SongWithoutNotifyWindowRepeats) {
    const Track song = notes(0, 20);
    install({song});
    run([&] { MFFPLAY(block, HWND{}, 0, 0); });
    advance_ms(3000); // 40 ticks at 240 ticks a second, several times over
    const auto got = shorts(outputs[0]->records());
    const auto once = expected_shorts(song);
    ASSERT_GE(got.size(), 2 * once.size()) << describe(got);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + once.size()), once);
    EXPECT_EQ(std::vector<std::string>(got.begin() + once.size(), got.begin() + 2 * once.size()),
              once);
    EXPECT_EQ(songs_done(), 0);
    EXPECT_EQ(block->playing, 1);
}

TEST_F(Player, PauseResumesWherePlayStopped) {
    const Track song = notes(0, 300, 20, 12); // one event every 50 ms
    install({song});
    run([&] { MFFPLAY(block, notify, 0, 0); });
    advance_ms(1000);
    run([&] { MFFPAUSE(block); });
    EXPECT_EQ(block->playing, 0);
    EXPECT_EQ(block->paused, 1u);
    EXPECT_TRUE(still_sounding(outputs[0]->records()).empty())
        << describe(still_sounding(outputs[0]->records()));
    const auto before = shorts(outputs[0]->records());
    advance_ms(1000);
    EXPECT_EQ(shorts(outputs[0]->records()), before) << "nothing plays while paused";
    outputs[0]->clear_records();
    run([&] { MFFPLAY(block, notify, 0, 0); });
    advance_ms(500);
    const auto after = shorts(outputs[0]->records());
    ASSERT_FALSE(after.empty());
    // The first event after the pause is one that had not played yet.
    const auto all = expected_shorts(song);
    size_t played = 0;
    for (const std::string& s : before) {
        played += (s.rfind("90", 0) == 0 || s.rfind("80", 0) == 0) ? 1 : 0;
    }
    EXPECT_EQ(after.front(), all[played]) << "resumed at event " << played;
}

TEST_F(Player, PauseRewindPlayStartsOver) {
    const Track song = notes(0, 300, 20, 12);
    install({song});
    run([&] { MFFPLAY(block, notify, 0, 0); });
    advance_ms(1000);
    run([&] {
        MFFPAUSE(block);
        PROCESSREWIND(app);
    });
    EXPECT_EQ(block->paused, 0u);
    EXPECT_TRUE(still_sounding(outputs[0]->records()).empty());
    outputs[0]->clear_records();
    run([&] { PROCESSTOGGLEPLAY(app); });
    EXPECT_EQ(block->playing, 1);
    advance_ms(200);
    const auto got = shorts(outputs[0]->records());
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), expected_shorts(song).front());
}

TEST_F(Player, PlayWhilePlayingChangesNothing) {
    const Track song = notes(0, 300, 20, 12);
    install({song});
    run([&] { MFFPLAY(block, notify, 0, 0); });
    advance_ms(1000);
    HWND other = HWND(static_cast<uint16_t>(0x1234));
    run([&] { MFFPLAY(block, other, 0, 0); });
    EXPECT_EQ(block->playNotifyWindow, notify);
    advance_ms(1000);
    const auto got = shorts(outputs[0]->records());
    const auto all = expected_shorts(song);
    ASSERT_LE(got.size(), all.size());
    EXPECT_EQ(got, std::vector<std::string>(all.begin(), all.begin() + got.size()))
        << "the song went on without starting over";
}

TEST_F(Player, NewSongStopsThePlayingOneSilently) {
    Track held = {tempo(0, 500000), controller(0, 3, 64, 127), note_on(0, 3, 60), note_on(0, 3, 64),
                  note_off(100000, 3, 60)};
    install({held});
    run([&] { MFFPLAY(block, notify, 0, 0); });
    advance_ms(200);
    ASSERT_EQ(still_sounding(outputs[0]->records()).size(), 3u);
    install({notes(0, 5)});
    EXPECT_EQ(block->playing, 0);
    EXPECT_TRUE(still_sounding(outputs[0]->records()).empty())
        << describe(still_sounding(outputs[0]->records()));
}

// A port can run empty with part of its track unfed and no refill report
// to come (a sysex byte refused for want of a free buffer leaves it so).
// Here the queue is emptied by hand while the song is paused: the end
// report that follows must bring the rest of the track, not end the song.
TEST_F(Player, EndReportWithTrackLeftFeedsTheRestFirst) {
    const Track song = notes(0, 400); // 801 events, more than a queue holds
    install({song});
    run([&] { MFFPLAY(block, notify, 0, 0); });
    advance_ms(200);
    DWORD resumeAt = 0;
    run([&] {
        MFFPAUSE(block);
        FLUSHMIDIOUT(block->seqPorts[0]);
        resumeAt = block->seqTracks[0].nextEvent;
        MFFPLAY(block, notify, 0, 0);
    });
    ASSERT_LT(resumeAt, song.size());
    ASSERT_TRUE(run_until_songs_done(1, 20000));
    const auto got = shorts(outputs[0]->records());
    const auto all = expected_shorts(song);
    const std::vector<std::string> tail(all.end() - static_cast<long>(song.size() - resumeAt),
                                        all.end());
    ASSERT_GE(got.size(), tail.size());
    // The device got the tail of the track, up to its last event, and then
    // only the silencing of the end.
    auto at = std::search(got.begin(), got.end(), tail.begin(), tail.end());
    EXPECT_NE(at, got.end()) << describe(got);
    EXPECT_EQ(songs_done(), 1);
}

TEST_F(Player, FanfarePlaysOnTheCallersPortAndUnlocksAtItsEnd) {
    HWND button{};
    run([&] {
        button = CreateWindow("BUTTON", "Wait...", WS_CHILD | WS_DISABLED, 0, 0, 40, 20, notify,
                              HMENU(static_cast<uint16_t>(1)), HINSTANCE{}, nullptr);
        block->hwndAboutOk = button;
        LOCKTHEDLL(block, 1);
        MFFPLAY(block, HWND{}, 1, 1);
    });
    EXPECT_EQ(block->playing, 0);
    EXPECT_EQ(GETRESOLUTION(block->hSync), MFF_FANFARE_RESOLUTION);
    for (int t = 0; t < 800 && block->hwndAboutOk; ++t) {
        advance_ms(10);
        EXPECT_EQ(block->playing, 0);
    }
    EXPECT_FALSE(block->hwndAboutOk) << "the fanfare did not end";
    EXPECT_EQ(block->locked, 0);
    bool enabled = false;
    run([&] { enabled = IsWindowEnabled(button) != FALSE; });
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(outputs[0]->records().empty());
    EXPECT_TRUE(outputs[2]->records().empty());
    // Everything of the fanfare but the tempo record and the sysex bytes
    // reached the device; both sysex messages as long messages.
    std::vector<std::string> expected;
    int sysex = 0;
    for (DWORD i = 0; i < MFF_FANFARE_EVENTS; ++i) {
        const MidiEvent& e = block->fanfareEvents[i];
        if (e.status >= 0x80 && e.status < 0xF0) {
            expected.push_back(text_of(e));
        } else if (e.status == MIDIEVENT_SYSEX && e.data1 == 0xF7) {
            ++sysex;
        }
    }
    const auto records = outputs[1]->records();
    EXPECT_EQ(shorts(records), expected);
    int longs = 0;
    for (const auto& r : records) {
        longs += r.kind == Kind::Long ? 1 : 0;
    }
    EXPECT_EQ(longs, sysex);
    EXPECT_TRUE(still_sounding(records).empty()) << describe(still_sounding(records));
    // About 964 ticks at 96 a quarter note and 410958 us a quarter note.
    const double seconds = (records.back().time_us - records.front().time_us) / 1e6;
    EXPECT_NEAR(seconds, 964 * 0.410958 / 96, 0.2);
}

TEST_F(Player, LoadMffResourceRefusesACountBeyondTheResource) {
    run([&] {
        const auto instance = block->hInstance;
        HRSRC found = FindResource(instance, MAKEINTRESOURCE(MFF_FANFARE_ID),
                                   MAKEINTRESOURCE(MFF_RESOURCE_TYPE));
        ASSERT_TRUE(found);
        const DWORD stored = SizeofResource(instance, found) / sizeof(MidiEvent);
        const DWORD id = MAKELONG(MFF_FANFARE_ID, static_cast<uint16_t>(instance));
        struct Case {
            DWORD count;
            DWORD bytes;
        };
        for (const Case& c :
             {Case{MFF_FANFARE_EVENTS, MFF_FANFARE_EVENTS * 8}, Case{stored, stored * 8},
              Case{stored + 1, 0}, Case{0, 0}, Case{0xFFFFFFFFu, 0}}) {
            SCOPED_TRACE(c.count);
            MidiEvent* events = reinterpret_cast<MidiEvent*>(1);
            EXPECT_EQ(LOADMFFRESOURCE(id, c.count, &events), c.bytes);
            EXPECT_EQ(events != nullptr, c.bytes != 0);
            if (events) {
                EXPECT_EQ(events[0].status, MIDIEVENT_TEMPO);
                EXPECT_EQ(MIDIEVENT_TEMPO_OF(events[0]), 410958u);
                FREEGLOBALRAM(events);
            }
        }
        MidiEvent* events = nullptr;
        EXPECT_EQ(LOADMFFRESOURCE(MAKELONG(4242, static_cast<uint16_t>(instance)), 1, &events), 0u);
    });
    EXPECT_NE(session->debug_output().find("events asked for"), std::string::npos);
}

} // namespace
} // namespace player_test
