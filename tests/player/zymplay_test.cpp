// The MIDI player as a user runs it: a file named on its command line plays
// on the built-in port, its keys and toolbar pause and rewind, a file dropped
// on it replaces the song.
#include "core_session.h"
#include "songs.h"
#include "tests/support/screenshots.h"

#include "calendar/singalong.h"
#include "framework/ui/setup_dialogs.h"
#include "framework/ui/standard_menu.h"
#include "framework/ui/toolbar.h"
#include "help/help_file.h"
#include "player/zymplay.h"
#include "ports/zymport.h"

#include <win16/user.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace core_test {
namespace {

using win16::testing::WindowInfo;

class Zymplay : public CoreSession {
protected:
    void SetUp() override {
        CoreSession::SetUp();
        char tmpl[] = "/tmp/zymplay-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        boot();
        start_client("watcher"); // reaches the shared block as a second program would
    }
    void TearDown() override {
        CoreSession::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::string write_song(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The player started with the command line given; its window, null
    // when it has none.
    HWND start_player(const std::string& arguments = {}) {
        const std::string line =
            arguments.empty() ? std::string(ZYMPLAY_IMAGE) : ZYMPLAY_IMAGE + (" " + arguments);
        EXPECT_GT(session().start_program(line), 31u);
        return session().find("ZymPlayer", "MIDI Player");
    }
    // Posts the message as another program would and waits for its effects.
    void post(HWND window, UINT message, WPARAM wParam = 0) {
        session().run_task([&] {
            PostMessage(window, message, wParam, 0);
            return 0;
        });
        session().run_until_idle();
    }
    // The window's rectangle as get gives it (GetWindowRect, GetClientRect).
    template <typename Get> RECT rect_of(HWND window, Get get) {
        RECT r{};
        session().run_task([&] {
            get(window, &r);
            return 0;
        });
        return r;
    }
    RECT window_rect(HWND window) { return rect_of(window, GetWindowRect); }
    RECT client_rect(HWND window) { return rect_of(window, GetClientRect); }
    // The words band's window, null when there is none.
    const WindowInfo* find_band(const std::vector<WindowInfo>& tree) {
        for (const WindowInfo& w : tree) {
            if (w.class_name == SINGALONG_CLASS) {
                return &w;
            }
            if (const WindowInfo* c = find_band(w.children)) {
                return c;
            }
        }
        return nullptr;
    }
    // The lines the words band shows and, in lit, its lit syllable;
    // "(hidden)" while it is not shown.
    std::string words_band(std::string* lit) {
        const std::vector<WindowInfo> tree = session().window_tree();
        const WindowInfo* w = find_band(tree);
        if (!w || !w->visible) {
            return "(hidden)";
        }
        WORD offset = 0, length = 0;
        session().run_task([&] {
            offset = GetWindowWord(w->hwnd, SINGALONG_LIT_OFFSET);
            length = GetWindowWord(w->hwnd, SINGALONG_LIT_LENGTH);
            return 0;
        });
        *lit = w->text.substr(offset, length);
        return w->text;
    }
    // Where the window's client area begins on the screen.
    POINT client_origin(HWND window) {
        POINT p{0, 0};
        session().run_task([&] {
            ClientToScreen(window, &p);
            return 0;
        });
        return p;
    }
    int notes_on(size_t device, uint8_t channel) {
        int n = 0;
        for (const Bytes& m : shorts(*outputs[device])) {
            n += m.size() == 3 && m[0] == (0x90 | channel) && m[2] > 0;
        }
        return n;
    }
    std::string dir;
};

TEST_F(Zymplay, PlaysPausesRewindsAndTakesADroppedFile) {
    const std::string first = write_song("first.mid", song(8, 3, 60));
    const std::string second = write_song("second.mid", song(4, 5, 70));
    const HWND player = start_player(first);
    ASSERT_TRUE(player);
    EXPECT_TRUE(session().find(ZYM_TOOLBAR_CLASS));
    EXPECT_EQ(std::string(block()->currentFile), first);
    EXPECT_EQ(block()->playing, 1);
    advance_ms(1200);
    EXPECT_GE(notes_on(0, 3), 2);

    // Ctrl+P pauses; nothing more is played while paused.
    session().key_with(VK_CONTROL, 'P');
    EXPECT_EQ(block()->playing, 0);
    const int heard = notes_on(0, 3);
    advance_ms(2000);
    EXPECT_EQ(notes_on(0, 3), heard);
    // Play again from the toolbar's play button, then rewind and play: the
    // song starts over.
    session().key_with(VK_CONTROL, 'P');
    EXPECT_EQ(block()->playing, 1);
    session().key_with(VK_CONTROL, 'R');
    EXPECT_EQ(block()->playing, 0);
    outputs[0]->clear_records();
    session().key_with(VK_CONTROL, 'P');
    advance_ms(100);
    const auto played = shorts(*outputs[0]);
    bool first_note = false;
    for (const Bytes& m : played) {
        if (m.size() == 3 && m[0] == 0x93 && m[2] > 0) {
            first_note = m[1] == 60;
            break;
        }
    }
    EXPECT_TRUE(first_note);

    // A file dropped on the window replaces the song and plays.
    const RECT r = window_rect(player);
    session().drop(r.left + 60, r.top + 80, {second});
    session().run_until_idle();
    EXPECT_EQ(std::string(block()->currentFile), second);
    EXPECT_EQ(block()->playing, 1);
    advance_ms(1200);
    EXPECT_GE(notes_on(0, 5), 2);

    // Closing the player leaves nothing sounding.
    post(player, WM_CLOSE);
    EXPECT_FALSE(session().find("", "MIDI Player"));
    EXPECT_EQ(block()->playing, 0);
}

const WindowInfo* find_in(const std::vector<WindowInfo>& tree, const std::string& cls,
                          const std::string& text = {}) {
    for (const WindowInfo& w : tree) {
        if (w.class_name == cls && (text.empty() || w.text == text)) {
            return &w;
        }
        if (const WindowInfo* c = find_in(w.children, cls, text)) {
            return c;
        }
    }
    return nullptr;
}

// The About box plays its fanfare with the framework locked; after OK the
// player takes its keys and its menu again and plays.
TEST_F(Zymplay, AfterTheAboutBoxThePlayerAnswersAgain) {
    const std::string first = write_song("first.mid", song(8, 3, 60));
    const HWND player = start_player(first);
    ASSERT_TRUE(player);
    session().key_with(VK_CONTROL, 'P'); // pause
    ASSERT_EQ(block()->playing, 0);
    post(player, WM_COMMAND, IDM_PLAYER_ABOUT);
    ASSERT_TRUE(find_in(session().window_tree(), "#32770", "About"));
    EXPECT_EQ(block()->locked, 1);
    advance_ms(6000);
    EXPECT_EQ(block()->locked, 0);
    session().key(VK_RETURN);
    session().run_until_idle();
    std::vector<WindowInfo> tree = session().window_tree();
    ASSERT_FALSE(find_in(tree, "#32770", "About"));
    const WindowInfo* main = find_in(tree, "ZymPlayer", "MIDI Player");
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->enabled);
    outputs[0]->clear_records();
    session().key_with(VK_CONTROL, 'P');
    EXPECT_EQ(block()->playing, 1);
    advance_ms(1200);
    EXPECT_GE(notes_on(0, 3), 2);
    const RECT r = window_rect(player);
    session().click(r.left + 100, r.top + 100, win16::testing::Button::Right);
    session().run_until_idle();
    EXPECT_TRUE(find_in(session().window_tree(), "#32768"));
    session().key(VK_ESCAPE);
    post(player, WM_CLOSE);
}

// A file that cannot be loaded is named in the box with what went wrong;
// after the box the player has its keys again.
TEST_F(Zymplay, AFailedLoadNamesTheFileAndGivesTheKeysBack) {
    const std::string first = write_song("first.mid", song(8, 3, 60));
    const std::string missing = dir + "/missing.mid";
    const HWND player = start_player(first);
    ASSERT_TRUE(player);
    ASSERT_EQ(block()->playing, 1);
    const RECT r = window_rect(player);
    session().drop(r.left + 60, r.top + 80, {missing});
    session().run_until_idle();
    const std::vector<WindowInfo> tree = session().window_tree();
    const WindowInfo* box = find_in(tree, "#32770", "MIDI Player");
    ASSERT_TRUE(box);
    std::string text;
    for (const WindowInfo& c : box->children) {
        if (c.class_name == "STATIC" && c.text.size() > text.size()) {
            text = c.text;
        }
    }
    EXPECT_NE(text.find(missing), std::string::npos) << text;
    EXPECT_NE(text.find("cannot be opened"), std::string::npos) << text;
    session().key(VK_RETURN);
    session().run_until_idle();
    ASSERT_FALSE(find_in(session().window_tree(), "#32770", "MIDI Player"));
    session().key_with(VK_CONTROL, 'P');
    session().run_until_idle();
    EXPECT_EQ(block()->playing, 0) << "Ctrl+P reaches the player after the box";
    post(player, WM_CLOSE);
}

// The help viewer's window for the player's help file and the title of the
// topic it shows; empty when there is none.
std::string help_shown(const std::vector<WindowInfo>& tree) {
    for (const WindowInfo& w : tree) {
        if (w.class_name == "HelpViewer" && w.text == "MIDI Player Help") {
            for (const WindowInfo& c : w.children) {
                if (c.class_name == "HelpTopicPane" && c.visible) {
                    return c.text.substr(0, c.text.find('\n'));
                }
            }
            return "(no topic)";
        }
    }
    return {};
}

// The toolbar's question mark and F1 open the player's help at its
// contents; the Help menu has the search, how to use help and About.
TEST_F(Zymplay, TheQuestionMarkAndF1OpenTheHelpAndAboutHasItsOwnItem) {
    const HWND player = start_player();
    ASSERT_TRUE(player);
    // The question mark sends the command of the program's About anchor.
    post(player, WM_COMMAND, IDM_PROGRAM_ABOUT);
    std::vector<WindowInfo> tree = session().window_tree();
    EXPECT_EQ(help_shown(tree), "MIDI Player Help Contents");
    EXPECT_FALSE(find_in(tree, "#32770", "About"));
    post(player, WM_CLOSE);
    EXPECT_TRUE(help_shown(session().window_tree()).empty()) << "the help closes with the player";
    // F1 in the player.
    const HWND again = start_player();
    ASSERT_TRUE(again);
    session().key(VK_F1);
    session().run_until_idle();
    EXPECT_EQ(help_shown(session().window_tree()), "MIDI Player Help Contents");
    for (const auto& [item, shows] : std::vector<std::pair<UINT, std::string>>{
             {IDM_PLAYER_HELP_SEARCH, "(search)"}, {IDM_PLAYER_ABOUT, "About"}}) {
        const UINT command = item;
        post(again, WM_COMMAND, command);
        tree = session().window_tree();
        if (shows == "About") {
            EXPECT_TRUE(find_in(tree, "#32770", "About"));
            advance_ms(6000);
            session().key(VK_RETURN);
            session().run_until_idle();
        } else {
            EXPECT_FALSE(help_shown(tree).empty());
        }
    }
    post(again, WM_CLOSE);
}

// With no song the hint stays inside the window, and Setup Directories shows
// only the two kinds of directory the player keeps, each with its label, as
// typed.
TEST_F(Zymplay, TheIdleHintFitsAndEveryDirectoryFieldHasItsLabel) {
    for (const char* dpi : {"96", "120"}) {
        SCOPED_TRACE(dpi);
        session().run_task([&] { return WriteProfileString("Desktop", "LogPixels", dpi); });
        const HWND player = start_player();
        ASSERT_TRUE(player);
        const RECT client = client_rect(player);
        const POINT origin = client_origin(player);
        // Nothing of the text in the last 8 pixels of the window's width.
        const uint32_t paper = session().pixel(origin.x + client.right - 4, origin.y + 36);
        for (int y = 36; y < 120 && y < client.bottom; ++y) {
            for (int x = client.right - 8; x < client.right; ++x) {
                ASSERT_EQ(session().pixel(origin.x + x, origin.y + y), paper)
                    << "text at " << x << "," << y << " of " << client.right;
            }
        }
        post(player, WM_COMMAND, IDM_PLAYER_DIRECTORIES);
        std::vector<WindowInfo> tree = session().window_tree();
        const WindowInfo* dialog = find_in(tree, "#32770", "Setup Directories");
        ASSERT_TRUE(dialog);
        int edits = 0;
        for (const WindowInfo& c : dialog->children) {
            if (c.class_name != "EDIT" || !c.visible) {
                continue;
            }
            ++edits;
            bool labelled = false;
            for (const WindowInfo& l : dialog->children) {
                labelled |= l.class_name == "STATIC" && l.visible && !l.text.empty() &&
                            l.rect.right <= c.rect.left && l.rect.bottom > c.rect.top &&
                            l.rect.top < c.rect.bottom;
            }
            EXPECT_TRUE(labelled) << "an edit field at y " << c.rect.top << " has no label";
        }
        EXPECT_EQ(edits, 2);
        session().key('A');
        session().run_until_idle();
        tree = session().window_tree();
        dialog = find_in(tree, "#32770", "Setup Directories");
        ASSERT_TRUE(dialog);
        std::string typed;
        for (const WindowInfo& c : dialog->children) {
            if (c.class_name == "EDIT" && !c.text.empty()) {
                typed = c.text;
            }
        }
        EXPECT_EQ(typed, "a") << "directory names keep their case";
        session().key(VK_ESCAPE);
        session().run_until_idle();
        post(player, WM_CLOSE);
    }
}

// Setup Directories keeps a folder that exists, in ZYMMIDI.INI and for the
// Open dialog, and refuses one that does not with its message, the dialog
// staying open for another try.
TEST_F(Zymplay, SetupDirectoriesKeepsAFolderThatExistsAndRefusesOneThatDoesNot) {
    const HWND player = start_player();
    ASSERT_TRUE(player);
    post(player, WM_COMMAND, IDM_PLAYER_DIRECTORIES);
    const HWND dialog = session().find("#32770", "Setup Directories");
    ASSERT_TRUE(dialog);
    auto ok_with = [&](HWND shown, const std::string& folder) {
        session().run_task([&] {
            SetDlgItemText(shown, 106, folder.c_str());
            return 0;
        });
        session().key(VK_RETURN);
        session().run_until_idle();
    };
    auto midi_folder = [&] {
        char kept[260] = "";
        session().run_task([&] {
            return GetPrivateProfileString("MIDI Player", "DirMIDI", "", kept, sizeof kept,
                                           ZYM_INI_FILE);
        });
        return std::string(kept);
    };

    ok_with(dialog, dir + "/missing");
    std::vector<WindowInfo> tree = session().window_tree();
    const WindowInfo* box = find_in(tree, "#32770", "MIDI Player");
    ASSERT_TRUE(box) << "no message for a folder that does not exist";
    bool said = false;
    for (const WindowInfo& c : box->children) {
        said |= c.text == "One or more invalid directories--try again";
    }
    EXPECT_TRUE(said);
    session().key(VK_RETURN);
    session().run_until_idle();
    EXPECT_TRUE(find_in(session().window_tree(), "#32770", "Setup Directories"));
    EXPECT_EQ(midi_folder(), "");

    ok_with(dialog, dir);
    tree = session().window_tree();
    EXPECT_FALSE(find_in(tree, "#32770", "MIDI Player")) << "an existing folder was refused";
    EXPECT_FALSE(find_in(tree, "#32770", "Setup Directories"));
    EXPECT_EQ(midi_folder(), dir);
    // A file is no folder.
    const std::string song_file = write_song("song.mid", song(2, 0, 60));
    post(player, WM_COMMAND, IDM_PLAYER_DIRECTORIES);
    const HWND again = session().find("#32770", "Setup Directories");
    ASSERT_TRUE(again);
    ok_with(again, song_file);
    EXPECT_TRUE(find_in(session().window_tree(), "#32770", "MIDI Player"));
    session().key(VK_RETURN);
    session().key(VK_ESCAPE);
    session().run_until_idle();
    EXPECT_EQ(midi_folder(), dir);
    post(player, WM_CLOSE);
}

// The player's help file parses; its contents lead to every topic; the
// framework's set-up dialogs find their topics by context number; it tells
// of every menu item and key.
TEST(ZymplayHelp, ReachesEveryTopicAndNamesEveryItemAndKey) {
    const win16::help::HelpParse parse = win16::help::load_help_file(ZYMPLAY_HELP_SOURCE);
    ASSERT_TRUE(parse.file) << parse.error;
    const win16::help::HelpFile& f = *parse.file;
    EXPECT_EQ(f.title, "MIDI Player Help");
    const auto* contents = f.find(f.contents);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->context, 1u);
    std::set<std::string> reached{contents->id};
    std::vector<const win16::help::HelpTopic*> todo{contents};
    while (!todo.empty()) {
        const auto* t = todo.back();
        todo.pop_back();
        for (const std::string& id : t->see) {
            if (reached.insert(id).second) {
                todo.push_back(f.find(id));
            }
        }
    }
    std::string text;
    std::map<uint32_t, std::string> contexts;
    for (const auto& t : f.topics) {
        EXPECT_TRUE(reached.count(t.id)) << t.id << " cannot be reached from the contents";
        ASSERT_TRUE(t.context.has_value()) << t.id;
        contexts[*t.context] = t.id;
        text += t.title + "\n" + t.body + "\n";
    }
    EXPECT_EQ(contexts[HELP_SEQUENCE], "sequence");
    EXPECT_EQ(contexts[HELP_THRU], "thru");
    EXPECT_EQ(contexts[HELP_SLOTS], "slots");
    for (const char* named : {"Load MIDI File...",
                              "Song Information...",
                              "Repeat Song",
                              "\"Stop\"",
                              "\"Play\"",
                              "\"Pause\"",
                              "\"Rewind\"",
                              "\"Thru\"",
                              "\"Local\"",
                              "Refresh Synth",
                              "Panic Button",
                              "Directories...",
                              "Port Slots...",
                              "MIDI Thru...",
                              "Sequence MIDI Output Ports...",
                              "About MIDI Player...",
                              "Ctrl+M",
                              "Ctrl+P",
                              "Ctrl+R",
                              "Ctrl+T",
                              "Ctrl+L",
                              "Ctrl+F1",
                              "F1"}) {
        EXPECT_NE(text.find(named), std::string::npos) << named;
    }
}

TEST_F(Zymplay, HasAMenuBarWithTheMidiMenuAndTheToolbarUnderIt) {
    const std::string first = write_song("first.mid", song(8, 3, 60));
    const HWND player = start_player(first);
    ASSERT_TRUE(player);
    EXPECT_EQ(block()->playing, 1);
    std::vector<std::string> titles;
    std::vector<std::string> midi;
    RECT window{}, toolbar{};
    POINT client{0, 0};
    const HWND toolbar_window = session().find(ZYM_TOOLBAR_CLASS);
    session().run_task([&] {
        const HMENU bar = GetMenu(player);
        char text[64];
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            GetMenuString(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            titles.emplace_back(text);
        }
        const HMENU popup = GetSubMenu(bar, 1);
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            GetMenuString(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            midi.emplace_back(text);
        }
        GetWindowRect(player, &window);
        GetWindowRect(toolbar_window, &toolbar);
        ClientToScreen(player, &client);
        return 0;
    });
    const std::vector<std::string> expected_titles = {"&File", "&MIDI", "&Play", "&Setup", "&Help"};
    EXPECT_EQ(titles, expected_titles);
    const std::vector<std::string> expected_midi = {"&Play\tCtrl+P",
                                                    "&Pause\tCtrl+P",
                                                    "&Rewind\tCtrl+R",
                                                    "",
                                                    "&Thru\tCtrl+T",
                                                    "&Local\tCtrl+L",
                                                    "",
                                                    "Refresh &Synth",
                                                    "",
                                                    "Panic &Button\tCtrl+F1"};
    EXPECT_EQ(midi, expected_midi);
    // The bar between the caption and the client area, the toolbar at the
    // client area's top.
    const int caption_bottom =
        window.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) - 1;
    EXPECT_EQ(client.y, caption_bottom + GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(toolbar.top, client.y);

    // Alt+M drops the MIDI menu with Play highlighted (greyed while
    // playing); Pause is next.
    session().key_with(VK_MENU, 'M');
    session().key(VK_DOWN);
    session().key(VK_RETURN);
    EXPECT_EQ(block()->playing, 0);
    EXPECT_NE(std::string(block()->currentFile), "");
    // By mouse: the MIDI title, then its Play item.
    const int menu_y = caption_bottom + GetSystemMetrics(SM_CYMENU) / 2;
    const int frame = GetSystemMetrics(SM_CXFRAME);
    int midi_x = -1;
    for (int x = window.left + frame + 2; x < window.left + 200 && midi_x < 0; x += 2) {
        LRESULT hit = 0;
        session().run_task([&] {
            hit = SendMessage(player, WM_NCHITTEST, 0, MAKELPARAM(x, menu_y));
            return 0;
        });
        ASSERT_EQ(hit, HTMENU);
        session().move(x, menu_y);
        session().click(x, menu_y);
        bool midi_open = false;
        for (const WindowInfo& w : session().window_tree()) {
            midi_open =
                midi_open || (w.class_name == "#32768" && w.visible && w.rect.left > x - 60 &&
                              w.rect.left > window.left + frame + 20);
        }
        if (midi_open) {
            midi_x = x;
        } else {
            session().key(VK_ESCAPE);
            session().key(VK_ESCAPE);
        }
    }
    ASSERT_GT(midi_x, 0);
    RECT popup{};
    for (const WindowInfo& w : session().window_tree()) {
        if (w.class_name == "#32768" && w.visible) {
            popup = w.rect;
        }
    }
    // Play is the first item.
    const int play_y = popup.top + 2 + GetSystemMetrics(SM_CYMENU) / 2;
    session().move(popup.left + 20, play_y);
    session().click(popup.left + 20, play_y);
    EXPECT_EQ(block()->playing, 1);

    post(player, WM_CLOSE);
}

TEST_F(Zymplay, ShowsAKaraokeFilesWordsAtTheirTicksAndListsItsTexts) {
    // Named .mid: the loader takes no other names of Standard MIDI Files.
    const std::string kar = write_song("deck.mid", karaoke());
    const HWND player = start_player(kar);
    ASSERT_TRUE(player);
    for (const Box& b : close_boxes())
        ADD_FAILURE() << b.caption << ": " << b.text;
    ASSERT_EQ(block()->playing, 1);
    const struct {
        DWORD tick;
        const char* text;
        const char* lit;
    } cases[] = {
        {10, "Deck the hall\nFa la", "Deck"}, {490, "Deck the hall\nFa la", "the"},
        {1450, "Fa la\nTis the sea", "Fa"},   {2400, "Tis the sea", "Tis"},
        {3400, "Tis the sea", "sea"},
    };
    for (const auto& c : cases) {
        while (block()->hSync->position.load() < c.tick)
            advance_ms(10);
        advance_ms(SINGALONG_TIMER_MS + 10);
        std::string lit;
        EXPECT_EQ(words_band(&lit), c.text) << c.tick;
        EXPECT_EQ(lit, c.lit) << c.tick;
        if (c.tick == 1450) {
            EXPECT_TRUE(session().screenshot(screenshot_dir() + "/zymplay-lyrics.png"));
        }
    }
    // Song Information names the file's text events.
    session().run_task([&] {
        PostMessage(player, WM_COMMAND, IDM_PLAYER_INFO, 0);
        return 0;
    });
    const std::vector<Box> info = close_boxes();
    ASSERT_EQ(info.size(), 1u);
    EXPECT_NE(info[0].text.find("8 syllables of words"), std::string::npos) << info[0].text;
    EXPECT_NE(info[0].text.find("@TDeck the Hall\n@IWords: traditional"), std::string::npos)
        << info[0].text;
    // When the song ends the words go.
    advance_ms(5000);
    EXPECT_EQ(block()->playing, 0);
    std::string lit;
    EXPECT_EQ(words_band(&lit), "(hidden)");
    post(player, WM_CLOSE);
}

// The words band lies under the player's lines: the song, its length, the
// state line and the note under it all stay in sight while words show, at
// either screen density.
TEST_F(Zymplay, TheWordsBandLeavesEveryLineOfThePlayerInSight) {
    const std::string kar = write_song("deck.mid", karaoke());
    for (const char* dpi : {"96", "120"}) {
        SCOPED_TRACE(dpi);
        session().run_task([&] { return WriteProfileString("Desktop", "LogPixels", dpi); });
        const HWND player = start_player(kar);
        ASSERT_TRUE(player);
        ASSERT_EQ(block()->playing, 1);
        advance_ms(SINGALONG_TIMER_MS + 10);
        std::string lit;
        ASSERT_EQ(words_band(&lit), "Deck the hall\nFa la");
        const std::vector<WindowInfo> tree = session().window_tree();
        const RECT band = find_band(tree)->rect;
        const RECT toolbar = find_in(tree, ZYM_TOOLBAR_CLASS)->rect;
        const RECT client = client_rect(player);
        const POINT origin = client_origin(player);
        EXPECT_EQ(band.bottom, origin.y + client.bottom) << "the band lies along the bottom";
        // The rows below the toolbar (down to `below`) with text in them.
        auto text_rows = [&](int below) {
            const uint32_t paper = session().pixel(origin.x + client.right - 2, toolbar.bottom + 2);
            std::vector<int> rows;
            for (int y = toolbar.bottom + 1; y < below; ++y) {
                for (int x = origin.x; x < origin.x + client.right; ++x) {
                    if (session().pixel(x, y) != paper) {
                        rows.push_back(y);
                        break;
                    }
                }
            }
            return rows;
        };
        EXPECT_FALSE(text_rows(band.top).empty());
        post(player, WM_COMMAND, IDM_PLAYER_STOP);
        advance_ms(SINGALONG_TIMER_MS + 10);
        ASSERT_EQ(words_band(&lit), "(hidden)");
        const std::vector<int> alone = text_rows(origin.y + client.bottom);
        ASSERT_GE(alone.size(), 3u * 8) << "three lines of text at least";
        EXPECT_LT(alone.back(), band.top) << "the band covered text down to " << alone.back();
        post(player, WM_CLOSE);
    }
}

} // namespace
} // namespace core_test
