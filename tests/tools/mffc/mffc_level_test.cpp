// A carol's level is set through its channel volumes: every sounding
// channel gets one at the start, the sequence's own volumes are scaled, and
// what a volume cannot give (past 127) goes to the velocities.
#include "tools/mffc/mffc_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr MidiEvent TEMPO{0, MIDIEVENT_TEMPO, 0x07, 0xA1, 0x20};

MidiEvent on(BYTE channel, BYTE note, BYTE velocity, DWORD delta = 0) {
    return MidiEvent{delta, static_cast<BYTE>(0x90 | channel), note, velocity, 0};
}
MidiEvent volume(BYTE channel, BYTE value, DWORD delta = 0) {
    return MidiEvent{delta, static_cast<BYTE>(0xB0 | channel), 7, value, 0};
}

MffResult sequence(const std::vector<MidiEvent>& events) {
    MffResult result;
    result.events = events;
    result.count = events.size();
    return result;
}

// Channel, volume or velocity of each counted event, for comparing.
std::vector<std::vector<int>> shape(const MffResult& r) {
    std::vector<std::vector<int>> out;
    for (size_t i = 0; i < r.count; ++i) {
        const MidiEvent& e = r.events[i];
        out.push_back({static_cast<int>(e.delta), e.status, e.data1, e.data2});
    }
    return out;
}

TEST(MffLevel, SetsVolumesAndVelocities) {
    struct Case {
        const char* name;
        double db;
        std::vector<MidiEvent> in;
        std::vector<MidiEvent> out;
    };
    const MidiEvent program{0, 0xC2, 19, 0, 0};
    const Case cases[] = {
        {"0 dB: the default volume on every sounding channel, after the tempo",
         0,
         {TEMPO, program, on(0, 60, 90), on(9, 36, 100, 120)},
         {TEMPO, volume(0, 100), volume(9, 100), program, on(0, 60, 90), on(9, 36, 100, 120)}},
        {"-6 dB: the volume 100 times 10^(-6/40)",
         -6,
         {TEMPO, on(1, 60, 90)},
         {TEMPO, volume(1, 71), on(1, 60, 90)}},
        {"+6 dB: the volume stops at 127, the velocities carry the rest",
         6,
         {TEMPO, on(0, 60, 100), on(0, 62, 120, 60)},
         {TEMPO, volume(0, 127), on(0, 60, 111), on(0, 62, 127, 60)}},
        {"the sequence's own volumes are scaled, none added before them",
         3,
         {TEMPO, volume(2, 80), on(2, 60, 90), volume(2, 0, 240), volume(2, 60, 10)},
         {TEMPO, volume(2, 95), on(2, 60, 90), volume(2, 0, 240), volume(2, 71, 10)}},
        {"a volume set only after the first note: the start gets one too",
         0,
         {TEMPO, on(3, 60, 90), volume(3, 110, 120)},
         {TEMPO, volume(3, 100), on(3, 60, 90), volume(3, 110, 120)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MffResult r = sequence(c.in);
        std::string error;
        ASSERT_TRUE(mff_set_level(c.db, &r, &error)) << error;
        EXPECT_EQ(shape(r), shape(sequence(c.out)));
        // Still padded with zero records to a whole number of 16.
        EXPECT_EQ(r.events.size() % 16, 0u);
        for (size_t i = r.count; i < r.events.size(); ++i)
            EXPECT_EQ(r.events[i].status, 0) << "record " << i;
    }
}

TEST(MffLevel, RefusesASequenceTheVolumesMakeTooLong) {
    std::vector<MidiEvent> events{TEMPO};
    for (BYTE channel = 0; channel < 16; ++channel)
        events.push_back(on(channel, 60, 90));
    while (events.size() < 32767)
        events.push_back(MidiEvent{0, 0xD0, 10, 0, 0});
    MffResult r = sequence(events);
    std::string error;
    EXPECT_FALSE(mff_set_level(0, &r, &error));
    EXPECT_NE(error.find("at most 32767"), std::string::npos) << error;
}

} // namespace
