// The real calendar program in a session with the real framework library,
// its host task and virtual MIDI devices: start-up through the welcome
// dialog, the days' verses and carols, album play, the Christmas colours,
// one copy at a time, and the carol port kept in ZYMMIDI.INI.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "calendar/calendar_ids.h"
#include "calendar/singalong.h"
#include "carol_counts.h"
#include "core_session.h"
#include "framework/engine/player.h"
#include "ports/zymport.h"
#include "tests/support/screenshots.h"

namespace {

using core_test::CoreSession;
using core_test::Devices;
using win16::testing::WindowInfo;

constexpr int kScreenWidth = 800, kScreenHeight = 600;

const WindowInfo* find_window(const std::vector<WindowInfo>& tree, const std::string& cls,
                              const std::string& text = {}) {
    for (const WindowInfo& w : tree) {
        if (w.class_name == cls && (text.empty() || w.text == text))
            return &w;
        if (const WindowInfo* c = find_window(w.children, cls, text))
            return c;
    }
    return nullptr;
}

struct VerseBox {
    std::string caption; // empty when no box is open
    std::string text;
};

class Calendar : public CoreSession {
protected:
    // Every test ends the calendar as a user does, so that the next one
    // starts with no copy running.
    void TearDown() override {
        if (calendar && session().find("Yuledays"))
            exit_calendar();
        calendar = HWND();
        CoreSession::TearDown();
    }
    void start(const Devices& devices = {}, const std::string& ini = {}) {
        boot(devices, ini);
        other = session().start_client("other");
        session().start_program(ZYM_BINARY_DIR "/bin/yulecal_image");
        session().run_until_idle();
        // The framework's own reports at its start (no MIDI devices, say)
        // wait for an answer before the calendar can go on.
        for (int round = 0; round < 8 && !session().find("Yuledays"); ++round) {
            std::vector<core_test::Box> open = close_boxes();
            boxes.insert(boxes.end(), open.begin(), open.end());
            session().run_until_idle();
        }
        calendar = session().find("Yuledays");
        ASSERT_TRUE(calendar);
    }
    DllBlock* dll() {
        DllBlock* block = nullptr;
        session().call_in(other, [&] { block = GETDLLBLOCKADDR(); });
        return block;
    }
    bool welcome_open() { return find_window(session().window_tree(), "#32770", "Yuledays"); }
    // Closes the welcome dialog with a key of its own.
    void choose(int key) {
        if (key == VK_RETURN)
            session().key(VK_RETURN);
        else
            session().key_with(VK_MENU, key);
        session().run_until_idle();
    }
    VerseBox open_day(int x, int y) {
        session().click(x, y);
        session().run_until_idle();
        VerseBox box;
        const auto tree = session().window_tree();
        for (const WindowInfo& w : tree)
            if (w.class_name == "#32770" && w.text.rfind("December ", 0) == 0) {
                box.caption = w.text;
                for (const WindowInfo& c : w.children)
                    if (c.class_name == "STATIC" && c.text.size() > box.text.size())
                        box.text = c.text;
            }
        return box;
    }
    void close_box() {
        session().key(VK_RETURN);
        session().run_until_idle();
    }
    void exit_calendar() {
        session().call_in(other, [this] { PostMessage(calendar, WM_CLOSE, 0, 0); });
        session().run_until_idle();
    }
    // Virtual time in steps short enough for the host task to feed the
    // ports between them, as it does on the real clock; the note-ons sent
    // meanwhile (the devices' records are emptied as it goes, so that they
    // never fill).
    int play_for(uint32_t ms) {
        int sent = total(notes());
        for (uint32_t t = 0; t < ms; t += 500) {
            session().advance(500);
            if (t % 10000 == 0)
                sent += total(notes());
        }
        return sent + total(notes());
    }
    // Note-ons each device has received since the last call.
    std::vector<int> notes() {
        std::vector<int> n;
        for (const auto& out : outputs) {
            int count = 0;
            for (const auto& bytes : core_test::shorts(*out))
                count += bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0;
            n.push_back(count);
            out->clear_records();
        }
        return n;
    }
    static int total(const std::vector<int>& n) {
        int t = 0;
        for (int v : n)
            t += v;
        return t;
    }
    HWND calendar{};
    HTASK other{};
};

TEST_F(Calendar, StartsWithItsCarolAndOpensADayInTheChosenTranslation) {
    start();
    ASSERT_TRUE(welcome_open());
    EXPECT_TRUE(session().screenshot(screenshot_dir() + "/yulecal-start.png"));
    // The start-up carol plays behind the welcome dialog.
    session().advance(2000);
    EXPECT_GT(total(notes()), 0);
    choose('K');
    EXPECT_FALSE(welcome_open());
    EXPECT_TRUE(session().screenshot(screenshot_dir() + "/yulecal-calendar.png"));

    // Day 3, the third cell of the top row: its verse, and its carol while
    // the verse is shown.
    notes();
    VerseBox box = open_day(kScreenWidth * 2 / 5 + 40, kScreenHeight / 10);
    EXPECT_EQ(box.caption, "December 3, 1995");
    EXPECT_EQ(box.text.rfind("Now the birth of Jesus Christ was on this wise:", 0), 0u);
    EXPECT_TRUE(session().screenshot(screenshot_dir() + "/yulecal-day3.png"));
    session().advance(2000);
    EXPECT_GT(total(notes()), 0);
    close_box();

    exit_calendar();
    EXPECT_FALSE(session().find("Yuledays"));
    EXPECT_NE(ini_text().find("[Yuledays]\nPortSeq=0"), std::string::npos) << ini_text();
}

TEST_F(Calendar, ArrowKeysFrameADayAndEnterOpensItAsAClickDoes) {
    start();
    choose('K');
    // The first note-ons of whatever plays next, in the order sent.
    auto first_notes = [&] {
        for (const auto& out : outputs)
            out->clear_records();
        session().advance(3000);
        std::vector<std::vector<uint8_t>> on;
        for (const auto& bytes : core_test::shorts(*outputs[0]))
            if (bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0 && on.size() < 12)
                on.push_back(bytes);
        return on;
    };
    auto verse_box = [&] {
        VerseBox box;
        for (const WindowInfo& w : session().window_tree())
            if (w.class_name == "#32770" && w.text.rfind("December ", 0) == 0)
                box.caption = w.text;
        return box;
    };
    const int left = kScreenWidth / 5, top = kScreenHeight * 2 / 5;
    const bool framed_already = session().pixel(left + 1, top + 40) == 0xFFFFFFu &&
                                session().pixel(left + 3, top + 40) == 0x000000u;
    ASSERT_FALSE(framed_already) << "the picture itself looks like the frame there";
    // From day 1: down two rows and right one, to day 12 (column 1, row 2).
    for (int key : {VK_DOWN, VK_DOWN, VK_RIGHT})
        session().key(key);
    session().run_until_idle();
    // The frame inside day 12's cell: white, then black, on any picture.
    EXPECT_EQ(session().pixel(left + 1, top + 40), 0xFFFFFFu);
    EXPECT_EQ(session().pixel(left + 3, top + 40), 0x000000u);
    EXPECT_EQ(session().pixel(left + 40, top + 2), 0xFFFFFFu);
    EXPECT_EQ(verse_box().caption, "");
    session().key(VK_RETURN);
    session().run_until_idle();
    EXPECT_EQ(verse_box().caption, "December 12, 1995");
    const auto by_key = first_notes();
    close_box();
    EXPECT_EQ(verse_box().caption, "");
    // The same day clicked: the same carol.
    VerseBox box = open_day(left + 20, top + 20);
    EXPECT_EQ(box.caption, "December 12, 1995");
    const auto by_click = first_notes();
    close_box();
    ASSERT_FALSE(by_key.empty());
    EXPECT_EQ(by_key, by_click);
    // Space opens the framed day too; Left and Up stop at day 1.
    for (int key : {VK_UP, VK_UP, VK_UP, VK_LEFT, VK_LEFT, VK_LEFT, VK_SPACE})
        session().key(key);
    session().run_until_idle();
    EXPECT_EQ(verse_box().caption, "December 1, 1995");
    close_box();
}

TEST_F(Calendar, LargeFontsAt120DotsPerInch) {
    std::ofstream(windir() + "/WIN.INI") << "[Desktop]\nLogPixels=120\n";
    start();
    ASSERT_TRUE(welcome_open());
    EXPECT_TRUE(session().screenshot(screenshot_dir() + "/yulecal-start-120.png"));
    choose(VK_RETURN);
    VerseBox box = open_day(kScreenWidth - 10, 10);
    EXPECT_EQ(box.caption, "December 5, 1995");
    EXPECT_TRUE(session().screenshot(screenshot_dir() + "/yulecal-day5-120.png"));
}

TEST_F(Calendar, TheCornersAreDays1And25AndDay12JoinsItsTwoStrings) {
    start();
    choose('K');
    const struct {
        int x, y;
        const char* caption;
        const char* begins;
        const char* ends;
    } cases[] = {
        {0, 0, "December 1, 1995", "In those days came John the Baptist",
         "Matthew 3:1-2 (King James Version)"},
        {kScreenWidth - 1, kScreenHeight - 1, "December 25, 1995", "For God so loved the world",
         "John 3:16 (King James Version)"},
        // Day 12 in King James: string 611, then 636.
        {kScreenWidth / 5 + 10, kScreenHeight * 2 / 5 + 10, "December 12, 1995",
         "And so it was, that, while they were there, the days were accomplished that she should "
         "be delivered. And she brought forth her firstborn son",
         "Luke 2:6-7 (King James Version)"},
    };
    for (const auto& c : cases) {
        VerseBox box = open_day(c.x, c.y);
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.text.rfind(c.begins, 0), 0u) << box.text;
        const std::string ends = c.ends;
        EXPECT_EQ(box.text.substr(box.text.size() - std::min(box.text.size(), ends.size())), ends);
        close_box();
    }
}

