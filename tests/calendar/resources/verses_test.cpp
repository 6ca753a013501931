// The verse strings: each day's verse in both translations, split over the
// string numbers the calendar reads (base + index, and base + index + 25
// where a verse goes on), each string at most 255 characters, each verse
// ending with an empty line and its reference.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>

#include "resources.h"
#include "testing/harness.h"

namespace {

using win16::testing::Session;

struct Day {
    const char* reference;
    bool kjv_continues;
    bool web_continues;
};

constexpr Day kDays[25] = {
    {"Matthew 3:1-2", false, false}, {"Matthew 3:11", false, false},
    {"Matthew 1:18", false, false},  {"Matthew 1:19", false, false},
    {"Matthew 1:20", true, true},    {"Matthew 1:21", false, false},
    {"Matthew 1:22-23", true, true}, {"Matthew 1:24-25", false, false},
    {"Luke 2:1", false, false},      {"Luke 2:4", false, false},
    {"Luke 2:5", false, false},      {"Luke 2:6-7", true, false},
    {"Luke 2:8", false, false},      {"Luke 2:9", false, false},
    {"Luke 2:10-11", false, false},  {"Luke 2:12", false, false},
    {"Luke 2:13-14", false, false},  {"Luke 2:15", true, false},
    {"Luke 2:16", false, false},     {"Luke 2:17-18", false, false},
    {"Luke 2:20", false, false},     {"Matthew 2:1-2", true, true},
    {"Matthew 2:9-10", true, true},  {"Matthew 2:11", true, false},
    {"John 3:16", false, false},
};

struct Translation {
    int base;
    const char* name;
    bool Day::*continues;
};

const Translation kTranslations[] = {
    {600, "King James Version", &Day::kjv_continues},
    {700, "World English Bible", &Day::web_continues},
};

// Every string the module's table holds in 600..799, read as the program
// reads them, with room to see one that is too long.
std::map<int, std::string> load_all() {
    std::map<int, std::string> strings;
    Session session;
    session.run_task([&] {
        HINSTANCE module = calendar_resources();
        for (int id = 600; id < 800; ++id) {
            char buffer[1024];
            if (LoadString(module, id, buffer, sizeof buffer) > 0)
                strings[id] = buffer;
        }
        return 0;
    });
    return strings;
}

TEST(CalendarVerses, EachDayHasItsVerseSplitAsTheCalendarReadsIt) {
    const std::map<int, std::string> strings = load_all();
    std::set<int> expected;
    for (const Translation& t : kTranslations)
        for (int i = 0; i < 25; ++i) {
            SCOPED_TRACE(std::string(t.name) + ", day " + std::to_string(i + 1));
            const Day& day = kDays[i];
            expected.insert(t.base + i);
            if (day.*t.continues)
                expected.insert(t.base + i + 25);
            ASSERT_TRUE(strings.count(t.base + i));
            const std::string& first = strings.at(t.base + i);
            std::string verse = first;
            if (day.*t.continues) {
                ASSERT_TRUE(strings.count(t.base + i + 25));
                // Joined as they stand: the first part ends after a blank.
                EXPECT_EQ(first.back(), ' ');
                EXPECT_EQ(first.find('\n'), std::string::npos);
                verse += strings.at(t.base + i + 25);
            }
            const std::string tail = std::string("\n\n") + day.reference + " (" + t.name + ")";
            ASSERT_GT(verse.size(), tail.size());
            EXPECT_EQ(verse.substr(verse.size() - tail.size()), tail);
            // One empty line only, the one before the reference; the text
            // itself is one sentence or more, ended.
            EXPECT_EQ(verse.find("\n\n"), verse.size() - tail.size());
            const char last = verse[verse.size() - tail.size() - 1];
            EXPECT_TRUE(last == '.' || last == '!' || last == '"' || last == ')') << last;
            EXPECT_FALSE(std::isspace(static_cast<unsigned char>(verse[0])));
        }
    std::set<int> present;
    for (const auto& [id, text] : strings) {
        present.insert(id);
        EXPECT_LE(text.size(), 255u) << "string " << id;
        for (unsigned char c : text)
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "string " << id;
    }
    EXPECT_EQ(present, expected);
}

TEST(CalendarVerses, TheTwoTranslationsDiffer) {
    const std::map<int, std::string> strings = load_all();
    // John 3:16 in each, a check that the tables were not swapped.
    ASSERT_TRUE(strings.count(624) && strings.count(724));
    EXPECT_EQ(
        strings.at(624).rfind("For God so loved the world, that he gave his only begotten Son", 0),
        0u);
    EXPECT_EQ(
        strings.at(724).rfind("For God so loved the world, that he gave his only born Son", 0), 0u);
    for (int i = 0; i < 25; ++i)
        EXPECT_NE(strings.at(600 + i), strings.at(700 + i)) << "day " << i + 1;
}

TEST(CalendarVerses, TheWorldEnglishBibleIsOneRevisionThroughout) {
    const std::map<int, std::string> strings = load_all();
    // Wordings where the earlier revisions of the World English Bible read
    // otherwise ("Mary, your wife", "his one and only Son", a comma before
    // "and" or "until"): each day must read as the 2020 stable text does.
    struct Reading {
        int day;
        const char* text;
    };
    const Reading readings[] = {
        {2, "\"I indeed baptize you in water"},
        {2, "in the Holy Spirit.\""},
        {5, "take to yourself Mary as your wife, for"},
        {7, "They shall call his name Immanuel,\" which is"},
        {12, "She wrapped him in bands of cloth and laid him"},
        {17, "praising God and saying,"},
        {19, "They came with haste and found both Mary and Joseph"},
        {23, "went before them until it came"},
        {25, "his only born Son, that whoever believes"},
    };
    for (const Reading& r : readings) {
        const int index = r.day - 1;
        std::string verse = strings.count(700 + index) ? strings.at(700 + index) : "";
        if (strings.count(725 + index))
            verse += strings.at(725 + index);
        EXPECT_NE(verse.find(r.text), std::string::npos) << "day " << r.day << ": " << verse;
    }
}

} // namespace
