// Path editing, switches, scaling, centring, the modal-dialog pair and the
// debug lines of the framework's small services.
#include "framework/ui/ctl3d.h"
#include "framework/ui/utilities.h"

#include "framework/engine/core.h"
#include "framework/engine/core_internal.h"

#include "testing/harness.h"

#include <win16/kernel.h>
#include <win16/user.h>
#include <win16/user_dialogs.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

CoreLibrary g_core;

namespace {

DllBlock g_block{};

} // namespace

extern "C" DllBlock* GETDLLBLOCKADDR() {
    return &g_block;
}

namespace {

using win16::testing::Session;

std::string edited(LPSTR (*edit)(LPSTR, LPCSTR), const char* path, const char* part) {
    char buffer[260];
    std::strcpy(buffer, path);
    return edit(buffer, part);
}

TEST(FileNames, NameAndExtensionReplaced) {
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        const char* with_name;
        const char* with_extension;
    };
    const Case cases[] = {
        {"C:\\DIR\\OLD.EXE", "NEW.DAT", ".Hlp", "C:\\DIR\\NEW.DAT", "C:\\DIR\\OLD.Hlp"},
        {"C:OLD.EXE", "NEW.DAT", ".Hlp", "C:NEW.DAT", "C:OLD.Hlp"},
        {"OLD.EXE", "NEW.DAT", ".Hlp", "NEW.DAT", "OLD.Hlp"},
        {"C:\\DIR.X\\PROG", "NEW.DAT", ".Hlp", "C:\\DIR.X\\NEW.DAT", "C:\\DIR.X\\PROG.Hlp"},
        {"PROG", "NEW.DAT", ".Hlp", "NEW.DAT", "PROG.Hlp"},
        {"/usr/lib/yuledays/yulecal", "YULECAL.Bmp", ".Hlp", "/usr/lib/yuledays/YULECAL.Bmp",
         "/usr/lib/yuledays/yulecal.Hlp"},
        {"/home/a.b/prog", "x", ".Bmp", "/home/a.b/x", "/home/a.b/prog.Bmp"},
        // The first character is never examined.
        {"/prog", "x", ".e", "x", "/prog.e"},
        {".profile", "x", ".e", "x", ".profile.e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edited(GETNAME, c.path, c.name), c.with_name) << c.path;
        EXPECT_EQ(edited(NEWEXT, c.path, c.extension), c.with_extension) << c.path;
    }
}

SwitchEntry numeric(const char* name, int16_t value, int16_t low, int16_t high) {
    SwitchEntry e{};
    std::strcpy(e.name, name);
    e.value = value;
    e.minValue = low;
    e.maxValue = high;
    return e;
}

TEST(CommandLine, SwitchesReadAsDocumented) {
    struct Case {
        const char* line;
        int16_t timeout;
        int16_t flag;
    };
    const Case cases[] = {
        {"prog /T12 /X", 12, 1}, {"prog /t2000", 5, 0},    {"prog /T12345", 5, 0},
        {"prog /Tx", 5, 0},      {"prog /T", 5, 0},        {"prog /x", 5, 1},
        {"prog", 5, 0},          {"prog /T999/x", 999, 1}, {"prog /T0", 5, 0},
        {"prog /T7 more", 7, 0},
    };
    for (const Case& c : cases) {
        SwitchEntry table[2] = {numeric("/T", 5, 1, 999), numeric("/X", -1, 0, 0)};
        PROCESSCMDLINE(c.line, table, 2);
        EXPECT_EQ(table[0].value, c.timeout) << c.line;
        EXPECT_EQ(table[1].value, c.flag) << c.line;
    }
}

TEST(CommandLine, CaseBlindSearch) {
    const char* text = "Merry Christmas";
    EXPECT_EQ(STRIINC("CHRIST", text), text + 6);
    EXPECT_EQ(STRIINC("merry", text), text);
    EXPECT_EQ(STRIINC("mas", text), text + 12);
    EXPECT_EQ(STRIINC("", text), text);
    EXPECT_EQ(STRIINC("Christmases", text), nullptr);
    EXPECT_EQ(STRIINC("x", ""), nullptr);
    // Only A-Z and a-z fold.
    EXPECT_EQ(STRIINC("\xe9", "caf\xc9"), nullptr);
}

TEST(ControlKit, ProgramsRegisterAndLeave) {
    const HINSTANCE program{uint16_t{0x41}};
    EXPECT_FALSE(CTL3DAUTOSUBCLASS(program));
    EXPECT_TRUE(CTL3DREGISTER(program));
    EXPECT_TRUE(CTL3DREGISTER(program)); // once is enough
    EXPECT_TRUE(CTL3DAUTOSUBCLASS(program));
    EXPECT_TRUE(CTL3DCOLORCHANGE());
    EXPECT_TRUE(CTL3DUNREGISTER(program));
    EXPECT_FALSE(CTL3DUNREGISTER(program));
    EXPECT_FALSE(CTL3DAUTOSUBCLASS(program));
    EXPECT_FALSE(CTL3DREGISTER(HINSTANCE{}));
}

class Utilities : public ::testing::Test {
protected:
    void SetUp() override { client = s.start_client("client"); }
    void in_task(const std::function<void()>& fn) { s.call_in(client, fn); }

