// Standard MIDI Files loaded as songs on the real library: tracks merged by
// port, played, and their events arriving at the devices in the file's
// order and at its times; the loader's failures.
#include "player_session.h"

#include "../smf/smf_test_support.h"
#include "framework/engine/loader.h"

#include <algorithm>
#include <map>

namespace player_test {
namespace {

Bytes vlq(uint32_t v) {
    Bytes out{static_cast<uint8_t>(v & 0x7F)};
    while (v >>= 7) {
        out.insert(out.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
    }
    return out;
}

Bytes port_event(uint8_t port) {
    return {0x00, 0xFF, 0x21, 0x01, port};
}

// Notes every `step` ticks from `start`, one channel.
Bytes note_run(uint8_t channel, uint8_t firstKey, int count, uint32_t start, uint32_t step) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        const auto key = static_cast<uint8_t>(firstKey + i);
        out = cat({out,
                   vlq(i == 0 ? start : step / 2),
                   {static_cast<uint8_t>(0x90 | channel), key, 0x50},
                   vlq(step - step / 2),
                   {static_cast<uint8_t>(0x80 | channel), key, 0x00}});
    }
    return out;
}

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// Position 0: tracks 0 and 2, with notes at the same ticks; position 1:
// track 1; track 3 names port 12 and is skipped.
Bytes song_file() {
    return cat(
        {header(1, 4, 96),
         mtrk(cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, note_run(0, 40, 30, 0, 24), kEnd})),
         mtrk(cat({port_event(1), note_run(1, 60, 20, 12, 36), kEnd})),
         mtrk(cat(
             {{0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, note_run(2, 80, 30, 0, 24), kEnd})),
         mtrk(cat({port_event(12), note_run(3, 10, 5, 0, 10), kEnd}))});
}

struct Timed {
    uint32_t tick;
    std::string text;
};