TEST_F(Calendar, TwentySecondsChooseTheWorldEnglishBibleAndEscapeDoesNotClose) {
    start();
    session().key(VK_ESCAPE);
    session().run_until_idle();
    EXPECT_TRUE(welcome_open());
    session().advance(19000);
    EXPECT_TRUE(welcome_open());
    session().advance(1100);
    session().run_until_idle();
    EXPECT_FALSE(welcome_open());
    // Day 12 in the World English Bible: string 711 alone.
    VerseBox box = open_day(kScreenWidth / 5 + 10, kScreenHeight * 2 / 5 + 10);
    EXPECT_EQ(box.caption, "December 12, 1995");
    EXPECT_EQ(box.text.rfind("While they were there, the day had come for her to give birth.", 0),
              0u)
        << box.text;
    EXPECT_NE(box.text.find("(World English Bible)"), std::string::npos);
}

TEST_F(Calendar, WithoutOutputPortsADayShowsItsVerseSilently) {
    Devices none;
    none.outputs.clear();
    start(none);
    choose(VK_RETURN);
    ASSERT_FALSE(dll()->portsOpen);
    VerseBox box = open_day(10, 10);
    EXPECT_EQ(box.caption, "December 1, 1995");
    EXPECT_FALSE(box.text.empty());
    // Nothing was handed to the engine to play, now or later.
    EXPECT_FALSE(dll()->playing);
    EXPECT_EQ(dll()->seqTracks[0].pendingEvents, nullptr);
    session().advance(3000);
    EXPECT_FALSE(dll()->playing);
    close_box();
    EXPECT_TRUE(close_boxes().empty());
}

