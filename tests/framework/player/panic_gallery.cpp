// Opens the framework's panic dialog, its meter part-way, on the headless
// screen and writes what it looks like at 96 and 120 pixels per inch, so
// that its look can be checked by eye:
//
//   panic_gallery [folder]
//
// (the folder defaults to where tests/support/screenshots.h says). Not a
// test: what it writes is looked at, not compared.
#include "player_session.h"

#include "framework/engine/panic.h"
#include "framework/ui/meter.h"

#include "tests/support/screenshots.h"

#include <win16/gdi.h>
#include <win16/user_dialogs.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

BOOL look_proc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    static WORD max = 0, brush = 0;
    if (message == WM_INITDIALOG) {
        brush = static_cast<WORD>(CreateSolidBrush(RGB(255, 0, 0)));
        SendDlgItemMessage(dialog, PANIC_METER, MTR_SETRANGE, 56, 0);
        SendDlgItemMessage(dialog, PANIC_METER, MTR_SETPOS, 30, 0);
        return TRUE;
    }
    return PROCPANICDLGBOX(&max, &brush, dialog, message, lParam, nullptr);
}

struct Gallery : player_test::PlayerSession {
    void TestBody() override {}
    int shoot(const std::string& out) {
        std::filesystem::create_directories(out);
        sequence = {0};
        SetUp();
        int failed = 0;
        for (const char* dpi : {"96", "120"}) {
            HWND dialog{};
            run([&] {
                WriteProfileString("Desktop", "LogPixels", dpi);
                dialog = CreateDialog(block->hInstance, MAKEINTRESOURCE(PANIC_DIALOG), HWND{},
                                      look_proc);
                ShowWindow(dialog, SW_SHOW);
                UpdateWindow(dialog);
            });
            settle();
            const std::string path = out + "/panic_dialog_" + dpi + "dpi.png";
            if (!dialog || !session->screenshot(path, dialog)) {
                std::fprintf(stderr, "panic_gallery: could not write %s\n", path.c_str());
                ++failed;
            }
            run([&] { DestroyWindow(dialog); });
        }
        TearDown();
        return failed;
    }
};

} // namespace

int main(int argc, char** argv) {
    Gallery g;
    return g.shoot(argc > 1 ? argv[1] : screenshot_dir()) ? 1 : 0;
}
