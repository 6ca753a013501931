// The reader: files given as bytes, the events each track reads as.
#include "smf_test_support.h"

#include <cstring>
#include <set>

namespace {

struct ReadCase {
    const char* name;
    Bytes file;
    int16_t tracks;                             // OPENSMF's result
    std::vector<std::vector<MidiEvent>> events; // per track
    WORD format = 1;
    WORD division = 96;
    WORD why = SMF_OK; // SMFOPENERROR after OPENSMF
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes repeat(const Bytes& unit, size_t times) {
    Bytes out;
    for (size_t i = 0; i < times; ++i) {
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};
const Bytes kTwoNotes = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
const std::vector<MidiEvent> kTwoNoteEvents = {ev(0, 0x90, 0x3C, 0x40), ev(0x60, 0x80, 0x3C, 0x00)};

// A track chunk of exactly 416 data bytes (103 note-ons and a note-off, no
// end-of-track event), followed by bytes that would read as more events.
Bytes track_of_416() {
    Bytes data = cat({repeat({0x00, 0x90, 0x3C, 0x40}, 103), {0x00, 0x80, 0x3C, 0x00}});
    return cat({{'M', 'T', 'r', 'k', 0x00, 0x00, 0x01, 0xA0}, data, {0x00, 0x90, 0x3E, 0x40}});
}

std::vector<MidiEvent> events_of_416() {
    std::vector<MidiEvent> out(103, ev(0, 0x90, 0x3C, 0x40));
    out.push_back(ev(0, 0x80, 0x3C, 0x00));
    return out;
}

std::vector<ReadCase> read_cases() {
    return {
        {"TwoNotesThenEndOfTrack",
         cat({header(0, 1, 96), mtrk(kTwoNotes)}),
         1,
         {kTwoNoteEvents},
         0},
        {"OtherDataBeforeHeader",
         cat({Bytes(100, 0x5A), header(1, 1, 96), mtrk(kTwoNotes)}),
         1,
         {kTwoNoteEvents}},
        {"RiffWrapperBeforeHeader",
         cat({{'R', 'I', 'F', 'F', 0x30, 0,   0,    0, 'R', 'M',
               'I', 'D', 'd', 'a', 't',  'a', 0x24, 0, 0,   0},
              header(0, 1, 96),
              mtrk(kTwoNotes)}),
         1,
         {kTwoNoteEvents},
         0},
        {"HeaderAcrossTwoSearchBlocks",
         cat({Bytes(8190, 0x00), header(0, 1, 96), mtrk(kTwoNotes)}),
         1,
         {kTwoNoteEvents},
         0},
        {"Format2ReadsAsFormat1", cat({header(2, 1, 96), mtrk(kTwoNotes)}), 1, {kTwoNoteEvents}, 1},
        {"LongerHeaderIsSteppedOver",
         cat({{'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 1, 0, 1, 0, 96, 0xAA, 0xBB}, mtrk(kTwoNotes)}),
         1,
         {kTwoNoteEvents}},
        {"ChunkLength416", cat({header(0, 1, 96), track_of_416()}), 1, {events_of_416()}, 0},
        {"NoEndOfTrackEndsAtChunkEnd",
         cat({header(1, 2, 96), mtrk({0x00, 0x90, 0x3C, 0x40}), mtrk({0x05, 0xC1, 0x10})}),
         2,
         {{ev(0, 0x90, 0x3C, 0x40)}, {ev(5, 0xC1, 0x10)}}},
        {"TextMetaTimeCarriesOn",
         cat({header(1, 1, 96), mtrk({0x0A, 0xFF, 0x01, 0x03, 'a', 'b', 'c', 0x05, 0x90, 0x3C, 0x40,
                                      0x00, 0xFF, 0x2F, 0x00})}),
         1,
         {{ev(15, 0x90, 0x3C, 0x40)}}},
        {"MetaTimesAddUp",
         cat({header(1, 1, 96), mtrk({0x0A, 0xFF, 0x01, 0x00, 0x14, 0xFF, 0x21, 0x01, 0x00, 0x05,
                                      0x90, 0x3C, 0x40})}),
         1,
         {{ev(35, 0x90, 0x3C, 0x40)}}},
        {"TempoEvent",
         cat({header(1, 1, 96),
              mtrk({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00})}),
         1,
         {{ev(0, 0x00, 0x07, 0xA1, 0x20)}}},
        {"LongTempoEventSkipsTheRest",
         cat({header(1, 1, 96),
              mtrk({0x10, 0xFF, 0x51, 0x05, 0x07, 0xA1, 0x20, 0x99, 0x98, 0x01, 0xC0, 0x05})}),
         1,
         {{ev(0x10, 0x00, 0x07, 0xA1, 0x20), ev(1, 0xC0, 0x05)}}},
        {"ShortTempoEventIsFoldedAway",
         cat({header(1, 1, 96), mtrk({0x10, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x01, 0xC0, 0x05})}),
         1,
         {{ev(0x11, 0xC0, 0x05)}}},
        {"SysexOneEventPerByte",
         cat({header(1, 1, 96),
              mtrk({0x07, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x03, 0x90, 0x3C, 0x40})}),
         1,
         {{ev(7, 0xF0, 0xF0), ev(0, 0xF0, 0x7E), ev(0, 0xF0, 0x7F), ev(0, 0xF0, 0x09),
           ev(0, 0xF0, 0x01), ev(0, 0xF0, 0xF7), ev(3, 0x90, 0x3C, 0x40)}}},
        {"SysexInTwoPackets",
         cat({header(1, 1, 96), mtrk({0x00, 0xF0, 0x03, 0x43, 0x12, 0x00, 0x20, 0xF7, 0x03, 0x01,
                                      0x02, 0xF7, 0x00, 0x90, 0x3C, 0x40})}),
         1,
         {{ev(0, 0xF0, 0xF0), ev(0, 0xF0, 0x43), ev(0, 0xF0, 0x12), ev(0, 0xF0, 0x00),
           ev(0x20, 0xF0, 0x01), ev(0, 0xF0, 0x02), ev(0, 0xF0, 0xF7), ev(0, 0x90, 0x3C, 0x40)}}},
        {"EscapedPacket",
         cat({header(1, 1, 96), mtrk({0x04, 0xF7, 0x02, 0xF3, 0x01, 0x02, 0x90, 0x3C, 0x40})}),
         1,
         {{ev(4, 0xF0, 0xF3), ev(0, 0xF0, 0x01), ev(2, 0x90, 0x3C, 0x40)}}},
        {"EscapedWholeMessage",
         cat({header(1, 1, 96),
              mtrk({0x04, 0xF7, 0x04, 0xF0, 0x7E, 0x01, 0xF7, 0x00, 0xC0, 0x01})}),
         1,
         {{ev(4, 0xF0, 0xF0), ev(0, 0xF0, 0x7E), ev(0, 0xF0, 0x01), ev(0, 0xF0, 0xF7),
           ev(0, 0xC0, 0x01)}}},
        {"BytesAfterSysexTerminatorAreSteppedOver",
         cat({header(1, 1, 96),
              mtrk({0x00, 0xF0, 0x04, 0x7E, 0xF7, 0x55, 0x66, 0x00, 0x90, 0x3C, 0x40})}),
         1,
         {{ev(0, 0xF0, 0xF0), ev(0, 0xF0, 0x7E), ev(0, 0xF0, 0xF7), ev(0, 0x90, 0x3C, 0x40)}}},
        {"RunningStatus",
         cat({header(1, 1, 96), mtrk({0x00, 0x90, 0x3C, 0x40, 0x10, 0x3E, 0x40, 0x10, 0x3C, 0x00,
                                      0x00, 0xC2, 0x05, 0x08, 0x06})}),
         1,
         {{ev(0, 0x90, 0x3C, 0x40), ev(0x10, 0x90, 0x3E, 0x40), ev(0x10, 0x90, 0x3C, 0x00),
           ev(0, 0xC2, 0x05), ev(8, 0xC2, 0x06)}}},
        {"RunningStatusAcrossMetaAndSysex",
         cat({header(1, 1, 96), mtrk({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x00, 0x01, 0x3E,
                                      0x40, 0x00, 0xF0, 0x01, 0xF7, 0x02, 0x40, 0x40})}),
         1,
         {{ev(0, 0x90, 0x3C, 0x40), ev(1, 0x90, 0x3E, 0x40), ev(0, 0xF0, 0xF0), ev(0, 0xF0, 0xF7),
           ev(2, 0x90, 0x40, 0x40)}}},
        {"SystemCommonData",
         cat({header(1, 1, 96),
              mtrk({0x00, 0xF2, 0x10, 0x20, 0x00, 0xF3, 0x05, 0x00, 0xF8, 0x00, 0xF1, 0x31})}),
         1,
         {{ev(0, 0xF2, 0x10, 0x20), ev(0, 0xF3, 0x05), ev(0, 0xF8), ev(0, 0xF1, 0x31)}}},
        {"FourByteDeltaTime",
         cat({header(1, 1, 96),
              mtrk({0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0x01, 0x81, 0x00, 0xC0, 0x02})}),
         1,
         {{ev(0x0FFFFFFF, 0xC0, 0x01), ev(0x80, 0xC0, 0x02)}}},
        {"SmpteDivision25",
         cat({header(0, 1, 0xE728), mtrk(kTwoNotes)}),
         1,
         {kTwoNoteEvents},
         0,
         500},
        {"SmpteDivision24",
         cat({header(0, 1, 0xE850), mtrk(kTwoNotes)}),
         1,
         {kTwoNoteEvents},
         0,
         960},
        {"SmpteDivision2997",
         cat({header(0, 1, 0xE350), mtrk(kTwoNotes)}),
         1,
         {kTwoNoteEvents},
         0,
         1199},
        {"SmpteDivision30",
         cat({header(0, 1, 0xE250), mtrk(kTwoNotes)}),
         1,
         {kTwoNoteEvents},
         0,
         1200},

        // Malformed files: each ends the track where the fault lies, never
        // reading past it.
        {"ChunkLengthPastEndOfFile",
         cat({header(0, 1, 96),
              {'M', 'T', 'r', 'k', 0x00, 0x10, 0x00, 0x00, 0x00, 0x90, 0x3C, 0x40, 0x60, 0x80}}),
         1,
         {{ev(0, 0x90, 0x3C, 0x40)}},
         0},
        {"FiveByteDeltaTime",
         cat({header(1, 1, 96),
              mtrk({0x00, 0xC0, 0x01, 0x81, 0x81, 0x81, 0x81, 0x01, 0xC0, 0x02})}),
         1,
         {{ev(0, 0xC0, 0x01)}}},
        {"SysexLengthPastEndOfChunk",
         cat({header(1, 2, 96), mtrk({0x00, 0xC0, 0x01, 0x00, 0xF0, 0x09, 0x7E, 0x7F}),
              mtrk({0x00, 0xC1, 0x07})}),
         2,
         {{ev(0, 0xC0, 0x01)}, {ev(0, 0xC1, 0x07)}}},
        {"MetaLengthPastEndOfChunk",
         cat({header(1, 2, 96), mtrk({0x00, 0xC0, 0x01, 0x00, 0xFF, 0x01, 0x40, 'a'}),
              mtrk({0x00, 0xC1, 0x07})}),
         2,
         {{ev(0, 0xC0, 0x01)}, {ev(0, 0xC1, 0x07)}}},
        {"SysexLengthIsFiveBytes",
         cat({header(1, 1, 96),
              mtrk({0x00, 0xC0, 0x01, 0x00, 0xF0, 0x81, 0x81, 0x81, 0x81, 0x00})}),
         1,
         {{ev(0, 0xC0, 0x01)}}},
        {"RunningStatusWithoutStatus",
         cat({header(1, 1, 96), mtrk({0x00, 0x3C, 0x40, 0x00, 0x90, 0x3C, 0x40})}),
         1,
         {{}}},
        {"MessageCutOffByChunkEnd",
         cat({header(1, 1, 96), mtrk({0x00, 0xC0, 0x01, 0x00, 0x90, 0x3C})}),
         1,
         {{ev(0, 0xC0, 0x01)}}},
        {"SysexCutOffByEndOfFile",
         cat({header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x00, 0xF0, 0x05, 0x7E, 0x7F}}),
         1,
         {{ev(0, 0xF0, 0xF0), ev(0, 0xF0, 0x7E), ev(0, 0xF0, 0x7F)}},
         0},
        {"HeaderDeclaresMoreTracksThanFileHolds",
         cat({header(1, 5, 96), mtrk(kTwoNotes), mtrk({0x00, 0xC1, 0x07})}),
         2,
         {kTwoNoteEvents, {ev(0, 0xC1, 0x07)}}},
        {"NonMidiChunkIsSteppedOver",
         cat({header(1, 1, 96), {'J', 'u', 'n', 'k', 0, 0, 0, 4, 1, 2, 3, 4}, mtrk(kTwoNotes)}),
         1,
         {kTwoNoteEvents}},
        // Track data that spells "MTrk" is no chunk: notes 0x4D 0x54 and,
        // after delta 0x72, 0x6B with running status, or a text event.
        {"NotesSpellingMTrkHideNoTrack",
         cat({header(1, 2, 96),
              mtrk({0x00, 0x90, 0x4D, 0x54, 0x72, 0x6B, 0x40, 0x00, 0xFF, 0x2F, 0x00}),
              mtrk({0x00, 0xC1, 0x07})}),
         2,
         {{ev(0, 0x90, 0x4D, 0x54), ev(0x72, 0x90, 0x6B, 0x40)}, {ev(0, 0xC1, 0x07)}}},
        {"TextSpellingMTrkHidesNoTrack",
         cat({header(1, 2, 96),
              mtrk({0x00, 0xFF, 0x01, 0x08, 'M', 'T', 'r', 'k', 0, 0, 0, 0, 0x03, 0xC0, 0x02}),
              mtrk({0x00, 0xC1, 0x07})}),
         2,
         {{ev(3, 0xC0, 0x02)}, {ev(0, 0xC1, 0x07)}}},
        // A length that runs past the end of the file says nothing about
        // where the next chunk is: it is searched for from the chunk's data.
        {"ChunkLengthPastEndOfFileHidesNoTrack",
         cat({header(1, 2, 96),
              {'M', 'T', 'r', 'k', 0x00, 0x10, 0x00, 0x00, 0x00, 0xC0, 0x01, 0x00, 0xFF, 0x2F,
               0x00},
              mtrk({0x00, 0xC1, 0x07})}),
         2,
         {{ev(0, 0xC0, 0x01)}, {ev(0, 0xC1, 0x07)}}},
        // A status byte where a data byte belongs ends the message there:
        // the cut-off message is dropped, its time going to the event the
        // status byte begins.
        {"StatusByteEndsAMessage",
         cat({header(1, 1, 96),
              mtrk({0x07, 0x90, 0x3C, 0xC0, 0x05, 0x01, 0x3E, 0x00, 0x90, 0x3C, 0x40,
                    0x02, 0x3E, 0x80, 0x3E, 0x00, 0x00, 0xE0, 0xF0, 0x01, 0xF7})}),
         1,
         {{ev(7, 0xC0, 0x05), ev(1, 0xC0, 0x3E), ev(0, 0x90, 0x3C, 0x40), ev(2, 0x80, 0x3E, 0x00),
           ev(0, 0xF0, 0xF0), ev(0, 0xF0, 0xF7)}}},
        {"EndOfTrackInsideAMessage",
         cat({header(1, 1, 96),
              mtrk({0x00, 0xC0, 0x01, 0x00, 0x90, 0x3C, 0xFF, 0x2F, 0x00, 0x00, 0xC0, 0x02})}),
         1,
         {{ev(0, 0xC0, 0x01)}}},
        {"SystemBytesLeaveRunningStatusAlone",
         cat({header(1, 1, 96),
              mtrk({0x00, 0x90, 0x3C, 0x40, 0x00, 0xF8, 0x05, 0x3E, 0x40, 0x00,
                    0xF6, 0x00, 0x40, 0x00, 0x01, 0xF3, 0x02, 0x01, 0x3C, 0x00})}),
         1,
         {{ev(0, 0x90, 0x3C, 0x40), ev(0, 0xF8), ev(5, 0x90, 0x3E, 0x40), ev(0, 0xF6),
           ev(0, 0x90, 0x40, 0x00), ev(1, 0xF3, 0x02), ev(1, 0x90, 0x3C, 0x00)}}},

        // Files that do not open.
        {"EmptyFile", {}, -1, {}, 1, 96, SMF_ERR_NO_HEADER},
        {"NoHeader",
         cat({{'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'}, mtrk(kTwoNotes)}),
         -1,
         {},
         1,
         96,
         SMF_ERR_NO_HEADER},
        {"HeaderTooShort",
         cat({{'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1}, mtrk(kTwoNotes)}),
         -1,
         {},
         1,
         96,
         SMF_ERR_SHORT_HEADER},
        {"HeaderIdentifierWithoutLength",
         {'M', 'T', 'h', 'd', 0, 0},
         -1,
         {},
         1,
         96,
         SMF_ERR_TRUNCATED_HEADER},
        {"HeaderPastEndOfFile",
         {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1},
         -1,
         {},
         1,
         96,
         SMF_ERR_TRUNCATED_HEADER},
        {"HeaderLengthPastEndOfFile",
         cat({{'M', 'T', 'h', 'd', 0, 0, 0x10, 0, 0, 0, 0, 1, 0, 96}, mtrk(kTwoNotes)}),
         -1,
         {},
         1,
         96,
         SMF_ERR_TRUNCATED_HEADER},
        {"NoTracksDeclared",
         cat({header(0, 0, 96), mtrk(kTwoNotes)}),
         -1,
         {},
         1,
         96,
         SMF_ERR_NO_TRACKS},
        {"NoTrackChunk", header(0, 1, 96), -1, {}, 1, 96, SMF_ERR_NO_TRACK_CHUNK},
        {"TrackIdentifierWithoutLength",
         cat({header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0}}),
         -1,
         {},
         1,
         96,
         SMF_ERR_NO_TRACK_CHUNK},
        {"TrackOnlyBeforeTheHeader",
         cat({mtrk(kTwoNotes), header(0, 1, 96)}),
         -1,
         {},
         1,
         96,
         SMF_ERR_NO_TRACK_CHUNK},
    };
}

class ReadBytes : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadBytes, TracksReadAsExpected) {
    const ReadCase& c = GetParam();
    TempFiles files;
    std::string path = files.write("case.mid", c.file);
    SmfRecord* smf = nullptr;
    WORD format = 0xBEEF;
    int16_t tracks = OPENSMF(&smf, path.c_str(), &format, 'r');
    ASSERT_EQ(tracks, c.tracks);
    EXPECT_EQ(SMFOPENERROR(), c.why) << SMFERRORTEXT(SMFOPENERROR());
    if (tracks < 0) {
        EXPECT_EQ(smf, nullptr);
        EXPECT_EQ(format, 0xBEEF);
        return;
    }
    ASSERT_NE(smf, nullptr);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(GETSMFRESOLUTION(smf), c.division);
    ASSERT_EQ(c.events.size(), static_cast<size_t>(tracks));
    for (WORD t = 0; t < tracks; ++t) {
        SCOPED_TRACE("track " + std::to_string(t));
        // Read one event at a time, so every event boundary is also a
        // boundary between calls.
        EXPECT_EQ(read_track(smf, t, 1), c.events[t]);
        MidiEvent more[4];
        EXPECT_EQ(READSMF(smf, t, more, 4), 0u) << "an ended track reads nothing more";
    }
    // Rewound, the tracks read the same again, this time in one batch each.
    ASSERT_EQ(REWINDSMF(smf), 0);
    for (WORD t = 0; t < tracks; ++t) {
        EXPECT_EQ(read_track(smf, t), c.events[t]) << "track " << t << " after REWINDSMF";
    }
    CLOSESMF(&smf);
    EXPECT_EQ(smf, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Smf, ReadBytes, ::testing::ValuesIn(read_cases()),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             return std::string(info.param.name);
                         });

// --- reading in batches and across buffers ---------------------------------

TEST(SmfRead, BatchLargerThanTrackReturnsTheRestThenNothing) {
    Bytes data;
    for (int i = 0; i < 20; ++i) {
        Bytes e = {0x01, 0x90, static_cast<uint8_t>(0x30 + i), 0x40};
        data.insert(data.end(), e.begin(), e.end());
    }
    data.insert(data.end(), kEndOfTrack.begin(), kEndOfTrack.end());
    TempFiles files;
    std::string path = files.write("twenty.mid", cat({header(0, 1, 96), mtrk(data)}));
    SmfRecord* smf = nullptr;
    ASSERT_EQ(OPENSMF(&smf, path.c_str(), nullptr, 'r'), 1);
    std::vector<MidiEvent> buf(8000);
    EXPECT_EQ(READSMF(smf, 0, buf.data(), 8000), 20u);
    EXPECT_EQ(buf[19], ev(1, 0x90, 0x30 + 19, 0x40));
    EXPECT_EQ(READSMF(smf, 0, buf.data(), 8000), 0u);
    EXPECT_EQ(READSMF(smf, 1, buf.data(), 8000), 0u) << "no such track";
    CLOSESMF(&smf);
}

// Two tracks of many buffers each, read in alternating small batches: every
// refill of one track happens while the file stands somewhere in the other.
TEST(SmfRead, InterleavedTracksKeepTheirOwnPlace) {
    auto track = [](uint8_t channel, int count) {
        Bytes data;
        for (int i = 0; i < count; ++i) {
            // Alternating one- and two-byte delta times and running status
            // make events straddle buffer boundaries at every offset.
            if (i % 2 == 0) {
                data.push_back(static_cast<uint8_t>(i % 100));
            } else {
                data.push_back(0x81);
                data.push_back(static_cast<uint8_t>(i % 128));
            }
            if (i % 3 == 0) {
                data.push_back(static_cast<uint8_t>(0x90 | channel));
            }
            data.push_back(static_cast<uint8_t>(i % 128));
            data.push_back(static_cast<uint8_t>((i * 7) % 128));
        }
        return data;
    };
    const int count = 9000; // about 40 KB a track
    Bytes t0 = track(0, count), t1 = track(5, count);
    TempFiles files;
    std::string path = files.write("two.mid", cat({header(1, 2, 96), mtrk(t0), mtrk(t1)}));

    SmfRecord* smf = nullptr;
    ASSERT_EQ(OPENSMF(&smf, path.c_str(), nullptr, 'r'), 2);
    std::vector<MidiEvent> whole0 = read_track(smf, 0), whole1 = read_track(smf, 1);
    ASSERT_EQ(whole0.size(), static_cast<size_t>(count));
    ASSERT_EQ(whole1.size(), static_cast<size_t>(count));
    EXPECT_EQ(whole1[count - 1],
              ev(0x80 + ((count - 1) % 128), 0x95, (count - 1) % 128, ((count - 1) * 7) % 128));

    ASSERT_EQ(REWINDSMF(smf), 0);
    std::vector<MidiEvent> got0, got1;
    MidiEvent buf[37];
    for (;;) {
        DWORD a = READSMF(smf, 0, buf, 37);
        got0.insert(got0.end(), buf, buf + a);
        DWORD b = READSMF(smf, 1, buf, 29);
        got1.insert(got1.end(), buf, buf + b);
        if (a == 0 && b == 0) {
            break;
        }
    }
    EXPECT_EQ(got0, whole0);
    EXPECT_EQ(got1, whole1);
    CLOSESMF(&smf);
}

// The next track's identifier straddles the boundary between two blocks of
// the chunk search, which starts at the end of the previous track and here
// has an unknown chunk to step over first.
TEST(SmfRead, TrackIdentifierAcrossTwoSearchBlocks) {
    Bytes t0 = {0x00, 0xC0, 0x01};
    const size_t searchStart = 14 + 8 + t0.size();
    const size_t boundary = searchStart + 8192;
    const size_t junkLength = boundary - 2 - (searchStart + 8); // MTrk 2 bytes before it
    Bytes junk = cat(
        {{'J', 'u', 'n', 'k'}, be32(static_cast<uint32_t>(junkLength)), Bytes(junkLength, 'x')});
    Bytes file = cat({header(1, 2, 96), mtrk(t0), junk, mtrk({0x00, 0xC1, 0x02})});
    ASSERT_EQ(file[boundary - 2], 'M');
    TempFiles files;
    std::string path = files.write("straddle.mid", file);
    SmfRecord* smf = nullptr;
    ASSERT_EQ(OPENSMF(&smf, path.c_str(), nullptr, 'r'), 2);
    EXPECT_EQ(read_track(smf, 0), std::vector<MidiEvent>{ev(0, 0xC0, 0x01)});
    EXPECT_EQ(read_track(smf, 1), std::vector<MidiEvent>{ev(0, 0xC1, 0x02)});
    CLOSESMF(&smf);
}

TEST(SmfOpen, RefusesOtherModesAndMissingFiles) {
    TempFiles files;
    std::string path = files.write("ok.mid", cat({header(0, 1, 96), mtrk(kTwoNotes)}));
    SmfRecord* smf = nullptr;
    EXPECT_EQ(OPENSMF(&smf, path.c_str(), nullptr, 'x'), -1);
    EXPECT_EQ(SMFOPENERROR(), SMF_ERR_MODE);
    EXPECT_EQ(OPENSMF(&smf, files.path("missing.mid").c_str(), nullptr, 'r'), -1);
    EXPECT_EQ(SMFOPENERROR(), SMF_ERR_OPEN);
    EXPECT_EQ(smf, nullptr);
    EXPECT_EQ(OPENSMF(nullptr, path.c_str(), nullptr, 'r'), -1);
    EXPECT_EQ(SMFOPENERROR(), SMF_ERR_MODE);
}

// The track count comes back as a 16-bit signed number: a file with more
// tracks is refused for that, before any of their buffers is made.
TEST(SmfOpen, RefusesMoreTracksThanItCanCount) {
    TempFiles files;
    Bytes file = header(1, 32768, 96);
    for (int t = 0; t < 32768; ++t) {
        file = cat({file, mtrk({0x00, 0xFF, 0x2F, 0x00})});
    }
    std::string path = files.write("tracks.mid", file);
    SmfRecord* smf = nullptr;
    EXPECT_EQ(OPENSMF(&smf, path.c_str(), nullptr, 'r'), -1);
    EXPECT_EQ(SMFOPENERROR(), SMF_ERR_TOO_MANY_TRACKS);
    EXPECT_EQ(smf, nullptr);
}

TEST(SmfOpen, EveryReasonHasItsOwnText) {
    std::set<std::string> texts;
    for (WORD why = 0; why < SMF_ERR_COUNT; ++why) {
        ASSERT_NE(SMFERRORTEXT(why), nullptr);
        EXPECT_TRUE(texts.insert(SMFERRORTEXT(why)).second) << SMFERRORTEXT(why);
    }
    EXPECT_NE(SMFERRORTEXT(SMF_ERR_COUNT), nullptr);
    EXPECT_STREQ(SMFERRORTEXT(SMF_ERR_NO_HEADER), "not a Standard MIDI File: no MThd chunk");
}

// --- meta events ----------------------------------------------------------

class SmfMeta : public ::testing::Test {
protected:
    void SetUp() override {
        // Track 0: a port event at 10, notes (with running status across the
        // meta events), a text event at 25 and another port event at 30.
        Bytes t0 = {0x00, 0x90, 0x3C, 0x40, 0x0A, 0xFF, 0x21, 0x01, 0x03, 0x05, 0x3C,
                    0x00, 0x0A, 0xFF, 0x01, 0x02, 'h',  'i',  0x00, 0xF0, 0x02, 0x7E,
                    0xF7, 0x05, 0xFF, 0x21, 0x01, 0x07, 0x00, 0x3E, 0x40, 0x00, 0xFF,
                    0x20, 0x00, 0x00, 0xFF, 0x2F, 0x00, 0x00, 0xFF, 0x21, 0x01, 0x09};
        Bytes t1 = {0x00, 0xC0, 0x01, 0x00, 0xFF, 0x01, 0x50, 'a'};
        m_path = m_files.write("meta.mid", cat({header(1, 2, 96), mtrk(t0), mtrk(t1)}));
        ASSERT_EQ(OPENSMF(&m_smf, m_path.c_str(), nullptr, 'r'), 2);
    }
    void TearDown() override { CLOSESMF(&m_smf); }

    LONG meta(WORD track, WORD type, Bytes* data = nullptr) {
        BYTE* p = reinterpret_cast<BYTE*>(1);
        DWORD length = 0x12345678;
        LONG time = READMETAEVENT(m_smf, track, type, &p, &length);
        if (time < 0) {
            EXPECT_EQ(length, 0xFFFFFFFFu);
        } else if (data != nullptr) {
            *data = length > 0 ? Bytes(p, p + length) : Bytes();
            EXPECT_EQ(p == nullptr, length == 0);
        }
        return time;
    }

    TempFiles m_files;
    std::string m_path;
    SmfRecord* m_smf = nullptr;
};

TEST_F(SmfMeta, FindsEachEventOfATypeInTurnWithItsTime) {
    Bytes data;
    EXPECT_EQ(meta(0, 0x21, &data), 10);
    EXPECT_EQ(data, Bytes{0x03});
    EXPECT_EQ(meta(0, 0x01, &data), 25);
    EXPECT_EQ(data, (Bytes{'h', 'i'}));
    EXPECT_EQ(meta(0, 0x21, &data), 30);
    EXPECT_EQ(data, Bytes{0x07});
    EXPECT_EQ(meta(0, 0x20, &data), 30);
    EXPECT_TRUE(data.empty());
    // The port event after the end-of-track event is not in the track.
    EXPECT_EQ(meta(0, 0x21), -1);
    EXPECT_EQ(meta(0, 0x21), -1);
    EXPECT_EQ(meta(0, 0x2F), 30);
}

TEST_F(SmfMeta, MissingTypeGivesMinusOneUntilRewound) {
    EXPECT_EQ(meta(0, 0x58), -1);
    EXPECT_EQ(meta(0, 0x58), -1);
    EXPECT_EQ(meta(0, 0x21), 10);
    EXPECT_EQ(meta(0, 0x21), 30);
    ASSERT_EQ(REWINDSMF(m_smf), 0);
    EXPECT_EQ(meta(0, 0x21), 10) << "the search starts over";
}

TEST_F(SmfMeta, RefusesBadTypesTracksAndTruncatedData) {
    EXPECT_EQ(meta(0, 0x80), -1);
    EXPECT_EQ(meta(0, 0xFF), -1);
    EXPECT_EQ(meta(2, 0x21), -1);
    EXPECT_EQ(meta(0, 0x121), 10) << "only the low 8 bits name the type";
    EXPECT_EQ(meta(1, 0x01), -1) << "its length runs past the end of the chunk";
}

TEST_F(SmfMeta, SearchDoesNotDisturbReadingEvents) {
    MidiEvent e[2];
    ASSERT_EQ(READSMF(m_smf, 0, e, 2), 2u);
    EXPECT_EQ(e[1], ev(15, 0x90, 0x3C, 0x00));
    EXPECT_EQ(meta(0, 0x21), 10);
    EXPECT_EQ(meta(0, 0x21), 30);
    ASSERT_EQ(READSMF(m_smf, 1, e, 1), 1u);
    EXPECT_EQ(meta(1, 0x21), -1);
    std::vector<MidiEvent> rest = read_track(m_smf, 0);
    EXPECT_EQ(rest, (std::vector<MidiEvent>{ev(10, 0xF0, 0xF0), ev(0, 0xF0, 0x7E),
                                            ev(0, 0xF0, 0xF7), ev(5, 0x90, 0x3E, 0x40)}));
}

// The search reads status bytes as the event reader does: one inside a
// message ends it, and a system message keeps the running status.
TEST(SmfMetaSearch, KeepsInStepWithTheEventReader) {
    struct Case {
        const char* name;
        Bytes track;
        LONG time;
    };
    const Case cases[] = {
        {"MetaInsideAMessage", {0x00, 0x90, 0x3C, 0xFF, 0x21, 0x01, 0x05}, 0},
        {"ClockAmongRunningStatus",
         {0x00, 0x90, 0x3C, 0x40, 0x00, 0xF8, 0x02, 0x3E, 0x40, 0x07, 0xFF, 0x21, 0x01, 0x05},
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFiles files;
        std::string path = files.write("search.mid", cat({header(0, 1, 96), mtrk(c.track)}));
        SmfRecord* smf = nullptr;
        ASSERT_EQ(OPENSMF(&smf, path.c_str(), nullptr, 'r'), 1);
        BYTE* data = nullptr;
        DWORD length = 0;
        EXPECT_EQ(READMETAEVENT(smf, 0, 0x21, &data, &length), c.time);
        ASSERT_EQ(length, 1u);
        EXPECT_EQ(data[0], 0x05);
        CLOSESMF(&smf);
    }
}

// --- suspending and reopening ---------------------------------------------

TEST(SmfSuspend, ReadingGoesOnAfterReopening) {
    Bytes data;
    for (int i = 0; i < 3000; ++i) { // well past one buffer
        Bytes e = {0x02, 0x90, static_cast<uint8_t>(i % 128), 0x40};
        data.insert(data.end(), e.begin(), e.end());
    }
    TempFiles files;
    std::string path = files.write("long.mid", cat({header(0, 1, 96), mtrk(data)}));
    SmfRecord* smf = nullptr;
    ASSERT_EQ(OPENSMF(&smf, path.c_str(), nullptr, 'r'), 1);
    std::vector<MidiEvent> first(2500);
    ASSERT_EQ(READSMF(smf, 0, first.data(), 2500), 2500u);

    SmfRecord* const held = smf;
    SUSPENDSMF(smf);
    MidiEvent e;
    EXPECT_EQ(READSMF(smf, 0, &e, 1), 0u) << "nothing reads while the file is given up";
    WORD format = 0xBEEF;
    ASSERT_EQ(OPENSMF(&smf, path.c_str(), &format, 'r'), 1);
    EXPECT_EQ(smf, held) << "the same handle goes on";
    EXPECT_EQ(format, 0);
    std::vector<MidiEvent> rest = read_track(smf, 0);
    ASSERT_EQ(rest.size(), 500u);
    EXPECT_EQ(rest[0], ev(2, 0x90, 2500 % 128, 0x40));
    CLOSESMF(&smf);
}

TEST(SmfSuspend, ReopenFailsWhenTheFileIsGone) {
    TempFiles files;
    std::string path = files.write("gone.mid", cat({header(0, 1, 96), mtrk(kTwoNotes)}));
    SmfRecord* smf = nullptr;
    ASSERT_EQ(OPENSMF(&smf, path.c_str(), nullptr, 'r'), 1);
    SUSPENDSMF(smf);
    std::filesystem::remove(path);
    EXPECT_EQ(OPENSMF(&smf, path.c_str(), nullptr, 'r'), -1);
    EXPECT_EQ(SMFOPENERROR(), SMF_ERR_REOPEN);
    EXPECT_NE(smf, nullptr) << "the handle stays the caller's to close";
    CLOSESMF(&smf);
    EXPECT_EQ(smf, nullptr);
}

} // namespace
