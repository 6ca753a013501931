// The help viewer window on a fixture help file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "testing/harness.h"
#include "testing/temp_dir.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace {

using win16::testing::Session;
using win16::testing::WindowInfo;

// The text of the visible topic pane of the viewer with that caption.
std::string pane_text(const Session& s, const std::string& caption) {
    const auto tree = s.window_tree();
    for (const WindowInfo& w : tree) {
        if (w.class_name == "HelpViewer" && w.text == caption) {
            for (const WindowInfo& c : w.children) {
                if (c.class_name == "HelpTopicPane" && c.visible) {
                    return c.text;
                }
            }
            return "(no pane)";
        }
    }
    return "(no viewer)";
}

class HelpViewer : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests run side by side: each has a folder of its own.
        path = (scratch / "YULECAL.Hlp").string();
        std::ofstream(path) << "HELPFILE 1\n"
                               "title: Yuledays Help\n"
                               "\n"
                               "@topic calendar\n"
                               "title: The Calendar\n"
                               "context: 1\n"
                               "keywords: calendar; day\n"
                               "\n"
                               "Click a day to hear its carol.\n"
                               "\n"
                               "@topic ports\n"
                               "title: Output Ports\n"
                               "context: 2\n"
                               "keywords: port; sequence; synthesizer\n"
                               "see: calendar\n"
                               "\n"
                               "Choose the ports in sequence.\n";
        client = s.start_client("program");
        s.call_in(client, [&] {
            WNDCLASS wc{};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "Program";
            RegisterClass(&wc);
            main = CreateWindow("Program", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, HWND(),
                                HMENU(), HINSTANCE(), nullptr);
        });
    }
    BOOL help(UINT command, uintptr_t data, const std::string& file) {
        BOOL ok = FALSE;
        s.call_in(client, [&] { ok = WinHelp(main, file.c_str(), command, data); });
        return ok;
    }
    int list_count(const char* caption, int nth_listbox) {
        int count = -1;
        const auto tree = s.window_tree();
        for (const WindowInfo& w : tree) {
            if (w.class_name != "HelpViewer" || w.text != caption) {
                continue;
            }
            int seen = 0;
            for (const WindowInfo& c : w.children) {
                if (c.class_name == "LISTBOX" && seen++ == nth_listbox) {
                    s.call_in(client, [&] {
                        count = static_cast<int>(SendMessage(c.hwnd, LB_GETCOUNT, 0, 0));
                    });
                }
            }
        }
        return count;
    }
    Session s;
    HTASK client;
    HWND main;
    win16::testing::TempDir scratch{"help-"};
    std::string path;
};

TEST_F(HelpViewer, ContextNumbersOpenTheirTopic) {
    EXPECT_TRUE(help(HELP_CONTEXT, 2, path));
    EXPECT_EQ(pane_text(s, "Yuledays Help"), "Output Ports\n\nChoose the ports in sequence.");
    EXPECT_EQ(list_count("Yuledays Help", 0), 1); // its related topic
    EXPECT_TRUE(help(HELP_CONTEXT, 99, path));
    EXPECT_EQ(pane_text(s, "Yuledays Help"),
              "Help\n\nThis help file has no topic for context number 99.");
}

TEST_F(HelpViewer, ContentsListsEveryTopicWithoutAContentsTopic) {
    EXPECT_TRUE(help(HELP_INDEX, 0, path));
    EXPECT_EQ(list_count("Yuledays Help", 0), 2);
}

TEST_F(HelpViewer, AnEmptyPartialKeyListsEveryKeyword) {
    EXPECT_TRUE(help(HELP_PARTIALKEY, reinterpret_cast<uintptr_t>(""), path));
    EXPECT_EQ(list_count("Yuledays Help", 1), 5); // the keyword list
    EXPECT_EQ(list_count("Yuledays Help", 2), 1); // topics of the first keyword, "calendar"
    EXPECT_TRUE(help(HELP_PARTIALKEY, reinterpret_cast<uintptr_t>("s"), path));
    EXPECT_EQ(list_count("Yuledays Help", 1), 2); // sequence, synthesizer
}

