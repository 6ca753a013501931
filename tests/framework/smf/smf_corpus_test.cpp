// Every file of the Standard MIDI File test corpus: read without fault, its
// corrupt files included, and each well-formed one written back and read
// again to the same events.
#include "smf_test_support.h"

#include <algorithm>
#include <filesystem>

namespace {

std::vector<std::string> corpus_files() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(ZYM_CORPORA_DIR "/smf-test-files", ec)) {
        out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Files that are broken on purpose: their events need not survive writing
// and reading again unchanged.
bool deliberately_malformed(const std::string& name) {
    return name.find("corrupt") != std::string::npos || name.find("illegal") != std::string::npos;
}

struct Contents {
    int16_t tracks = -1;
    WORD format = 0;
    WORD division = 0;
    std::vector<std::vector<MidiEvent>> events;
};

Contents read_all(const std::string& path, DWORD batch) {
    Contents c;
    SmfRecord* smf = nullptr;
    c.tracks = OPENSMF(&smf, path.c_str(), &c.format, 'r');
    if (c.tracks < 0) {
        return c;
    }
    c.division = GETSMFRESOLUTION(smf);
    // Meta searches of every kind before and between the reads exercise the
    // search over the same bytes.
    for (WORD t = 0; t < c.tracks; ++t) {
        for (WORD type : {0x01, 0x03, 0x21, 0x51, 0x58, 0x7F}) {
            BYTE* data = nullptr;
            DWORD length = 0;
            while (READMETAEVENT(smf, t, type, &data, &length) >= 0) {
            }
        }
        c.events.push_back(read_track(smf, t, batch));
    }
    CLOSESMF(&smf);
    return c;
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, ReadsWithoutFaultAndSurvivesWritingBack) {
    const std::string name = GetParam();
    const std::string path = std::string(ZYM_CORPORA_DIR "/smf-test-files/") + name;
    Contents first = read_all(path, 8000);
    Contents again = read_all(path, 3);
    ASSERT_EQ(first.tracks, again.tracks);
    EXPECT_EQ(first.events, again.events) << "reading in batches of 3 and of 8000 agree";
    if (first.tracks < 0) {
        EXPECT_TRUE(name.find("empty-file") != std::string::npos ||
                    name.find("not-a-midi") != std::string::npos ||
                    name.find(".syx") != std::string::npos)
            << name << " did not open";
        return;
    }
    if (deliberately_malformed(name)) {
        return;
    }

    TempFiles files;
    std::string copy = files.path("copy.mid");
    SmfRecord* smf = nullptr;
    WORD format = first.format;
    ASSERT_EQ(OPENSMF(&smf, copy.c_str(), &format, 'w'), 0);
    for (WORD t = 0; t < first.tracks; ++t) {
        const auto& events = first.events[t];
        ASSERT_EQ(WRITESMF(smf, t, events.data(), static_cast<DWORD>(events.size())),
                  events.size());
    }
    ASSERT_EQ(SETSMFRESOLUTION(smf, first.division), first.division);
    CLOSESMF(&smf);

    Contents written = read_all(copy, 8000);
    ASSERT_EQ(written.tracks, first.tracks);
    EXPECT_EQ(written.division, first.division);
    EXPECT_EQ(written.format, first.tracks > 1 ? 1 : first.format);
    for (WORD t = 0; t < first.tracks; ++t) {
        EXPECT_EQ(written.events[t], first.events[t]) << "track " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Smf, Corpus, ::testing::ValuesIn(corpus_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& ch : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return n;
                         });

// A few files whose contents are known, so that "reads without fault" is
// also "reads right".
TEST(CorpusContents, KnownFiles) {
    const std::string dir = ZYM_CORPORA_DIR "/smf-test-files/";
    Contents type2 = read_all(dir + "test-2-tracks-type-2.mid", 8000);
    ASSERT_EQ(type2.tracks, 2);
    EXPECT_EQ(type2.format, 1);
    EXPECT_EQ(type2.division, 96);
    ASSERT_EQ(type2.events[0].size(), 16u);
    EXPECT_EQ(type2.events[0][0], ev(0x60, 0x90, 0x3C, 0x7F)) << "the text events' time is carried";

    Contents empty = read_all(dir + "test-empty.mid", 8000);
    ASSERT_EQ(empty.tracks, 1);
    EXPECT_TRUE(empty.events[0].empty());

    Contents nonMidi = read_all(dir + "test-non-midi-track.mid", 8000);
    ASSERT_EQ(nonMidi.tracks, 1);
    EXPECT_EQ(nonMidi.events[0].front(), ev(0, 0x90, 0x3C, 0x7F));

    // Its delta times are written in four bytes with leading zero groups.
    Contents vlq = read_all(dir + "test-vlq-4-byte.mid", 8000);
    ASSERT_EQ(vlq.tracks, 1);
    ASSERT_EQ(vlq.events[0].size(), 16u);
    EXPECT_EQ(vlq.events[0][1], ev(0x60, 0x80, 0x3C, 0x40));
    EXPECT_EQ(vlq.events[0][15], ev(0x60, 0x80, 0x48, 0x40));

    Contents sysex = read_all(dir + "test-sysex-7e-09-01-gm1-enable.mid", 8000);
    ASSERT_EQ(sysex.tracks, 1);
    std::vector<BYTE> bytes;
    for (const MidiEvent& e : sysex.events[0]) {
        if (e.status == 0xF0) {
            bytes.push_back(e.data1);
        }
    }
    EXPECT_EQ(bytes, (std::vector<BYTE>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
}

} // namespace
