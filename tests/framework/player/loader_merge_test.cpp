// The loader's merge of the tracks of one port, against the plain
// definition: the tracks' events with absolute times, concatenated in track
// order and sorted stably by time, then turned back into deltas.
#include "framework/engine/loader_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Track = std::vector<MidiEvent>;

std::vector<MidiEvent> reference(const std::vector<Track>& tracks, const std::vector<WORD>& use) {
    struct Timed {
        uint64_t time;
        MidiEvent event;
    };
    std::vector<Timed> all;
    for (WORD t : use) {
        uint64_t time = 0;
        for (const MidiEvent& e : tracks[t]) {
            time += e.delta;
            all.push_back({time, e});
        }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const Timed& a, const Timed& b) { return a.time < b.time; });
    std::vector<MidiEvent> out;
    uint64_t last = 0;
    for (const Timed& t : all) {
        MidiEvent e = t.event;
        e.delta = static_cast<DWORD>(t.time - last);
        last = t.time;
        out.push_back(e);
    }
    return out;
}

std::vector<LoaderTrack> sources_of(const std::vector<Track>& tracks,
                                    const std::vector<WORD>& use) {
    std::vector<LoaderTrack> sources;
    for (WORD t : use) {
        sources.push_back({tracks[t].data(), static_cast<DWORD>(tracks[t].size())});
    }
    return sources;
}

std::vector<MidiEvent> merge(const std::vector<Track>& tracks, const std::vector<WORD>& use,
                             DWORD capacity) {
    const std::vector<LoaderTrack> sources = sources_of(tracks, use);
    std::vector<MidiEvent> out(capacity + 1, MidiEvent{0xDEADBEEF, 0xEE, 0, 0, 0});
    const DWORD n =
        loader_merge({sources.data(), static_cast<WORD>(sources.size())}, out.data(), capacity);
    EXPECT_EQ(out[capacity].delta, 0xDEADBEEFu) << "wrote past the capacity";
    out.resize(n);
    return out;
}

std::string show(const std::vector<MidiEvent>& events) {
    std::string text;
    for (const MidiEvent& e : events) {
        char line[48];
        std::snprintf(line, sizeof line, "\n  +%u %02X %02X %02X", e.delta, e.status, e.data1,
                      e.data2);
        text += line;
    }
    return text;
}

bool same(const std::vector<MidiEvent>& a, const std::vector<MidiEvent>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& x, auto& y) {
               return x.delta == y.delta && x.status == y.status && x.data1 == y.data1 &&
                      x.data2 == y.data2 && x.data3 == y.data3;
           });
}

MidiEvent note(DWORD delta, BYTE channel, BYTE key) {
    return {delta, static_cast<BYTE>(0x90 | channel), key, 64, 0};
}
MidiEvent sysex(DWORD delta, BYTE byte) {
    return {delta, MIDIEVENT_SYSEX, byte, 0, 0};
}

Track long_track(size_t length, BYTE channel, DWORD step) {
    Track t;
    for (size_t i = 0; i < length; ++i) {
        t.push_back(note(i % 3 == 0 ? step : 0, channel, static_cast<BYTE>(i % 128)));
    }
    return t;
}

struct Case {
    const char* name;
    std::vector<Track> tracks;
    std::vector<WORD> use;
    std::vector<MidiEvent> expected; // empty: compare with the reference
};