TEST_F(Calendar, TheStoredCarolPortCarriesTheCarolsAndIsWrittenBack) {
    // Three ports in the sequence, the carol port the third.
    start({}, "[Global]\nConfigOut=" + core_test::port_id_text("Virtual Synth A") +
                  core_test::port_id_text("Virtual Synth B") +
                  core_test::port_id_text("Virtual Synth C") + "\n[Yuledays]\nPortSeq=2\n");
    choose(VK_RETURN);
    notes();
    open_day(10, 10);
    session().advance(3000);
    const std::vector<int> n = notes();
    EXPECT_TRUE(dll()->portsOpen);
    EXPECT_EQ(dll()->seqPortCount, 3);
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0], 0);
    EXPECT_EQ(n[1], 0);
    EXPECT_GT(n[2], 0);
    close_box();
    exit_calendar();
    EXPECT_NE(ini_text().find("PortSeq=2"), std::string::npos) << ini_text();
}

// A port missing for one run plays the carols on the first, and the user's
// choice is written back as it was read, unless the user chose again.
TEST_F(Calendar, AStoredCarolPortBeyondTheSequencePlaysOnTheFirstAndIsKept) {
    start({}, "[Yuledays]\nPortSeq=7\n");
    choose(VK_RETURN);
    notes();
    open_day(10, 10);
    session().advance(3000);
    const std::vector<int> n = notes();
    ASSERT_FALSE(n.empty());
    EXPECT_GT(n[0], 0);
    close_box();
    exit_calendar();
    EXPECT_NE(ini_text().find("PortSeq=7"), std::string::npos) << ini_text();
}

TEST_F(Calendar, ItsCarolEndsWithItWhileAnotherProgramKeepsTheFrameworkRunning) {
    start();
    choose(VK_RETURN);
    const HTASK second = start_client("second program"); // a client of the framework too
    session().advance(1000);
    ASSERT_EQ(block()->playing, 1); // the start-up carol
    exit_calendar();
    EXPECT_FALSE(session().find("Yuledays"));
    EXPECT_EQ(block()->playing, 0);
    notes();
    session().advance(3000);
    EXPECT_EQ(total(notes()), 0);
    end_client(second);
}

