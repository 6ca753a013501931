// The standard MIDI menu, the program's and a dialog's toolbars and the
// states they show, with the real framework library and its host task.
#include "../engine/core_session.h"
#include "command_recorder.h"

#include "framework/ui/menu_state.h"
#include "framework/ui/standard_menu.h"
#include "framework/ui/toolbar.h"

#include <win16/user.h>
#include <win16/user_dialogs.h>
#include <win16/user_menus.h>

#include <string>
#include <vector>

namespace core_test {
namespace {

using ui_test::commands;

class StandardMenu : public CoreSession {
protected:
    void start(WORD flags) {
        boot();
        client = start_client("program");
        run(client, [&] {
            WNDCLASS wc{};
            wc.lpfnWndProc = ui_test::command_recorder;
            wc.lpszClassName = "ProgramMain";
            RegisterClass(&wc);
            app.dllBlock = block();
            app.flags = flags;
            app.hwndMain = CreateWindow("ProgramMain", "Program", WS_POPUP | WS_VISIBLE, 0, 0, 500,
                                        300, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
            app.hwndActive = app.hwndMain;
            // A menu bar as a program's resources would give it: File with
            // its anchor, the MIDI placeholder, Setup with its anchor.
            app.hMenu = CreateMenu();
            HMENU file = CreatePopupMenu();
            AppendMenu(file, MF_STRING, IDM_FILE_ANCHOR, "&Open...");
            HMENU setup = CreatePopupMenu();
            AppendMenu(setup, MF_STRING, IDM_SETUP_ANCHOR, "&Options...");
            AppendMenu(app.hMenu, MF_POPUP, static_cast<UINT>(static_cast<WORD>(file)), "&File");
            AppendMenu(app.hMenu, MF_STRING, IDM_MIDI_PLACEHOLDER, "MIDI");
            AppendMenu(app.hMenu, MF_POPUP, static_cast<UINT>(static_cast<WORD>(setup)), "&Setup");
            result = INITEDITOR(&app, 1, "Program");
            toolbar_made = SETUPAPPTOOLBAR(library(client), &app);
        });
    }
    std::vector<std::string> items(int position) {
        std::vector<std::string> texts;
        run(client, [&] {
            HMENU sub = GetSubMenu(app.hMenu, position);
            for (int i = 0; i < GetMenuItemCount(sub); ++i) {
                char text[64] = "-";
                GetMenuString(sub, i, text, sizeof text, MF_BYPOSITION);
                const UINT state = GetMenuState(sub, i, MF_BYPOSITION);
                texts.push_back(std::string(text[0] ? text : "-") +
                                ((state & MF_GRAYED) ? " (grey)" : "") +
                                ((state & MF_CHECKED) ? " (check)" : ""));
            }
        });
        return texts;
    }
    LRESULT toolbar(UINT message, WPARAM command, HWND which = HWND{}) {
        LRESULT r = 0;
        run(client, [&] { r = SendMessage(which ? which : app.hwndToolbar, message, command, 0); });
        return r;
    }

    HTASK client{};
    AppBlock app{};
    WORD result = 0xFFFF;
    WORD toolbar_made = 0;
};

TEST_F(StandardMenu, TransportWithoutThru) {
    start(APPFLAG_TRANSPORT);
    EXPECT_EQ(result, 0); // the session has an input device
    EXPECT_EQ(toolbar_made, 1);
    EXPECT_EQ(items(0),
              (std::vector<std::string>{"&Open...", "Load &MIDI File...\tCtrl+M", "-", "E&xit"}));
    EXPECT_EQ(items(1),
              (std::vector<std::string>{"&Play\tCtrl+P (grey)", "&Pause\tCtrl+P (grey)",
                                        "&Rewind\tCtrl+R (grey)", "-", "&Local\tCtrl+L", "-",
                                        "Refresh &Synth", "-", "Panic &Button\tCtrl+F1"}));
    EXPECT_EQ(items(2),
              (std::vector<std::string>{"&Options...", "-", "Sequence MIDI Output Ports..."}));
    // The Thru button and its separator are hidden; transport shown, enabled.
    EXPECT_EQ(toolbar(TBM_ISBUTTONHIDDEN, IDM_THRU), TBB_HIDDEN);
    EXPECT_EQ(toolbar(TBM_BUTTONCOUNT, 0), 16);
    EXPECT_EQ(toolbar(TBM_ISBUTTONHIDDEN, IDM_PLAYPAUSE), 0);
    EXPECT_EQ(toolbar(TBM_ISBUTTONENABLED, IDM_PLAYPAUSE), TBB_ENABLED);
    EXPECT_EQ(toolbar(TBM_ISBUTTONENABLED, IDM_LOADMIDIFILE), TBB_ENABLED);
}

TEST_F(StandardMenu, StatesFollowTheEngine) {
    start(APPFLAG_TRANSPORT | APPFLAG_THRU_INPUT);
    EXPECT_EQ(items(2), (std::vector<std::string>{"&Options...", "-", "MIDI Thru...", "-",
                                                  "Sequence MIDI Output Ports..."}));
    // Playing: the play button down, Play checked and greyed, Pause enabled.
    run(client, [&] {
        block()->playing = 1;
        UPDATEMENUANDTOOLBAR(UMT_TRANSPORT, 0, &app);
        UPDATEMENUANDTOOLBAR(UMT_MENU_OPENS, 0, &app);
    });
    EXPECT_EQ(toolbar(TBM_ISBUTTONDOWN, IDM_PLAYPAUSE), TBB_DOWN);
    std::vector<std::string> midi = items(1);
    EXPECT_EQ(midi[0], "&Play\tCtrl+P (grey) (check)");
    EXPECT_EQ(midi[1], "&Pause\tCtrl+P");
    // Ports closed: every MIDI control disabled or greyed.
    run(client, [&] {
        block()->playing = 0;
        block()->portsOpen = 0;
        UPDATEMENUANDTOOLBAR(UMT_ACTIVATED, 0, &app);
        UPDATEMENUANDTOOLBAR(UMT_MENU_OPENS, 0, &app);
    });
    for (UINT command :
         {IDM_LOADMIDIFILE, IDM_PLAYPAUSE, IDM_REWIND, IDM_LOCAL, IDM_PANIC, IDM_THRU}) {
        EXPECT_EQ(toolbar(TBM_ISBUTTONENABLED, command), 0) << command;
    }
    midi = items(1);
    EXPECT_EQ(midi[0], "&Play\tCtrl+P (grey)");
    EXPECT_EQ(midi[2], "&Rewind\tCtrl+R (grey)");
    EXPECT_EQ(midi[4], "&Thru\tCtrl+T (grey)");
    EXPECT_EQ(midi[5], "&Local\tCtrl+L (grey)");
    EXPECT_EQ(items(2).back(), "Sequence MIDI Output Ports... (grey)");
    run(client, [&] { block()->portsOpen = 1; });
}

TEST_F(StandardMenu, ThruLocalAndTheLock) {
    start(APPFLAG_TRANSPORT | APPFLAG_THRU_INPUT);
    run(client, [&] {
        block()->thruInAvailable = 1;
        block()->thruOn = 1;
        block()->localOn = 1;
        UPDATEMENUANDTOOLBAR(UMT_TRANSPORT, 0, &app);
        UPDATEMENUANDTOOLBAR(UMT_MENU_OPENS, 0, &app);
    });
    EXPECT_EQ(toolbar(TBM_ISBUTTONDOWN, IDM_THRU), TBB_DOWN);
    EXPECT_EQ(toolbar(TBM_ISBUTTONDOWN, IDM_LOCAL), TBB_DOWN);
    std::vector<std::string> midi = items(1);
    EXPECT_EQ(midi[4], "&Thru\tCtrl+T (check)");
    EXPECT_EQ(midi[5], "&Local\tCtrl+L (check)");
    // While the framework is locked, coming to the front changes nothing.
    run(client, [&] {
        block()->thruOn = 0;
        block()->localOn = 0;
        block()->locked = 1;
        PROCACTMSG(&app, 1);
    });
    EXPECT_EQ(toolbar(TBM_ISBUTTONDOWN, IDM_LOCAL), TBB_DOWN);
    run(client, [&] {
        block()->locked = 0;
        PROCACTMSG(&app, 1);
    });
    EXPECT_EQ(toolbar(TBM_ISBUTTONDOWN, IDM_LOCAL), 0);
    EXPECT_EQ(toolbar(TBM_ISBUTTONDOWN, IDM_THRU), 0);
}

TEST_F(StandardMenu, DialogToolbarForwardsItsButtonsToTheProgram) {
    start(APPFLAG_TRANSPORT);
    HWND dialog{};
    HWND strip{};
    run(client, [&] {
        dialog = CreateWindow("STATIC", "Setup", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200,
                              app.hwndMain, HMENU{}, HINSTANCE{}, nullptr);
        strip = CreateWindow(ZYM_TOOLBAR_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, dialog,
                             HMENU{static_cast<uint16_t>(DIALOG_TOOLBAR_CONTROL)}, library(client),
                             nullptr);
        EXPECT_EQ(PROCDLGBOXTOOLBAR(&app, dialog, WM_INITDIALOG, 0), 1);
    });
    EXPECT_EQ(app.hwndDlgToolbar, strip);
    EXPECT_EQ(app.hwndActive, dialog);
    EXPECT_EQ(toolbar(TBM_BUTTONCOUNT, 0, strip), 10);
    EXPECT_EQ(toolbar(TBM_ISBUTTONHIDDEN, 5000 + IDM_THRU, strip), TBB_HIDDEN);
    EXPECT_EQ(toolbar(TBM_ISBUTTONENABLED, 5000 + IDM_PANIC, strip), TBB_ENABLED);
    commands.clear();
    BOOL handled = 0;
    run(client, [&] { handled = PROCDLGBOXTOOLBAR(&app, dialog, WM_COMMAND, 5000 + IDM_PANIC); });
    EXPECT_EQ(handled, 1);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, IDM_PANIC);
    EXPECT_EQ(commands[0].lParam, MAKELONG(0, static_cast<WORD>(dialog)));
    // Play shows on the dialog's strip as on the program's toolbar.
    run(client, [&] {
        block()->playing = 1;
        UPDATEMENUANDTOOLBAR(UMT_TRANSPORT, 0, &app);
    });
    EXPECT_EQ(toolbar(TBM_ISBUTTONDOWN, 5000 + IDM_PLAYPAUSE, strip), TBB_DOWN);
    run(client, [&] {
        block()->playing = 0;
        EXPECT_EQ(PROCDLGBOXTOOLBAR(&app, dialog, WM_NCDESTROY, 0), 0);
    });
    EXPECT_FALSE(app.hwndDlgToolbar);
}

TEST_F(StandardMenu, ProgramCommandEnabledByItsMenuRule) {
    start(0);
    auto state = [&] {
        UINT s = 0;
        run(client, [&] { s = GetMenuState(app.hMenu, IDM_PROGRAM_3, MF_BYCOMMAND); });
        return s;
    };
    run(client, [&] {
        HMENU file = GetSubMenu(app.hMenu, 0);
        AppendMenu(file, MF_STRING, IDM_PROGRAM_3, "&Info");
        PROCESSINITMENU(&app, 1, 0);
    });
    EXPECT_FALSE(state() & MF_GRAYED);
    run(client, [&] { PROCESSINITMENU(&app, 1, 1); });
    EXPECT_TRUE(state() & MF_GRAYED);
    // No transport: Play and friends are not in the menu, Load is not in File.
    EXPECT_EQ(items(0), (std::vector<std::string>{"&Open...", "E&xit", "&Info (grey)"}));
    EXPECT_EQ(toolbar(TBM_ISBUTTONHIDDEN, IDM_PLAYPAUSE), TBB_HIDDEN);
}

} // namespace
} // namespace core_test