// The reader's own events of the tracks, merged in track order by time.
std::vector<Timed> expected_port(const std::string& path, const std::vector<WORD>& tracks) {
    SmfRecord* smf = nullptr;
    WORD format = 0;
    EXPECT_GT(OPENSMF(&smf, path.c_str(), &format, 'r'), 0);
    std::vector<Timed> all;
    for (WORD t : tracks) {
        uint32_t tick = 0;
        for (const MidiEvent& e : read_track(smf, t)) {
            tick += e.delta;
            if (e.status >= 0x80 && e.status < 0xF0) {
                all.push_back({tick, text_of(e)});
            }
        }
    }
    CLOSESMF(&smf);
    std::stable_sort(all.begin(), all.end(),
                     [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
    return all;
}

class Loader : public PlayerSession {
protected:
    void SetUp() override {
        sequence = {0, 1};
        PlayerSession::SetUp();
    }
    TempFiles files;
};

TEST_F(Loader, TracksMergedByPortPlayInTheFilesOrderAndTimes) {
    const std::string path = files.write("song.mid", song_file());
    WORD result = 1;
    run([&] { result = PROCLOADMFF(app, notify, "Test", path.c_str(), 1); });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(std::string(block->currentFile), path);
    EXPECT_EQ(block->resolution, 96);
    EXPECT_EQ(block->playing, 1);
    ASSERT_TRUE(run_until_songs_done(1, 30000));

    const double usPerTick = 500000.0 / 96;
    const std::map<int, std::vector<WORD>> ports = {{0, {0, 2}}, {1, {1}}};
    uint64_t start = UINT64_MAX;
    for (auto& output : outputs) {
        for (const auto& r : output->records()) {
            start = std::min(start, r.time_us);
        }
    }
    for (const auto& [position, tracks] : ports) {
        SCOPED_TRACE("position " + std::to_string(position));
        const auto expected = expected_port(path, tracks);
        std::vector<std::string> texts;
        for (const Timed& t : expected) {
            texts.push_back(t.text);
        }
        const auto records = outputs[position]->records();
        std::vector<vm::Record> played;
        for (const auto& r : records) {
            if (r.kind == Kind::Short && (r.bytes[0] & 0xF0) != 0xB0) {
                played.push_back(r);
            }
        }
        ASSERT_EQ(shorts(played), texts) << describe(shorts(played));
        for (size_t i = 0; i < played.size(); ++i) {
            const double due = expected[i].tick * usPerTick;
            EXPECT_NEAR(static_cast<double>(played[i].time_us - start), due, 10000 + usPerTick)
                << "event " << i << " " << texts[i];
        }
    }
    // The sysex message of track 2 arrived whole on position 0.
    const auto records = outputs[0]->records();
    const auto sysex = std::find_if(records.begin(), records.end(),
                                    [](const vm::Record& r) { return r.kind == Kind::Long; });
    ASSERT_NE(sysex, records.end());
    EXPECT_EQ(sysex->bytes, (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    // Track 3 (port 12) was skipped and track 4 (position 2) not committed:
    // nothing on their channels anywhere.
    for (auto& output : outputs) {
        for (const std::string& s : shorts(output->records())) {
            EXPECT_NE(s.substr(0, 2), "93") << s;
            EXPECT_NE(s.substr(0, 2), "96") << s;
        }
    }
    EXPECT_EQ(block->seqTracks[2].events, nullptr);
    EXPECT_EQ(block->seqTracks[2].pendingEvents, nullptr);
}

// Format 0, one track without a port event; and 1920 ticks a quarter note,
// finer than the clock counts: played at 960 with its times halved, at the
// file's own speed.
TEST_F(Loader, AFormatZeroFilePlaysOnTheFirstPositionAtItsOwnSpeed) {
    const std::string path = files.write(
        "zero.MID", cat({header(0, 1, 1920), mtrk(cat({note_run(5, 50, 4, 0, 1920), kEnd}))}));
    WORD result = 1;
    run([&] { result = PROCLOADMFF(app, notify, "Test", path.c_str(), 1); });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(block->resolution, 960);
    ASSERT_TRUE(run_until_songs_done(1, 10000));
    EXPECT_TRUE(shorts(outputs[1]->records()).empty());
    std::vector<uint64_t> onsets;
    for (const auto& r : outputs[0]->records()) {
        if (r.kind == Kind::Short && r.bytes[0] == 0x95 && r.bytes[2] != 0) {
            onsets.push_back(r.time_us);
        }
    }
    ASSERT_EQ(onsets.size(), 4u);
    for (size_t i = 1; i < onsets.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(onsets[i] - onsets[i - 1]), 500000, 10000);
    }
}

TEST_F(Loader, DroppedFileBecomesThePlayingSongOnlyWithPortsOpen) {
    const std::string path = files.write("drop.mid", song_file());
    block->portsOpen = 0;
    session->drop(5, 5, {path});
    settle();
    EXPECT_EQ(block->playing, 0);
    EXPECT_EQ(block->currentFile[0], '\0');
    block->portsOpen = 1;
    session->drop(5, 5, {path});
    settle();
    EXPECT_EQ(block->playing, 1);
    EXPECT_EQ(std::string(block->currentFile), path);
}

// The text of the box a failed load showed, after closing it; empty when
// none came up.
std::string close_error_box(win16::testing::Session& session) {
    std::string text;
    for (const auto& top : session.window_tree()) {
        if (top.class_name == "#32770" && top.text == "Test") {
            for (const auto& child : top.children) {
                if (child.class_name == "STATIC" && !child.text.empty()) {
                    text = child.text;
                }
            }
            session.key(VK_RETURN);
        }
    }
    return text;
}

// A well-formed file of count empty tracks.
Bytes many_tracks(int count) {
    Bytes file = header(1, static_cast<uint16_t>(count), 96);
    for (int t = 0; t < count; ++t) {
        file = cat({file, mtrk(kEnd)});
    }
    return file;
}

TEST_F(Loader, FailuresLeaveThePlayingSongAsItWas) {
    install({Track{tempo(0, 500000), note_on(0, 0, 60), note_off(1000, 0, 60)}});
    run([&] { MFFPLAY(block, notify, 0, 0); });
    const MidiEvent* events = block->seqTracks[0].events;
    struct Case {
        const char* name;
        Bytes bytes; // empty: no such file
        WORD error;
        const char* text;
    };
    // Each box names the file, the error and why.
    const std::vector<Case> cases = {
        {"song.txt", song_file(), LOADERR_NAME,
         "Invalid MIDI file name: a MIDI file's name ends in .mid or .mff."},
        {"garbage.mid",
         {'R', 'I', 'F', 'F', 0, 0, 0, 4, 1, 2, 3, 4},
         LOADERR_NOT_SMF,
         "Not a valid MIDI format file: not a Standard MIDI File: no MThd chunk."},
        {"missing.mid",
         {},
         LOADERR_NOT_SMF,
         "Not a valid MIDI format file: the file cannot be opened for reading."},
        {"cut.mid", cat({header(1, 1, 96), Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 40, 0x00}}),
         LOADERR_MEMORY,
         "Cannot allocate memory for MFF track(s): the file holds no MIDI events; it may be cut "
         "short."},
        {"silent.mid", cat({header(1, 2, 96), mtrk(kEnd), mtrk(cat({port_event(1), kEnd}))}),
         LOADERR_MEMORY,
         "Cannot allocate memory for MFF track(s): the file holds no MIDI events; it may be cut "
         "short."},
        {"tracks.mid", many_tracks(32768), LOADERR_TRACKS,
         "Too many tracks in the MIDI file: not a usable Standard MIDI File: more than 32767 "
         "tracks."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            c.bytes.empty() ? files.path(c.name) : files.write(c.name, c.bytes);
        WORD result = 0;
        session->start_task("load", [&] {
            result = PROCLOADMFF(app, notify, "Test", path.c_str(), 1);
            return 0;
        });
        const std::string shown = close_error_box(*session);
        settle();
        EXPECT_EQ(result, c.error);
        if (GetProcAddress(block->hInstance, "_DLLWRITEMSG")) {
            EXPECT_EQ(shown, "Cannot load " + path + "\n\n" + c.text);
        }
        EXPECT_EQ(block->seqTracks[0].events, events);
        EXPECT_EQ(block->playing, 1);
        EXPECT_EQ(block->currentFile[0], '\0');
        EXPECT_EQ(block->resolution, 120);
        for (const SeqTrack& track : block->seqTracks) {
            EXPECT_EQ(track.pendingEvents, nullptr);
            EXPECT_EQ(track.pendingCount, 0u);
        }
    }
}

TEST(LoaderName, EndsInMidOrMffInAnyCase) {
    struct Case {
        const char* path;
        bool ok;
    };
    for (const Case& c :
         {Case{"song.mid", true}, Case{"SONG.MID", true}, Case{"a.Mff", true}, Case{".mid", false},
          Case{"x.mid", true}, Case{"song.txt", false}, Case{"songmid", false},
          Case{"song.midi", false}, Case{"", false}, Case{"dir.mid/song", false}}) {
        EXPECT_EQ(loader_name_ok(c.path), c.ok) << c.path;
    }
}

} // namespace
} // namespace player_test