TEST_F(Calendar, ASecondCopyEndsAtOnce) {
    start();
    session().start_program(ZYM_BINARY_DIR "/bin/yulecal_image");
    session().run_until_idle();
    int calendars = 0, dialogs = 0;
    for (const WindowInfo& w : session().window_tree()) {
        calendars += w.class_name == "Yuledays";
        dialogs += w.class_name == "#32770" && w.text == "Yuledays";
    }
    EXPECT_EQ(calendars, 1);
    EXPECT_EQ(dialogs, 1);
}

TEST_F(Calendar, ExitFromThePopupMenuByKeysWritesThePort) {
    start();
    choose(VK_RETURN);
    session().click(300, 300, win16::testing::Button::Right);
    session().run_until_idle();
    EXPECT_TRUE(session().screenshot(screenshot_dir() + "/yulecal-menu.png"));
    session().key('X'); // E&xit
    session().run_until_idle();
    EXPECT_FALSE(session().find("Yuledays"));
    EXPECT_NE(ini_text().find("[Yuledays]\nPortSeq=0"), std::string::npos) << ini_text();
}

// The menu's commands as the calendar's window receives them.
class CalendarMenu : public Calendar {
protected:
    void command(WORD id) {
        session().call_in(other, [&] { PostMessage(calendar, WM_COMMAND, id, 0); });
        session().run_until_idle();
    }
    HWND dialog(const std::string& caption) {
        const std::vector<WindowInfo> tree = session().window_tree();
        const WindowInfo* w = find_window(tree, "#32770", caption);
        return w ? w->hwnd : HWND();
    }
    std::string ports3() {
        return "[Global]\nConfigOut=" + core_test::port_id_text("Virtual Synth A") +
               core_test::port_id_text("Virtual Synth B") +
               core_test::port_id_text("Virtual Synth C") + "\n";
    }
};

// The calendar's own menu, found among the session's menus by its items
// (this test shares the program's process and so its menu handles).
HMENU calendar_menu() {
    for (uint32_t value = 0xC001; value <= 0xEFFF; ++value) {
        const HMENU menu{static_cast<uint16_t>(value)};
        if (IsMenu(menu) && GetMenuState(menu, CMD_PLAY_ALBUM, MF_BYCOMMAND) != UINT(-1) &&
            GetMenuState(menu, CMD_PANIC, MF_BYCOMMAND) != UINT(-1))
            return menu;
    }
    return HMENU();
}

struct MenuStates {
    UINT album, panic, sequence, colours;
};

class CalendarMenuStates : public CalendarMenu {
protected:
    // The menu's state as WM_INITMENU sets it when the menu opens.
    MenuStates states() {
        MenuStates m{};
        session().call_in(other, [&] {
            SendMessage(calendar, WM_INITMENU, 0, 0);
            const HMENU menu = calendar_menu();
            ASSERT_TRUE(menu);
            m = {GetMenuState(menu, CMD_PLAY_ALBUM, MF_BYCOMMAND),
                 GetMenuState(menu, CMD_PANIC, MF_BYCOMMAND),
                 GetMenuState(menu, CMD_SEQUENCE_PORTS, MF_BYCOMMAND),
                 GetMenuState(menu, CMD_CHRISTMAS_COLORS, MF_BYCOMMAND)};
        });
        return m;
    }
};

TEST_F(CalendarMenuStates, WithPortsEverythingIsUsableAndChecksFollowTheModes) {
    start();
    choose(VK_RETURN);
    MenuStates m = states();
    for (UINT state : {m.album, m.panic, m.sequence, m.colours})
        EXPECT_FALSE(state & MF_GRAYED);
    // Album play starts on, the Christmas colours off.
    EXPECT_TRUE(m.album & MF_CHECKED);
    EXPECT_FALSE(m.colours & MF_CHECKED);
    // A day's carol ends album play; the command starts it again.
    open_day(10, 10);
    close_box();
    command(CMD_CHRISTMAS_COLORS);
    m = states();
    EXPECT_TRUE(m.colours & MF_CHECKED);
    EXPECT_FALSE(m.album & MF_CHECKED);
    command(CMD_PLAY_ALBUM);
    EXPECT_TRUE(states().album & MF_CHECKED);
    command(CMD_CHRISTMAS_COLORS);
}

TEST_F(CalendarMenuStates, WithoutPortsTheMidiItemsAreGreyed) {
    Devices none;
    none.outputs.clear();
    start(none);
    choose(VK_RETURN);
    const MenuStates m = states();
    for (UINT state : {m.album, m.panic, m.sequence})
        EXPECT_TRUE(state & MF_GRAYED);
    EXPECT_FALSE(m.colours & MF_GRAYED);
}