TEST(LoaderMerge, CasesAgreeWithAStableSortByTime) {
    const std::vector<Case> cases = {
        {"equal times: the lower track first",
         {{note(10, 0, 60), note(0, 0, 64)}, {note(10, 1, 48)}},
         {0, 1},
         {note(10, 0, 60), note(0, 0, 64), note(0, 1, 48)}},
        {"a sysex message tied with another track stays whole",
         {{note(5, 0, 60)}, {sysex(5, 0xF0), sysex(0, 0x7E), sysex(0, 0x7F), sysex(0, 0xF7)}},
         {1, 0},
         {sysex(5, 0xF0), sysex(0, 0x7E), sysex(0, 0x7F), sysex(0, 0xF7), note(0, 0, 60)}},
        {"interleaved times",
         {{note(0, 0, 1), note(20, 0, 2), note(20, 0, 3)}, {note(10, 1, 4), note(20, 1, 5)}},
         {0, 1},
         {note(0, 0, 1), note(10, 1, 4), note(10, 0, 2), note(10, 1, 5), note(10, 0, 3)}},
        {"an empty track among others", {{}, {note(3, 2, 9)}, {}}, {0, 1, 2}, {note(3, 2, 9)}},
        {"only some tracks of the file",
         {{note(1, 0, 1)}, {note(1, 1, 2)}, {note(1, 2, 3)}},
         {0, 2},
         {note(1, 0, 1), note(0, 2, 3)}},
        {"long tracks of different lengths",
         {long_track(4113, 0, 7), long_track(2048, 1, 5), long_track(3, 2, 1000)},
         {0, 1, 2},
         {}},
        {"no tracks", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = c.expected.empty() ? reference(c.tracks, c.use) : c.expected;
        const auto got = merge(c.tracks, c.use, static_cast<DWORD>(expected.size()));
        EXPECT_TRUE(same(got, expected)) << "got" << show(got) << "\nexpected" << show(expected);
    }
}

TEST(LoaderMerge, ScalesAbsoluteTimesWithoutAddingUpRounding) {
    // 1920 ticks a quarter note played at 960: every time halves, rounded
    // down from the start of the track, not from the event before.
    const std::vector<Track> tracks = {
        {note(3, 0, 1), note(3, 0, 2), note(3, 0, 3), note(1921, 0, 4)}, {note(4, 1, 5)}};
    const std::vector<LoaderTrack> sources = sources_of(tracks, {0, 1});
    std::vector<MidiEvent> out(5);
    LoaderTracks merged{sources.data(), 2};
    merged.ticksOut = 960;
    merged.ticksIn = 1920;
    ASSERT_EQ(loader_merge(merged, out.data(), 5), 5u);
    // Absolute 3, 4, 6, 9, 1930 become 1, 2, 3, 4, 965.
    std::vector<DWORD> deltas;
    for (const MidiEvent& e : out) {
        deltas.push_back(e.delta);
    }
    EXPECT_EQ(deltas, (std::vector<DWORD>{1, 1, 1, 1, 961}));
    EXPECT_EQ(out[1].data1, 5);
}

TEST(LoaderMerge, StopsAtTheCapacity) {
    const auto got =
        merge({{note(1, 0, 1), note(1, 0, 2)}, {note(1, 1, 3), note(5, 1, 4)}}, {0, 1}, 3);
    EXPECT_TRUE(same(got, {note(1, 0, 1), note(0, 1, 3), note(1, 0, 2)})) << show(got);
}

TEST(LoaderMerge, RandomTracksAgreeWithTheReference) {
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 40; ++round) {
        const int trackCount = 1 + static_cast<int>(random() % 40);
        std::vector<Track> tracks(trackCount);
        std::vector<WORD> use;
        for (int t = 0; t < trackCount; ++t) {
            const size_t length = random() % 3 == 0 ? 0 : random() % 2400;
            for (size_t i = 0; i < length; ++i) {
                const DWORD delta = random() % 4 == 0 ? random() % 50 : 0;
                tracks[t].push_back(note(delta, static_cast<BYTE>(t % 16), static_cast<BYTE>(i)));
                tracks[t].back().data2 = static_cast<BYTE>(t);
            }
            if (random() % 4 != 0) {
                use.push_back(static_cast<WORD>(t));
            }
        }
        const auto expected = reference(tracks, use);
        const auto got = merge(tracks, use, static_cast<DWORD>(expected.size()));
        ASSERT_TRUE(same(got, expected)) << "seed " << seed << ", round " << round;
    }
}

// Long songs are merged as two halves cut by time, side by side; the halves
// must join into exactly what one merge gives: ties at the cut kept in track
// order, scaled times, and a capacity short of the song.
TEST(LoaderMerge, LongSongsAgreeWithTheReferenceWhereverTheyAreCut) {
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 6; ++round) {
        const int trackCount = 4 + static_cast<int>(random() % 16);
        std::vector<Track> tracks(trackCount);
        std::vector<WORD> use;
        for (int t = 0; t < trackCount; ++t) {
            const size_t length = 20000 + random() % 30000;
            for (size_t i = 0; i < length; ++i) {
                // Round times on some tracks, so that many events of several
                // tracks share a time, the cut's among them.
                const DWORD delta = t % 3 == 0 ? (random() % 4 == 0 ? 96 : 0) : random() % 40;
                tracks[t].push_back(note(delta, static_cast<BYTE>(t % 16), static_cast<BYTE>(i)));
                tracks[t].back().data2 = static_cast<BYTE>(t);
            }
            use.push_back(static_cast<WORD>(t));
        }
        const auto expected = reference(tracks, use);
        ASSERT_GE(expected.size(), 65536u);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        const auto got = merge(tracks, use, static_cast<DWORD>(expected.size()));
        ASSERT_TRUE(same(got, expected));

        const std::vector<LoaderTrack> sources = sources_of(tracks, use);
        std::vector<MidiEvent> scaled(expected.size());
        LoaderTracks halved{sources.data(), static_cast<WORD>(sources.size())};
        halved.ticksOut = 1;
        halved.ticksIn = 2;
        ASSERT_EQ(loader_merge(halved, scaled.data(), static_cast<DWORD>(scaled.size())),
                  expected.size());
        uint64_t time = 0;
        uint64_t halvedTime = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            time += expected[i].delta;
            halvedTime += scaled[i].delta;
            ASSERT_EQ(halvedTime, time / 2) << "event " << i;
            ASSERT_EQ(scaled[i].data1, expected[i].data1) << "event " << i;
        }

        const DWORD shorter = static_cast<DWORD>(expected.size()) - 5;
        const auto cut = merge(tracks, use, shorter);
        ASSERT_TRUE(
            same(cut, std::vector<MidiEvent>(expected.begin(), expected.begin() + shorter)));
    }
}

} // namespace
