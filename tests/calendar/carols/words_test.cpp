// The words of a song in time: read from a MIDI file's text and lyric events
// as karaoke files and abc2midi write them, kept as a words resource, and
// looked up by the song's position.
#include "calendar/words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using words::LINE_START;
using words::VERSE_START;

// A track event for the files the cases build: delta ticks, then bytes.
struct Ev {
    uint32_t delta;
    std::vector<uint8_t> bytes;
};

Ev meta(uint32_t delta, uint8_t type, const std::string& text) {
    std::vector<uint8_t> b{0xFF, type, uint8_t(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    return Ev{delta, b};
}
Ev on(uint32_t delta, uint8_t key) {
    return Ev{delta, {0x90, key, 100}};
}
Ev off(uint32_t delta, uint8_t key) {
    return Ev{delta, {0x80, key, 0}};
}

std::vector<uint8_t> smf(const std::vector<std::vector<Ev>>& tracks, uint16_t division = 480) {
    std::vector<uint8_t> f{'M',
                           'T',
                           'h',
                           'd',
                           0,
                           0,
                           0,
                           6,
                           0,
                           1,
                           0,
                           uint8_t(tracks.size()),
                           uint8_t(division >> 8),
                           uint8_t(division)};
    for (const auto& t : tracks) {
        std::vector<uint8_t> body;
        for (const Ev& e : t) {
            uint32_t d = e.delta;
            std::vector<uint8_t> vlq{uint8_t(d & 0x7F)};
            while (d >>= 7)
                vlq.insert(vlq.begin(), uint8_t(0x80 | (d & 0x7F)));
            body.insert(body.end(), vlq.begin(), vlq.end());
            body.insert(body.end(), e.bytes.begin(), e.bytes.end());
        }
        body.insert(body.end(), {0, 0xFF, 0x2F, 0});
        const uint32_t n = uint32_t(body.size());
        f.insert(f.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8),
                           uint8_t(n)});
        f.insert(f.end(), body.begin(), body.end());
    }
    return f;
}

struct Expected {
    uint32_t tick;
    uint32_t end;
    uint8_t flags;
    std::string text;
};

struct ReadCase {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<Expected> syllables;
    std::vector<std::string> texts;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

const Ev TIME_3_4{0, {0xFF, 0x58, 4, 3, 2, 24, 8}};

const std::vector<ReadCase> READ_CASES = {
    {"karaoke text events: headers and titles are texts, marks make lines and verses",
     smf({{meta(0, 1, "@KMIDI KARAOKE FILE"), meta(0, 1, "@TSong")},
          {meta(0, 1, "Words"), meta(0, 1, "\\Si"), meta(120, 1, "lent"), meta(120, 1, " night"),
           meta(240, 1, "/Ho"), meta(120, 1, "ly"), meta(120, 1, "\\All")}}),
     {{0, 0, LINE_START | VERSE_START, " Si"},
      {120, 120, 0, "lent"},
      {240, 240, 0, " night"},
      {480, 480, LINE_START, " Ho"},
      {600, 600, 0, "ly"},
      {720, 720, LINE_START | VERSE_START, " All"}},
     {"@KMIDI KARAOKE FILE", "@TSong", "Words"}},
    {"lyric events win over text events and may end a line with a line break",
     smf({{meta(0, 1, "/not"), meta(0, 5, "Joy\r"), meta(240, 5, "to"), meta(240, 1, "/words"),
           meta(0, 5, " the"), meta(10, 5, "  ")}}),
     {{0, 0, LINE_START | VERSE_START, " Joy"},
      {240, 240, LINE_START, " to"},
      {480, 480, 0, " the"}},
     {"/not", "/words"}},
    {"a syllable ends with its note; a bar of silence starts a verse, a shorter one does not",
     smf({{TIME_3_4, meta(0, 1, "/Ding"), on(0, 60), off(240, 60), meta(120, 1, "/dong"), on(0, 62),
           off(120, 62), meta(360, 1, "/Glo"), on(0, 64), off(120, 64)}},
         120),
     {{0, 240, LINE_START | VERSE_START, " Ding"},
      {360, 480, LINE_START, " dong"},
      {840, 960, LINE_START | VERSE_START, " Glo"}},
     {}},
    {"UTF-8 becomes the system's characters; other bytes are kept",
     smf({{meta(0, 1, "/Il est n\xC3\xA9"), meta(120, 1, " No\xEBl"),
           meta(120, 1, " \xE2\x80\x9Cz\xE2\x80\x9D")}}),
     {{0, 0, LINE_START | VERSE_START, " Il est n\xE9"},
      {120, 120, 0, " No\xEBl"},
      {240, 240, 0, " \x93z\x94"}},
     {}},
    {"text events without marks are no words",
     smf({{meta(0, 1, "Title"), meta(10, 1, "more")}}),
     {},
     {"Title", "more"}},
};

class ReadWords : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadWords, FindsTheSyllablesAtTheirTicks) {
    const ReadCase& c = GetParam();
    words::Words w;
    std::string error;
    ASSERT_TRUE(words::read_smf_words(c.file.data(), c.file.size(), &w, &error)) << error;
    EXPECT_EQ(w.resolution, c.file[12] << 8 | c.file[13]);
    ASSERT_EQ(w.syllables.size(), c.syllables.size());
    for (size_t i = 0; i < c.syllables.size(); ++i) {
        SCOPED_TRACE("syllable " + std::to_string(i));
        EXPECT_EQ(w.syllables[i].tick, c.syllables[i].tick);
        EXPECT_EQ(w.syllables[i].end, c.syllables[i].end);
        EXPECT_EQ(w.syllables[i].flags, c.syllables[i].flags);
        EXPECT_EQ(w.syllables[i].text, c.syllables[i].text);
    }
    EXPECT_EQ(w.texts, c.texts);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadWords, ::testing::ValuesIn(READ_CASES));