TEST_F(CalendarMenu, ACarolPortChoiceCarriesTheNextCarol) {
    start({}, ports3());
    choose(VK_RETURN);
    command(CMD_FIRST_CAROL_PORT + 1);
    // The song that played stops; the next carol plays on the second port.
    EXPECT_EQ(dll()->playing, 0);
    notes();
    open_day(10, 10);
    session().advance(3000);
    const std::vector<int> n = notes();
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0], 0);
    EXPECT_GT(n[1], 0);
    EXPECT_EQ(n[2], 0);
    close_box();
    exit_calendar();
    EXPECT_NE(ini_text().find("PortSeq=1"), std::string::npos) << ini_text();
}

TEST_F(CalendarMenu, TheSequenceDialogRunsWithTheFrameworkLocked) {
    start({}, ports3() + "[Yuledays]\nPortSeq=2\n");
    choose(VK_RETURN);
    command(CMD_SEQUENCE_PORTS);
    ASSERT_TRUE(dialog("Quavix Systems -- Sequence MIDI Output Ports"));
    EXPECT_EQ(dll()->locked, 1);
    session().key(VK_ESCAPE);
    session().run_until_idle();
    EXPECT_FALSE(dialog("Quavix Systems -- Sequence MIDI Output Ports"));
    EXPECT_EQ(dll()->locked, 0);
    // The sequence may have changed: the carol port is the first again.
    exit_calendar();
    EXPECT_NE(ini_text().find("PortSeq=0"), std::string::npos) << ini_text();
}

TEST_F(CalendarMenu, AChosenCarolPortReplacesTheStoredOneBeyondTheSequence) {
    start({}, ports3() + "[Yuledays]\nPortSeq=7\n");
    choose(VK_RETURN);
    command(CMD_FIRST_CAROL_PORT + 1);
    exit_calendar();
    EXPECT_NE(ini_text().find("PortSeq=1"), std::string::npos) << ini_text();
}

// The topic the help viewer shows now: its pane's text begins with the
// topic's title.
std::string help_topic_title(const std::vector<WindowInfo>& tree) {
    const WindowInfo* viewer = find_window(tree, "HelpViewer", "Yuledays Help");
    if (!viewer)
        return {};
    for (const WindowInfo& c : viewer->children)
        if (c.class_name == "HelpTopicPane" && c.visible)
            return c.text.substr(0, c.text.find('\n'));
    return {};
}

TEST_F(CalendarMenu, EveryHelpButtonOpensItsOwnTopic) {
    // Each dialog of the calendar with a Help button, and the topic its
    // button must open.
    struct Case {
        WORD command;
        const char* dialog;
        const char* topic;
    };
    const Case cases[] = {
        {CMD_SEQUENCE_PORTS, "Quavix Systems -- Sequence MIDI Output Ports",
         "The Output Port Sequence"},
    };
    start();
    choose(VK_RETURN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        command(c.command);
        const std::vector<WindowInfo> tree = session().window_tree();
        const WindowInfo* box = find_window(tree, "#32770", c.dialog);
        ASSERT_TRUE(box);
        const WindowInfo* help = find_window(box->children, "BUTTON", "&Help");
        ASSERT_TRUE(help);
        session().click((help->rect.left + help->rect.right) / 2,
                        (help->rect.top + help->rect.bottom) / 2);
        session().run_until_idle();
        EXPECT_EQ(help_topic_title(session().window_tree()), c.topic);
        session().call_in(other, [&] { PostMessage(box->hwnd, WM_COMMAND, IDCANCEL, 0); });
        session().run_until_idle();
        EXPECT_FALSE(dialog(c.dialog));
    }
}

TEST_F(CalendarMenu, PanicSilencesEveryPortAndClosesByItself) {
    start({}, ports3());
    choose(VK_RETURN);
    session().advance(1000); // the start-up carol sounds
    command(CMD_PANIC);
    session().advance(2000);
    EXPECT_FALSE(dialog("Quavix Systems -- Panic Button"));
    EXPECT_EQ(dll()->playing, 0);
    for (const auto& out : outputs) {
        bool all_sound_off = false;
        for (const auto& bytes : core_test::shorts(*out))
            all_sound_off |= bytes.size() == 3 && (bytes[0] & 0xF0) == 0xB0 && bytes[1] == 120;
        EXPECT_TRUE(all_sound_off);
    }
}

