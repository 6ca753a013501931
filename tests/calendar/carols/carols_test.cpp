// The built carols: each MFF resource is checked as the player will take
// it, through the event count the program loads it with.
#include "calendar/words.h"
#include "carol_counts.h"

#include <win16/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Event {
    uint32_t delta;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint8_t data3;
};

constexpr size_t EVENT_SIZE = 8;

// Records are decoded from bytes, not overlaid, so that the test pins the
// stored layout itself: delta little-endian, then status and three data.
Event event_at(const std::vector<uint8_t>& bytes, size_t index) {
    const uint8_t* p = bytes.data() + index * EVENT_SIZE;
    return Event{static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24,
                 p[4], p[5], p[6], p[7]};
}

std::vector<uint8_t> encode(const std::vector<Event>& events) {
    std::vector<uint8_t> bytes;
    for (const Event& e : events) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(e.delta >> shift));
        bytes.insert(bytes.end(), {e.status, e.data1, e.data2, e.data3});
    }
    return bytes;
}

// What playing the first `count` records would do.
struct Playback {
    std::optional<std::string> fault; // the first thing wrong, if any
    double seconds = 0;               // time of the last event
    std::set<int> channels;           // channels (1..16) that sound a note
};

Playback play(const std::vector<uint8_t>& bytes, size_t count, uint32_t resolution) {
    Playback result;
    auto fail = [&](size_t i, const std::string& what) {
        result.fault = "event " + std::to_string(i) + ": " + what;
        return result;
    };
    if (count == 0)
        return fail(0, "no events");
    if (count * EVENT_SIZE > bytes.size())
        return fail(count - 1, "count past the end of the resource");

    uint64_t tempo = 0;          // microseconds per quarter note
    uint64_t tick_us_scaled = 0; // elapsed microseconds times resolution
    std::map<std::pair<int, int>, int> sounding;
    for (size_t i = 0; i < count; ++i) {
        Event e = event_at(bytes, i);
        tick_us_scaled += static_cast<uint64_t>(e.delta) * tempo;
        if (i == 0 && (e.status != 0 || e.delta != 0))
            return fail(i, "the first event is not a tempo record at delta 0");
        if (e.status == 0) {
            tempo = static_cast<uint64_t>(e.data1) << 16 | e.data2 << 8 | e.data3;
            if (tempo == 0)
                return fail(i, "tempo of 0 microseconds per quarter note");
            continue;
        }
        if (e.status == 0xF0)
            continue;
        if (e.status < 0x80 || e.status > 0xEF)
            return fail(i, "status " + std::to_string(e.status) + " is no MFF event kind");
        int kind = e.status & 0xF0;
        auto key = std::make_pair((e.status & 0x0F) + 1, static_cast<int>(e.data1));
        if (kind == 0x90 && e.data2 > 0) {
            ++sounding[key];
            result.channels.insert(key.first);
        } else if (kind == 0x80 || kind == 0x90) {
            if (sounding[key] == 0)
                return fail(i, "note-off for a note that does not sound");
            --sounding[key];
        }
    }
    for (const auto& [key, n] : sounding) {
        if (n > 0)
            return fail(count, "note " + std::to_string(key.second) + " on channel " +
                                   std::to_string(key.first) + " never ends");
    }
    result.seconds = static_cast<double>(tick_us_scaled) / resolution / 1e6;
    return result;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

struct Carol {
    uint16_t id;
    size_t count;
    double min_seconds;
    double max_seconds;
};

void PrintTo(const Carol& carol, std::ostream* os) {
    *os << "carol " << carol.id << " (" << carol.count << " events)";
}

std::vector<Carol> all_carols() {
    std::vector<Carol> carols;
    for (int i = 0; i < CAROL_COUNT; ++i) {
        carols.push_back(Carol{static_cast<uint16_t>(CAROL_FIRST_ID + i),
                               static_cast<size_t>(CarolEventCounts[i]), 60, 180});
    }
    carols.push_back(Carol{STARTUP_CAROL_ID, static_cast<size_t>(STARTUP_CAROL_EVENTS), 20, 40});
    return carols;
}

class CarolTest : public ::testing::TestWithParam<Carol> {
protected:
    void SetUp() override {
        bytes =
            read_file(std::string(CAROL_MFF_DIR) + "/" + std::to_string(GetParam().id) + ".mff");
        ASSERT_FALSE(bytes.empty()) << "carol " << GetParam().id << " was not built";
        ASSERT_EQ(bytes.size() % EVENT_SIZE, 0u) << "not a whole number of records";
    }
    std::vector<uint8_t> bytes;
};

TEST_P(CarolTest, CountIsExactAndWithinTheResource) {
    const Carol& carol = GetParam();
    ASSERT_GT(carol.count, 0u);
    ASSERT_LE(carol.count * EVENT_SIZE, bytes.size());
    // No event is an all-zero record (that would be a tempo of 0), so the
    // counted events end just before the padding.
    auto is_zero = [&](size_t i) {
        Event e = event_at(bytes, i);
        return e.delta == 0 && e.status == 0 && e.data1 == 0 && e.data2 == 0 && e.data3 == 0;
    };
    EXPECT_FALSE(is_zero(carol.count - 1)) << "the count takes in padding";
    for (size_t i = carol.count; i < bytes.size() / EVENT_SIZE; ++i)
        ASSERT_TRUE(is_zero(i)) << "record " << i << " past the count is not padding";
}

TEST_P(CarolTest, PlaysCleanlyForItsLength) {
    const Carol& carol = GetParam();
    Playback p = play(bytes, carol.count, CAROL_RESOLUTION);
    ASSERT_FALSE(p.fault) << *p.fault;
    EXPECT_GE(p.seconds, carol.min_seconds);
    EXPECT_LE(p.seconds, carol.max_seconds);
    EXPECT_GE(p.channels.size(), 3u) << "melody, harmony and bass want three channels";
}

// The program finds its carols in its own resource table: each id once,
// type 1000, the very bytes that were built.
TEST_P(CarolTest, IsEmbeddedAsItsResource) {
    const Win16ResourceEntry* found = nullptr;
    for (const Win16ResourceEntry* e = __start_win16_resources; e != __stop_win16_resources; ++e) {
        if (e->type_name == nullptr && e->name == nullptr && e->type == CAROL_RESOURCE_TYPE &&
            e->id == GetParam().id) {
            ASSERT_EQ(found, nullptr) << "resource " << GetParam().id << " embedded twice";
            found = e;
        }
    }
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->size, bytes.size());
    const auto* data = static_cast<const uint8_t*>(found->data);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data));
}