TEST(ReadWords, RefusesWhatIsNoMidiFileAndLeavesOutTheTextsAskedFor) {
    words::Words w;
    std::string error;
    const std::vector<uint8_t> none{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96};
    EXPECT_FALSE(words::read_smf_words(none.data(), none.size(), &w, &error));
    EXPECT_NE(error.find("no MThd"), std::string::npos) << error;
    std::vector<uint8_t> file = smf({{meta(0, 1, "/one"), meta(120, 1, " two")}});
    for (size_t cut : {size_t(16), file.size() - 3}) {
        EXPECT_FALSE(words::read_smf_words(file.data(), cut, &w, &error)) << cut;
        EXPECT_NE(error.find("track"), std::string::npos) << error;
    }
    const std::vector<std::string> comments{" two"};
    ASSERT_TRUE(words::read_smf_words(file.data(), file.size(), &w, &error, &comments));
    ASSERT_EQ(w.syllables.size(), 1u);
    EXPECT_EQ(w.texts, comments);
}

TEST(WordsResource, KeepsEverySyllableAndRefusesEveryCut) {
    words::Words w;
    w.resolution = 120;
    w.syllables = {{0, 60, LINE_START | VERSE_START, " Glo"},
                   {60, 90, 0, "ri"},
                   {90, 240, 0, "a"},
                   {480, 600, LINE_START, " in ex\xE9lsis"}};
    const std::vector<uint8_t> bytes = words::encode(words::rescaled(w, 240));
    words::Words back;
    ASSERT_TRUE(words::decode(bytes.data(), bytes.size(), &back));
    EXPECT_EQ(back.resolution, 240);
    ASSERT_EQ(back.syllables.size(), 4u);
    EXPECT_EQ(back.syllables[1].tick, 120u);
    EXPECT_EQ(back.syllables[3].end, 1200u);
    EXPECT_EQ(back.syllables[3].flags, LINE_START);
    EXPECT_EQ(back.syllables[3].text, " in ex\xE9lsis");
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(words::decode(bytes.data(), cut, &back)) << cut;
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(words::decode(longer.data(), longer.size(), &back));
    std::vector<uint8_t> huge = bytes;
    huge[8] = huge[9] = huge[10] = huge[11] = 0xFF; // a count no bytes could hold
    EXPECT_FALSE(words::decode(huge.data(), huge.size(), &back));
}

TEST(WordsView, FollowsTheSongLineByLineAndVerseByVerse) {
    // Two verses of two lines; the first verse's last note ends at 700.
    words::Words w;
    w.resolution = 120;
    w.syllables = {{100, 200, LINE_START | VERSE_START, " A"},
                   {200, 300, 0, " b"},
                   {300, 400, LINE_START, " C"},
                   {500, 700, 0, " d"},
                   {1000, 1100, LINE_START | VERSE_START, " E"},
                   {1100, 1200, LINE_START, " F"}};
    struct Case {
        uint32_t tick;
        words::View view;
    } cases[] = {
        {0, {0, -1, -1}},   {99, {0, -1, -1}},  {100, {0, 0, 2}},     {299, {0, 1, 2}},
        {300, {2, 2, 4}},   {699, {2, 3, 4}},   {700, {4, -1, -1}},   {1000, {4, 4, 5}},
        {1150, {5, 5, -1}}, {1199, {5, 5, -1}}, {1200, {-1, -1, -1}}, {5000, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        const words::View v = words::view_at(w, c.tick);
        EXPECT_EQ(v.line, c.view.line) << c.tick;
        EXPECT_EQ(v.lit, c.view.lit) << c.tick;
        EXPECT_EQ(v.next, c.view.next) << c.tick;
    }
    EXPECT_EQ(words::line_end(w, 0), 2);
    EXPECT_EQ(words::line_text(w, 0, 2), "A b");
    EXPECT_EQ(words::view_at(words::Words{}, 10), words::View{});
}

} // namespace
