// The calendar's help file: it parses, its contents topic leads to every
// topic, it names every menu item and every day's carol, and the help
// viewer opens it at its contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "help/help_file.h"
#include "testing/harness.h"
#include "tests/support/screenshots.h"
#include "win16/user.h"

namespace {

using win16::help::HelpFile;
using win16::testing::Session;
using win16::testing::WindowInfo;

const HelpFile& help_file() {
    static const win16::help::HelpParse parse = win16::help::load_help_file(YULECAL_HELP_SOURCE);
    if (!parse.file)
        ADD_FAILURE() << parse.error;
    static const HelpFile empty{};
    return parse.file ? *parse.file : empty;
}

std::string all_text(const HelpFile& f) {
    std::string text;
    for (const auto& t : f.topics)
        text += t.title + "\n" + t.body + "\n";
    return text;
}

TEST(CalendarHelp, ContentsLeadsToEveryTopic) {
    const HelpFile& f = help_file();
    ASSERT_FALSE(f.topics.empty());
    EXPECT_EQ(f.title, "Yuledays Help");
    const auto* contents = f.find(f.contents);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->context, 1u); // what F1 and HELP_INDEX show
    // The contents page lists the main topics, and from them every topic
    // is reached through its related topics.
    for (const char* id : {"using", "days", "welcome", "menu", "keys", "carols", "nosound"})
        EXPECT_NE(std::find(contents->see.begin(), contents->see.end(), id), contents->see.end())
            << id;
    std::set<std::string> reached{contents->id};
    std::vector<const win16::help::HelpTopic*> todo{contents};
    while (!todo.empty()) {
        const auto* t = todo.back();
        todo.pop_back();
        for (const std::string& id : t->see)
            if (reached.insert(id).second)
                todo.push_back(f.find(id));
    }
    for (const auto& t : f.topics) {
        EXPECT_TRUE(reached.count(t.id)) << t.id << " cannot be reached from the contents";
        EXPECT_TRUE(t.context.has_value()) << t.id;
        EXPECT_FALSE(t.keywords.empty()) << t.id;
    }
}

TEST(CalendarHelp, NamesEveryMenuItemKeyAndCarol) {
    const std::string text = all_text(help_file());
    const char* items[] = {"Select Output Port",
                           "Sequence MIDI Output Ports...",
                           "Use Christmas Colors",
                           "Play Album",
                           "Mute / Panic Button",
                           "\"Contents\"",
                           "Search for Help on...",
                           "How to Use Help",
                           "About Yuledays...",
                           "\"Exit\"",
                           "Ctrl+M",
                           "Ctrl+P",
                           "Ctrl+C",
                           "F1",
                           "Alt+F4",
                           "Yuledays Synthesizer",
                           "ALSA",
                           "World English Bible",
                           "King James"};
    for (const char* item : items)
        EXPECT_NE(text.find(item), std::string::npos) << item;
    for (int day = 1; day <= 25; ++day)
        EXPECT_NE(text.find("- December " + std::to_string(day) + ": "), std::string::npos) << day;
}

TEST(CalendarHelp, ATopicThatSendsTheReaderToAnotherLinksIt) {
    // A text that says see "Some Title" lists that topic under it, so
    // that a double-click opens it.
    const HelpFile& f = help_file();
    for (const auto& t : f.topics)
        for (size_t at = t.body.find("ee \""); at != std::string::npos;
             at = t.body.find("ee \"", at + 1)) {
            const size_t open = at + 4;
            const std::string title = t.body.substr(open, t.body.find('"', open) - open);
            const auto named = std::find_if(f.topics.begin(), f.topics.end(),
                                            [&](const auto& o) { return o.title == title; });
            ASSERT_NE(named, f.topics.end()) << t.id << " names no topic \"" << title << "\"";
            EXPECT_TRUE(std::find(t.see.begin(), t.see.end(), named->id) != t.see.end())
                << t.id << " does not link \"" << title << "\"";
        }
}

TEST(CalendarHelp, TheWordsANewUserSearchesForFindTheirTopics) {
    // What a first-time user types into the search, and a topic the
    // search must then offer.
    struct Search {
        const char* typed;
        const char* topic;
    };
    const Search searches[] = {
        {"stop", "stop"},
        {"pause", "stop"},
        {"quiet", "stop"},
        {"hear", "nosound"},
        {"sound", "nosound"},
        {"MIDI", "startmessages"},
        {"no MIDI", "startmessages"},
        {"SoundFont", "synth"},
        {"volume", "nosound"},
        {"1995", "year"},
        {"year", "year"},
        {"picture", "picture"},
        {"YULECAL.Bmp", "picture"},
        {"framework", "family"},
        {"family", "family"},
        {"Esc", "keys"},
        {"K", "welcome"},
        {"King James", "welcome"},
        {"sequence", "sequence"},
        {"greyed", "menu"},
    };
    const HelpFile& f = help_file();
    for (const Search& s : searches) {
        std::set<std::string> found;
        for (const std::string& keyword : f.keywords_with_prefix(s.typed))
            for (const auto* t : f.topics_for_keyword(keyword))
                found.insert(t->id);
        EXPECT_TRUE(found.count(s.topic)) << "\"" << s.typed << "\" does not find " << s.topic;
    }
}

TEST(CalendarHelp, TellsWhatTheSynthesizerTakesAndTheTextsItsVersesAre) {
    const std::string text = all_text(help_file());
    // The SoundFonts in the order the synthesizer tries them, Debian's
    // alternatives link first of the system's files.
    const char* soundfonts[] = {
        "SoundFont=", "ZYM_SOUNDFONT", "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
    const size_t synth = text.find("The Built-in Synthesizer and Its SoundFont\n");
    ASSERT_NE(synth, std::string::npos);
    size_t last = synth;
    for (const char* name : soundfonts) {
        const size_t at = text.find(name, last);
        EXPECT_NE(at, std::string::npos) << name;
        last = at == std::string::npos ? last : at;
    }
    EXPECT_NE(text.find("update-alternatives --config default-GM.sf2"), std::string::npos);
    EXPECT_NE(text.find("World English Bible in its 2020 stable text"), std::string::npos);
    EXPECT_NE(text.find("1769"), std::string::npos);
    EXPECT_EQ(text.find("of 1611"), std::string::npos);
}

TEST(CalendarHelp, TheViewerOpensItsContents) {
    Session s;
    HTASK client = s.start_client("calendar");
    HWND main{};
    BOOL ok = FALSE;
    s.call_in(client, [&] {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "Program";
        RegisterClass(&wc);
        main = CreateWindow("Program", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, HWND(), HMENU(),
                            HINSTANCE(), nullptr);
        // The copy next to the built program, where the calendar looks.
        ok = WinHelp(main, ZYM_BINARY_DIR "/bin/YULECAL.Hlp", HELP_INDEX, 0);
    });
    ASSERT_TRUE(ok);
    std::string pane;
    HWND viewer{};
    for (const WindowInfo& w : s.window_tree())
        if (w.class_name == "HelpViewer" && w.text == "Yuledays Help") {
            viewer = w.hwnd;
            for (const WindowInfo& c : w.children)
                if (c.class_name == "HelpTopicPane" && c.visible)
                    pane = c.text;
        }
    ASSERT_TRUE(viewer);
    EXPECT_EQ(pane.rfind("Yuledays Help Contents\n\nYuledays is a Christmas calendar", 0), 0u);
    EXPECT_TRUE(s.screenshot(screenshot_dir() + "/yulecal-help.png", viewer));
}

} // namespace
