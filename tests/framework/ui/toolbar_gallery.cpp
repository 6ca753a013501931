// Fills a toolbar with the framework's program and MIDI pictures, one
// button in each state (down, disabled, indeterminate, down and disabled),
// on the headless screen and writes what it looks like, so that its look
// can be checked by eye:
//
//   toolbar_gallery [folder]
//
// (the folder defaults to where tests/support/screenshots.h says). Not a
// test: what it writes is looked at, not compared.
#include "toolbar_session.h"

#include "tests/support/screenshots.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Gallery : ui_test::Toolbar {
    void TestBody() override {}
    int shoot(const std::string& out) {
        std::filesystem::create_directories(out);
        SetUp();
        if (!toolbar || send(TBM_ADDBITMAP, 9, MAKELPARAM(static_cast<WORD>(library), 998)) != 0 ||
            send(TBM_ADDBITMAP, 9, MAKELPARAM(static_cast<WORD>(library), 999)) != 9) {
            std::fprintf(stderr, "toolbar_gallery: no toolbar with the library's pictures\n");
            return 1;
        }
        std::vector<ToolButton> all;
        for (int i = 0; i < 18; ++i) {
            all.push_back(ui_test::button(static_cast<int16_t>(i), static_cast<WORD>(500 + i)));
            if (i == 8) {
                all.push_back(ui_test::separator(12));
            }
        }
        all[10].state |= TBB_DOWN;          // play, down
        all[11].state = 0;                  // rewind, disabled
        all[12].state |= TBB_INDETERMINATE; // thru, indeterminate
        all[14].state = TBB_DOWN;           // local, down and disabled
        send(TBM_ADDBUTTONS, static_cast<WPARAM>(all.size()), reinterpret_cast<LPARAM>(all.data()));
        s.run_until_idle();
        const std::string path = out + "/toolbar-96.png";
        if (!s.screenshot(path)) {
            std::fprintf(stderr, "toolbar_gallery: could not write %s\n", path.c_str());
            return 1;
        }
        return 0;
    }
};

} // namespace

int main(int argc, char** argv) {
    Gallery g;
    return g.shoot(argc > 1 ? argv[1] : screenshot_dir());
}