TEST_F(CalendarMenu, AboutPlaysTheFanfareThenLetsTheUserClose) {
    start();
    choose(VK_RETURN);
    command(CMD_ABOUT);
    std::vector<WindowInfo> tree = session().window_tree();
    const WindowInfo* about = find_window(tree, "#32770", "About");
    ASSERT_TRUE(about);
    EXPECT_TRUE(find_window(about->children, "STATIC", "Yuledays"));
    EXPECT_TRUE(find_window(about->children, "STATIC", "Version 2.2"));
    EXPECT_TRUE(find_window(about->children, "BUTTON", "Wait..."));
    EXPECT_EQ(dll()->locked, 1);
    session().advance(6000);
    tree = session().window_tree();
    about = find_window(tree, "#32770", "About");
    ASSERT_TRUE(about);
    const WindowInfo* ok = find_window(about->children, "BUTTON", "&OK");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->enabled);
    EXPECT_EQ(dll()->locked, 0);
    session().key(VK_RETURN);
    session().run_until_idle();
    tree = session().window_tree();
    EXPECT_FALSE(find_window(tree, "#32770", "About"));
    // The calendar answers again: a day plays its carol, the menu opens.
    const WindowInfo* main = find_window(tree, "Yuledays");
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->enabled);
    notes();
    EXPECT_EQ(open_day(10, 10).caption.rfind("December 1", 0), 0u);
    session().advance(3000);
    EXPECT_GT(total(notes()), 0);
    close_box();
    session().click(300, 300, win16::testing::Button::Right);
    session().run_until_idle();
    EXPECT_TRUE(find_window(session().window_tree(), "#32768"));
    session().key(VK_ESCAPE);
    session().run_until_idle();
}

// A framework dialog opened while another program holds the framework
// locked: when the lock ends during it, the calendar is usable after it.
TEST_F(CalendarMenu, ADialogOpenedWhileLockedLeavesTheCalendarUsable) {
    start();
    choose(VK_RETURN);
    DllBlock* block = dll();
    session().call_in(other, [&] { LOCKTHEDLL(block, 1); });
    command(CMD_ABOUT);
    ASSERT_TRUE(dialog("About"));
    session().call_in(other, [&] { LOCKTHEDLL(block, 0); });
    session().advance(6000);
    session().key(VK_RETURN);
    session().run_until_idle();
    ASSERT_FALSE(dialog("About"));
    const std::vector<WindowInfo> tree = session().window_tree();
    const WindowInfo* main = find_window(tree, "Yuledays");
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->enabled);
    notes();
    open_day(10, 10);
    session().advance(3000);
    EXPECT_GT(total(notes()), 0);
}

// While another program of the framework holds it locked (one of its
// framework dialogs open), the calendar does not start.
TEST(CalendarLocked, RefusesToStart) {
    struct Locked : CoreSession {
        void TestBody() override {}
    } s;
    s.SetUp();
    s.boot();
    HTASK holder = s.start_client("holder");
    s.run(holder, [&] { LOCKTHEDLL(s.block(), 1); });
    s.session().start_program(ZYM_BINARY_DIR "/bin/yulecal_image");
    s.session().run_until_idle();
    EXPECT_FALSE(s.session().find("Yuledays"));
    s.run(holder, [&] { LOCKTHEDLL(s.block(), 0); });
    s.end_client(holder);
    s.TearDown();
}

TEST_F(Calendar, AClickEndsAlbumPlayAfterItsCarol) {
    start();
    choose(VK_RETURN);
    play_for(5000);
    open_day(10, 10); // day 1
    close_box();
    EXPECT_GT(play_for(10000), 0);
    play_for(240000); // longer than any carol
    // Nothing follows the day's carol.
    EXPECT_EQ(play_for(30000), 0);
}

// On the virtual clock album play draws with the session's second as the
// seed, so a test chooses the carol by the second it asks at.
TEST_F(Calendar, AlbumPlayPlaysTheCarolItsSecondDraws) {
    start();
    choose(VK_RETURN);
    // The framework's generator, seeded with the low 16 bits of a second.
    const auto carol_of_second = [](DWORD second) {
        const uint32_t state = (second & 0xFFFF) * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF) % CAROL_COUNT;
    };
    const auto seconds_now = [&] {
        DWORD ms = 0;
        session().call_in(other, [&] { ms = GetTickCount(); });
        return ms / 1000;
    };
    const auto unique_count = [](int carol) {
        int same = 0;
        for (int i = 0; i < CAROL_COUNT; ++i)
            same += CarolEventCounts[i] == CarolEventCounts[carol];
        return same == 1;
    };
    for (int wanted : {0, 17, CAROL_COUNT - 1}) {
        ASSERT_TRUE(unique_count(wanted)) << "carol " << wanted << " is told by its length";
        DWORD second = seconds_now() + 1;
        while (carol_of_second(second) != wanted)
            ++second;
        play_for((second - seconds_now()) * 1000);
        ASSERT_EQ(seconds_now(), second);
        session().key_with(VK_CONTROL, 'P');
        session().run_until_idle();
        EXPECT_EQ(dll()->seqTracks[0].eventCount, DWORD(CarolEventCounts[wanted]))
            << "carol " << wanted << " at second " << second;
        EXPECT_GT(play_for(5000), 0) << "carol " << wanted;
    }
}