    Session s;
    HTASK client{};
};

TEST_F(Utilities, LargeFontScaling) {
    in_task([] {
        g_core.logPixelsX = 96;
        g_core.logPixelsY = 96;
        EXPECT_EQ(ZYMLOGPIXELSY(56), 56);
        EXPECT_EQ(ZYMLOGPIXELSX(5), 5);
        g_core.logPixelsX = 120;
        g_core.logPixelsY = 120;
        EXPECT_EQ(ZYMLOGPIXELSY(56), 70);
        EXPECT_EQ(ZYMLOGPIXELSY(30), 37);
        EXPECT_EQ(ZYMLOGPIXELSX(5), 6);
        EXPECT_EQ(ZYMLOGPIXELSY(-30), -37); // toward zero
        g_core.logPixelsX = 120;
        g_core.logPixelsY = 96;
        EXPECT_EQ(ZYMLOGPIXELSX(8), 10);
        EXPECT_EQ(ZYMLOGPIXELSY(8), 8);
        g_core.logPixelsX = 96;
        g_core.logPixelsY = 96;
    });
}

HWND popup(const char* title, HWND owner, int x, int y, int w, int h) {
    return CreateWindow("STATIC", title, WS_POPUP | WS_VISIBLE, x, y, w, h, owner, HMENU{},
                        HINSTANCE{}, nullptr);
}

RECT rect_of(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return r;
}

TEST_F(Utilities, DialogsCentreOnTheirOwnerOrTheScreen) {
    in_task([] {
        HWND owner = popup("owner", HWND{}, 100, 50, 400, 300);
        HWND small = popup("small", owner, 0, 0, 200, 100);
        UICENTERDIALOG(small);
        RECT r = rect_of(small);
        EXPECT_EQ(r.left, 200);
        EXPECT_EQ(r.top, 150);
        EXPECT_EQ(r.right - r.left, 200);
        // Wider than its owner, it would start left of the screen's edge.
        HWND wide = popup("wide", owner, 0, 0, 700, 100);
        UICENTERDIALOG(wide);
        r = rect_of(wide);
        EXPECT_EQ(r.left, (800 - 700) / 2);
        EXPECT_EQ(r.top, (600 - 100) / 2);
        HWND alone = popup("alone", HWND{}, 0, 0, 300, 200);
        UICENTERDIALOG(alone);
        r = rect_of(alone);
        EXPECT_EQ(r.left, 250);
        EXPECT_EQ(r.top, 200);
    });
}

TEST_F(Utilities, NestedModalDialogsGiveTheAttentionBack) {
    in_task([] {
        AppBlock app{};
        app.dllBlock = &g_block;
        app.hwndMain = popup("main", HWND{}, 0, 0, 800, 600);
        app.hwndActive = app.hwndMain;
        HWND outer = popup("outer", app.hwndMain, 0, 0, 300, 200);
        HWND inner = popup("inner", outer, 0, 0, 200, 100);
        EXPECT_EQ(MODALDLGINIT(outer, &app), 1);
        EXPECT_EQ(app.hwndActive, outer);
        EXPECT_EQ(MODALDLGINIT(inner, &app), 1);
        EXPECT_EQ(app.hwndActive, inner);
        EXPECT_EQ(MODALDLGTERM(inner, 7, &app), 1);
        EXPECT_EQ(app.hwndActive, outer);
        EXPECT_EQ(MODALDLGTERM(outer, 1, &app), 1);
        EXPECT_EQ(app.hwndActive, app.hwndMain);
    });
}

// What a program does with the framework's lock broadcast: its active
// window follows the lock.
AppBlock* g_app = nullptr;
void set_lock(WORD locked) {
    g_block.locked = locked;
    EnableWindow(g_app->hwndActive, locked ? FALSE : TRUE);
}

struct LockCase {
    const char* what;
    int lockBefore;    // -1: no change, else the lock set before the dialog opens
    int lockAtInit;    // ... in the dialog's initialisation, before MODALDLGINIT
    int lockWhileOpen; // ... while the dialog runs, before MODALDLGTERM
    bool mainEnabledAfter;
};
const LockCase* g_case = nullptr;

BOOL CALLBACK locking_proc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        if (g_case->lockAtInit >= 0) {
            set_lock(static_cast<WORD>(g_case->lockAtInit));
        }
        PostMessage(dialog, WM_USER, 0, 0);
        return MODALDLGINIT(dialog, g_app);
    }
    if (message == WM_USER) {
        if (g_case->lockWhileOpen >= 0) {
            set_lock(static_cast<WORD>(g_case->lockWhileOpen));
        }
        return MODALDLGTERM(dialog, IDOK, g_app);
    }
    return FALSE;
}

