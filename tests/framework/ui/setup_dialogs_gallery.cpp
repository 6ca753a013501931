// Opens the framework's output sequence dialog (one port chosen) and its
// thru dialog on the headless screen and writes what they look like at 96
// and 120 pixels per inch, so that their look can be checked by eye:
//
//   setup_dialogs_gallery [folder]
//
// (the folder defaults to where tests/support/screenshots.h says). Not a
// test: what it writes is looked at, not compared.
#include "setup_dialogs_session.h"

#include "tests/support/screenshots.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Gallery : core_test::SetupDialogs {
    using SetupDialogs::SetUp;
    using SetupDialogs::TearDown;
    void TestBody() override {}
    int shoot(const std::string& out) {
        std::filesystem::create_directories(out);
        int failed = 0;
        const auto shot = [&](const std::string& name) {
            const std::string path = out + "/" + name + ".png";
            if (!session().screenshot(path)) {
                std::fprintf(stderr, "setup_dialogs_gallery: could not write %s\n", path.c_str());
                ++failed;
            }
        };
        boot();
        HTASK a = start_client("player");
        make_program(a, first, "Player");
        for (const std::string dpi : {"96", "120"}) {
            run(a, [&] { WriteProfileString("Desktop", "LogPixels", dpi.c_str()); });
            open(a, SEQUENCE_DIALOG, core_test::sequence_proc);
            double_click_item(1);
            shot("sequence-" + dpi);
            session().key(VK_ESCAPE);
            session().run_until_idle();
            open(a, THRU_DIALOG, core_test::thru_proc);
            shot("thru-" + dpi);
            session().key(VK_RETURN);
            session().run_until_idle();
        }
        return failed;
    }
};

} // namespace

int main(int argc, char** argv) {
    Gallery g;
    g.SetUp();
    const int failed = g.shoot(argc > 1 ? argv[1] : screenshot_dir());
    g.TearDown();
    return failed ? 1 : 0;
}