TEST_F(HelpViewer, EnterOpensTheSelectedTopicOfTheContentsAndTheSearch) {
    // The n-th list box of the viewer.
    auto list = [&](int nth) {
        HWND found{};
        for (const WindowInfo& w : s.window_tree()) {
            int seen = 0;
            for (const WindowInfo& c : w.children) {
                if (w.class_name == "HelpViewer" && c.class_name == "LISTBOX" && seen++ == nth) {
                    found = c.hwnd;
                }
            }
        }
        return found;
    };
    struct Case {
        const char* name;
        UINT command;
        const char* key;
        int listbox;
        std::vector<int> keys;
        const char* opened;
    };
    const Case cases[] = {
        {"contents, the second topic",
         HELP_INDEX,
         nullptr,
         0,
         {VK_DOWN, VK_DOWN, VK_RETURN},
         "Output Ports"},
        {"search, the keyword's topic", HELP_PARTIALKEY, "se", 2, {VK_RETURN}, "Output Ports"},
        {"search, from the keyword list", HELP_PARTIALKEY, "day", 1, {VK_RETURN}, "The Calendar"},
        {"search, from the word typed", HELP_PARTIALKEY, "cal", -1, {VK_RETURN}, "The Calendar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(help(c.command, reinterpret_cast<uintptr_t>(c.key), path));
        ASSERT_EQ(pane_text(s, "Yuledays Help"), "(no pane)");
        s.call_in(client, [&] {
            if (c.listbox >= 0) {
                SetFocus(list(c.listbox));
            }
        });
        for (int k : c.keys) {
            s.key(k);
        }
        EXPECT_EQ(pane_text(s, "Yuledays Help").rfind(c.opened, 0), 0u)
            << pane_text(s, "Yuledays Help");
    }
}

TEST_F(HelpViewer, HelpOnHelpAndQuit) {
    EXPECT_TRUE(help(HELP_CONTEXT, 1, path));
    EXPECT_TRUE(help(HELP_HELPONHELP, 0, ""));
    EXPECT_EQ(pane_text(s, "How to Use Help").rfind("How to Use Help\n\nThe help window", 0), 0u);
    // HELP_QUIT closes the window of that file only.
    EXPECT_TRUE(help(HELP_QUIT, 0, path));
    EXPECT_EQ(pane_text(s, "Yuledays Help"), "(no viewer)");
    EXPECT_NE(pane_text(s, "How to Use Help"), "(no viewer)");
}

TEST_F(HelpViewer, TheScrollBarShowsOnlyWhenTheTopicDoesNotFit) {
    {
        std::ofstream out(path, std::ios::app);
        out << "\n@topic long\ntitle: A Long Topic\ncontext: 3\n\n";
        for (int i = 0; i < 60; ++i) {
            out << "Line " << i << " of a topic far taller than the window.\n\n";
        }
    }
    auto bar_visible = [&] {
        for (const WindowInfo& w : s.window_tree()) {
            for (const WindowInfo& c : w.children) {
                if (c.class_name == "HelpTopicPane" && c.visible) {
                    for (const WindowInfo& b : c.children) {
                        if (b.class_name == "SCROLLBAR") {
                            return b.visible;
                        }
                    }
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(help(HELP_CONTEXT, 1, path));
    EXPECT_FALSE(bar_visible());
    EXPECT_TRUE(help(HELP_CONTEXT, 3, path));
    EXPECT_TRUE(bar_visible());
    EXPECT_TRUE(help(HELP_CONTEXT, 2, path));
    EXPECT_FALSE(bar_visible());
}

TEST_F(HelpViewer, ItsControlsUseTheDialogFont) {
    EXPECT_TRUE(help(HELP_CONTEXT, 1, path));
    HWND contents{};
    for (const WindowInfo& w : s.window_tree()) {
        for (const WindowInfo& c : w.children) {
            if (w.class_name == "HelpViewer" && c.text == "&Contents") {
                contents = c.hwnd;
            }
        }
    }
    ASSERT_TRUE(contents);
    LOGFONT lf{};
    s.call_in(client, [&] {
        const HFONT font(static_cast<uint16_t>(SendMessage(contents, WM_GETFONT, 0, 0)));
        GetObject(font, sizeof lf, &lf);
    });
    EXPECT_EQ(lf.lfWeight, FW_BOLD); // dialog text of this era is bold
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(lf.lfHeight, -11); // 8 points at 96 dpi
}

TEST_F(HelpViewer, AMissingFileSaysSoInTheWindow) {
    const std::string missing = (scratch / "nowhere/YULECAL.Hlp").string();
    EXPECT_TRUE(help(HELP_INDEX, 0, missing));
    const std::string text = pane_text(s, "Help - YULECAL.Hlp");
    EXPECT_NE(text.find("cannot open \"" + missing + "\""), std::string::npos) << text;
}

} // namespace