// Every carol can be sung along: each carries its words as a resource of
// their own, each syllable on the tick of a note the carol starts.
TEST_P(CarolTest, WordsFallOnItsNotes) {
    const uint16_t id = GetParam().id;
    const Win16ResourceEntry* found = nullptr;
    for (const Win16ResourceEntry* e = __start_win16_resources; e != __stop_win16_resources; ++e)
        if (e->type_name == nullptr && e->name == nullptr &&
            e->type == words::WORDS_RESOURCE_TYPE && e->id == id)
            found = e;
    ASSERT_NE(found, nullptr);
    words::Words w;
    ASSERT_TRUE(words::decode(static_cast<const uint8_t*>(found->data), found->size, &w));
    EXPECT_EQ(w.resolution, CAROL_RESOLUTION);
    ASSERT_FALSE(w.syllables.empty());
    std::set<uint32_t> note_ticks;
    uint32_t tick = 0;
    for (size_t i = 0; i < GetParam().count; ++i) {
        const Event e = event_at(bytes, i);
        tick += e.delta;
        if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
            note_ticks.insert(tick);
    }
    uint32_t before = 0;
    for (size_t i = 0; i < w.syllables.size(); ++i) {
        const words::Syllable& s = w.syllables[i];
        SCOPED_TRACE("syllable " + std::to_string(i) + " '" + s.text + "' at " +
                     std::to_string(s.tick));
        EXPECT_TRUE(note_ticks.count(s.tick));
        EXPECT_GT(s.end, s.tick);
        if (i > 0) {
            EXPECT_GT(s.tick, before);
        }
        before = s.tick;
    }
}

INSTANTIATE_TEST_SUITE_P(Carols, CarolTest, ::testing::ValuesIn(all_carols()),
                         [](const ::testing::TestParamInfo<Carol>& info) {
                             return "Carol" + std::to_string(info.param.id);
                         });

// The checks above must be able to fail: each broken sequence is caught.
TEST(CarolPlaybackCheck, FindsEachFault) {
    constexpr Event tempo{0, 0, 0x07, 0xA1, 0x20}; // 500000 us per quarter
    struct Case {
        const char* name;
        std::vector<Event> events;
        size_t count;
        const char* fault; // null when the sequence is sound
    };
    const Case cases[] = {
        {"sound", {tempo, {0, 0x90, 60, 100, 0}, {120, 0x80, 60, 0, 0}}, 3, nullptr},
        {"note-on velocity 0 ends a note",
         {tempo, {0, 0x91, 60, 100, 0}, {120, 0x91, 60, 0, 0}},
         3,
         nullptr},
        {"no tempo first", {{0, 0x90, 60, 100, 0}, {120, 0x80, 60, 0, 0}}, 2, "not a tempo record"},
        {"tempo not at delta 0", {{5, 0, 0x07, 0xA1, 0x20}}, 1, "not a tempo record"},
        {"zero tempo", {tempo, {0, 0, 0, 0, 0}}, 2, "tempo of 0"},
        {"note never ends", {tempo, {0, 0x90, 60, 100, 0}}, 2, "never ends"},
        {"off on another channel",
         {tempo, {0, 0x90, 60, 100, 0}, {120, 0x81, 60, 0, 0}},
         3,
         "does not sound"},
        {"stray data byte as status", {tempo, {0, 0x3C, 0, 0, 0}}, 2, "no MFF event kind"},
        {"count past the end", {tempo}, 2, "past the end"},
        {"empty", {}, 0, "no events"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playback p = play(encode(c.events), c.count, 120);
        if (c.fault == nullptr) {
            EXPECT_FALSE(p.fault) << *p.fault;
        } else {
            ASSERT_TRUE(p.fault);
            EXPECT_NE(p.fault->find(c.fault), std::string::npos) << *p.fault;
        }
    }
}

TEST(CarolPlaybackCheck, TimesTempoChangesAndChannels) {
    // One quarter at 120 bpm, then a tempo change to 60 bpm and another
    // quarter: 0.5 s + 1 s.
    const std::vector<Event> events = {
        {0, 0, 0x07, 0xA1, 0x20},   {0, 0x90, 60, 90, 0}, {0, 0x92, 40, 90, 0},
        {120, 0, 0x0F, 0x42, 0x40}, {0, 0x99, 36, 90, 0}, {120, 0x80, 60, 0, 0},
        {0, 0x82, 40, 0, 0},        {0, 0x89, 36, 0, 0},
    };
    Playback p = play(encode(events), events.size(), 120);
    ASSERT_FALSE(p.fault) << *p.fault;
    EXPECT_DOUBLE_EQ(p.seconds, 1.5);
    EXPECT_EQ(p.channels, (std::set<int>{1, 3, 10}));
}

} // namespace