// After a modal dialog the program's window is enabled exactly when the
// framework is unlocked, whenever the lock came and went.
TEST_F(Utilities, AfterADialogTheWindowIsEnabledExactlyWhenUnlocked) {
    static constexpr DialogItemTemplate kItems[] = {dlg_defpushbutton("OK", IDOK, 20, 30, 40, 14)};
    static constexpr DialogTemplate kDialog =
        dialog_template(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 10, 10, 140, 50, "Locking",
                        "MS Sans Serif", 8, kItems);
    const LockCase cases[] = {
        {"never locked", -1, -1, -1, true},
        {"locked by its initialisation, unlocked while open", -1, 1, 0, true},
        {"opened while locked, unlocked while open", 1, -1, 0, true},
        {"opened while locked and still locked", 1, -1, -1, false},
    };
    for (const LockCase& c : cases) {
        g_case = &c;
        in_task([&] {
            AppBlock app{};
            app.dllBlock = &g_block;
            g_app = &app;
            g_block.locked = 0;
            app.hwndMain = popup("main", HWND{}, 0, 0, 800, 600);
            app.hwndActive = app.hwndMain;
            if (c.lockBefore >= 0) {
                set_lock(static_cast<WORD>(c.lockBefore));
            }
            EXPECT_EQ(DialogBoxIndirectParam(HINSTANCE{}, &kDialog, app.hwndMain, locking_proc, 0),
                      IDOK)
                << c.what;
            EXPECT_EQ(app.hwndActive, app.hwndMain) << c.what;
            EXPECT_EQ(IsWindowEnabled(app.hwndMain) != FALSE, c.mainEnabledAfter) << c.what;
            // The unlock that follows gives the window back in every case.
            set_lock(0);
            EXPECT_TRUE(IsWindowEnabled(app.hwndMain)) << c.what;
            DestroyWindow(app.hwndMain);
            g_app = nullptr;
        });
    }
}

TEST_F(Utilities, DebugLines) {
    in_task([] {
        const BYTE sysex[] = {0xF0, 0x7E, 0x0F, 0xF7};
        ODSSYSEXBYTES(sysex, sizeof sysex);
        _ODS("file=%s", "carol.mid");
    });
    EXPECT_NE(s.debug_output().find("SysEx =  f0 7e 0f f7\n"), std::string::npos)
        << s.debug_output();
    EXPECT_NE(s.debug_output().find("\nfile=carol.mid"), std::string::npos) << s.debug_output();
    s.clear_debug_output();
    // Thirty bytes fill the line; more are not shown.
    in_task([] {
        BYTE many[40];
        std::memset(many, 0x55, sizeof many);
        ODSSYSEXBYTES(many, sizeof many);
    });
    std::string expected = "SysEx = ";
    for (int i = 0; i < 30; ++i) {
        expected += " 55";
    }
    EXPECT_NE(s.debug_output().find(expected + "\n"), std::string::npos) << s.debug_output();
}

TEST_F(Utilities, CaptionFromParts) {
    in_task([] {
        HWND w = popup("", HWND{}, 0, 0, 100, 100);
        char work[128];
        SETWINDOWCAPTION(w, "Song.mid", "Port 1", "120 bpm", "Player", work);
        char text[128];
        GetWindowText(w, text, sizeof text);
        EXPECT_STREQ(text, "Player    Song.mid    Port 1    120 bpm");
    });
}

} // namespace