TEST_F(Calendar, ChristmasColoursHoldWhileTheCalendarIsActive) {
    start();
    choose(VK_RETURN);
    auto face = [&] {
        COLORREF c = 0;
        session().call_in(other, [&] { c = GetSysColor(COLOR_BTNFACE); });
        return c;
    };
    const COLORREF own = face();
    ASSERT_NE(own, 0x008000u);
    session().key_with(VK_CONTROL, 'C');
    session().run_until_idle();
    EXPECT_EQ(face(), 0x008000u);
    // Another program becomes active: the desktop's own colours; back to
    // the calendar: the Christmas colours again.
    HWND elsewhere{};
    session().call_in(other, [&] {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "Elsewhere";
        RegisterClass(&wc);
        elsewhere = CreateWindow("Elsewhere", "elsewhere", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100,
                                 HWND(), HMENU(), HINSTANCE(), nullptr);
    });
    session().click(50, 50);
    session().run_until_idle();
    EXPECT_EQ(face(), own);
    session().click(400, 400);
    session().run_until_idle();
    EXPECT_EQ(face(), 0x008000u);
    // Closed verse box, then Ctrl+C again: off, the saved colours back.
    session().key(VK_RETURN);
    session().run_until_idle();
    session().key_with(VK_CONTROL, 'C');
    session().run_until_idle();
    EXPECT_EQ(face(), own);
    // On again, and the calendar closes: the desktop gets its own back.
    session().key_with(VK_CONTROL, 'C');
    session().run_until_idle();
    exit_calendar();
    EXPECT_EQ(face(), own);
}

TEST_F(Calendar, TheStartUpCarolLeadsIntoAlbumPlay) {
    start();
    choose(VK_RETURN);
    EXPECT_EQ(dll()->seqTracks[0].eventCount, DWORD(STARTUP_CAROL_EVENTS));
    // When the start-up carol ends, a carol of the album takes its place
    // and sounds.
    int waited = 0;
    while (dll()->seqTracks[0].eventCount == DWORD(STARTUP_CAROL_EVENTS) && waited < 300000) {
        play_for(1000);
        waited += 1000;
    }
    EXPECT_NE(dll()->seqTracks[0].eventCount, DWORD(STARTUP_CAROL_EVENTS));
    EXPECT_GT(play_for(5000), 0);
}

// The sing-along band over day 3's carol, on the virtual clock: the line
// being sung and the next as the band's window text, the lit syllable as
// the band reports it.
class CalendarSingAlong : public CalendarMenu {
protected:
    struct Band {
        bool shown = false;
        std::string text;
        std::string lit;
    };
    Band band() {
        const std::vector<WindowInfo> tree = session().window_tree();
        const WindowInfo* w = find_window(tree, SINGALONG_CLASS);
        Band b;
        if (!w)
            return b;
        b.shown = w->visible;
        b.text = w->text;
        WORD offset = 0, length = 0;
        session().call_in(other, [&] {
            offset = GetWindowWord(w->hwnd, SINGALONG_LIT_OFFSET);
            length = GetWindowWord(w->hwnd, SINGALONG_LIT_LENGTH);
        });
        if (length)
            b.lit = b.text.substr(offset, length);
        return b;
    }
    DWORD position() { return dll()->hSync->position.load(); }
    // Plays on until the clock reaches tick, then for one look of the band.
    void play_to(DWORD tick) {
        for (int i = 0; i < 200000 && position() < tick; ++i)
            session().advance(10);
        session().advance(SINGALONG_TIMER_MS + 10);
    }
    // The transport commands, as a program with transport controls gives them.
    void transport(void (*operation)(AppBlock*)) {
        DllBlock* block = dll();
        session().call_in(other, [&] {
            AppBlock app{};
            app.dllBlock = block;
            operation(&app);
        });
        session().run_until_idle();
    }
};

constexpr const char* kDashing = "Dashing through the snow In a one horse open sleigh,";
constexpr const char* kOer = "O'er the fields we go, Laughing all the way;";
constexpr const char* kBells = "Bells on bobtail ring, Making spirits bright What";

