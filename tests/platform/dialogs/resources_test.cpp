// Menus, dialogs and accelerator tables loaded from a module's resources.
#include "session_support.h"

namespace {

using namespace dialog_tests;

HINSTANCE load_fixture() {
    return LoadLibrary(ZYM_BINARY_DIR "/bin/libdlgfixture.so");
}

BOOL CALLBACK choose_king_james(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        PostMessage(hwnd, WM_COMMAND, 102, 0);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        EndDialog(hwnd, 102);
        return TRUE;
    }
    return FALSE;
}

TEST(Resources, TablesLoadByNameAndId) {
    Session s;
    const int failures = s.run_task([] {
        int bad = 0;
        HINSTANCE module = load_fixture();
        if (static_cast<uint16_t>(module) < 32) {
            return 1000;
        }
        HMENU menu = LoadMenu(module, "ydmenu"); // names match without regard to case
        HMENU popup = GetSubMenu(menu, 0);
        bad += GetMenuItemCount(popup) != 2;
        bad += GetMenuItemID(GetSubMenu(popup, 1), 2) != 1830;
        bad += static_cast<bool>(LoadMenu(module, "Nothing"));
        bad += static_cast<bool>(LoadMenu(module, MAKEINTRESOURCE(301))); // a dialog, not a menu
        bad += !LoadAccelerators(module, MAKEINTRESOURCE(100));
        bad += static_cast<bool>(LoadAccelerators(module, MAKEINTRESOURCE(101)));
        bad += DialogBox(module, MAKEINTRESOURCE(301), HWND(), choose_king_james) != 102;
        bad += DialogBox(module, "#301", HWND(), choose_king_james) != 102;
        bad += DialogBox(module, MAKEINTRESOURCE(302), HWND(), choose_king_james) != -1;
        DestroyMenu(menu);
        return bad;
    });
    EXPECT_EQ(failures, 0);
}

} // namespace