TEST_F(CalendarSingAlong, FollowsDay3sCarolSyllableBySyllable) {
    start();
    choose(VK_RETURN);
    EXPECT_FALSE(band().shown); // off until chosen
    command(CMD_SING_ALONG);
    EXPECT_NE(ini_text().find("SingAlong=1"), std::string::npos) << ini_text();
    const VerseBox box = open_day(kScreenWidth * 2 / 5 + 10, 10);
    ASSERT_EQ(box.caption, "December 3, 1995");
    // Before the first verse its first line waits, nothing lit.
    play_to(600);
    Band b = band();
    EXPECT_TRUE(b.shown);
    EXPECT_EQ(b.text, kDashing);
    EXPECT_EQ(b.lit, "");
    const struct {
        DWORD tick;
        std::string first, second, lit;
    } cases[] = {
        {1925, kDashing, kOer, "Dash"},
        {2405, kDashing, kOer, "snow"},
        {3790, kDashing, kOer, "sleigh,"},
        {3841, kOer, kBells, "O'er"},
    };
    for (const auto& c : cases) {
        play_to(c.tick);
        b = band();
        SCOPED_TRACE("at tick " + std::to_string(position()));
        EXPECT_TRUE(b.shown);
        EXPECT_EQ(b.text, c.first + "\n" + c.second);
        EXPECT_EQ(b.lit, c.lit);
    }
    // The verse box stays as it opened, over the band.
    EXPECT_TRUE(find_window(session().window_tree(), "#32770", box.caption));

    // Paused, the band holds where the song stopped; rewound, it goes; played
    // again, the first line waits for the verse once more.
    transport(PROCESSTOGGLEPLAY);
    ASSERT_EQ(dll()->playing, 0);
    const Band paused = band();
    session().advance(2000);
    EXPECT_TRUE(band().shown);
    EXPECT_EQ(band().text, paused.text);
    EXPECT_EQ(band().lit, "O'er");
    transport(PROCESSREWIND);
    session().advance(200);
    EXPECT_FALSE(band().shown);
    transport(PROCESSTOGGLEPLAY);
    play_to(100);
    EXPECT_TRUE(band().shown);
    EXPECT_EQ(band().text, kDashing);

    // Off, nothing shows while the carol plays on.
    command(CMD_SING_ALONG);
    session().advance(1000);
    EXPECT_FALSE(band().shown);
    EXPECT_NE(ini_text().find("SingAlong=0"), std::string::npos) << ini_text();
    command(CMD_SING_ALONG);
    play_to(2000);
    EXPECT_TRUE(band().shown);
    // When the carol ends the band goes with it.
    play_for(180000);
    EXPECT_EQ(dll()->playing, 0);
    EXPECT_FALSE(band().shown);
    close_box();
}

TEST_F(CalendarSingAlong, TheStoredChoiceShowsTheBandAndPanicClearsIt) {
    start({}, "[Yuledays]\nSingAlong=1\n");
    choose(VK_RETURN);
    open_day(kScreenWidth * 2 / 5 + 10, 10);
    close_box();
    play_to(1925);
    EXPECT_TRUE(band().shown);
    EXPECT_EQ(band().lit, "Dash");
    EXPECT_TRUE(session().screenshot(screenshot_dir() + "/yulecal-singalong-96.png"));
    // The days under the band still open with a click.
    EXPECT_EQ(open_day(kScreenWidth / 2, kScreenHeight - 10).caption, "December 23, 1995");
    close_box();
    // Its own carol's first line waits there until the verse begins.
    EXPECT_TRUE(band().shown);
    EXPECT_EQ(band().text, "O holy night the stars are brightly shining,");
    EXPECT_EQ(band().lit, "");
    open_day(kScreenWidth * 2 / 5 + 10, 10);
    close_box();
    play_to(1925);
    EXPECT_TRUE(band().shown);
    command(CMD_PANIC);
    session().advance(2000);
    EXPECT_EQ(dll()->playing, 0);
    EXPECT_FALSE(band().shown);
}

// At 120 dots per inch the band's font is larger still and its lines fit
// the screen; the day's verse box stands over it.
TEST_F(CalendarSingAlong, LargeFontsAt120DotsPerInch) {
    std::ofstream(windir() + "/WIN.INI") << "[Desktop]\nLogPixels=120\n";
    start({}, "[Yuledays]\nSingAlong=1\n");
    choose(VK_RETURN);
    open_day(kScreenWidth * 2 / 5 + 10, 10);
    play_to(2405);
    EXPECT_EQ(band().lit, "snow");
    EXPECT_TRUE(session().screenshot(screenshot_dir() + "/yulecal-singalong-verse-120.png"));
    close_box();
    play_to(5800);
    EXPECT_EQ(band().lit, "Bells");
    EXPECT_TRUE(session().screenshot(screenshot_dir() + "/yulecal-singalong-120.png"));
}

} // namespace
