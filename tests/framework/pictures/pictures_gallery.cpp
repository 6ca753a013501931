// Opens the About box at 96 and 120 pixels per inch and the "not yet
// available" notice on the headless screen and writes what they look like,
// so that their look can be checked by eye:
//
//   pictures_gallery [folder]
//
// (the folder defaults to where tests/support/screenshots.h says). Not a
// test: what it writes is looked at, not compared. Each session runs in a
// process of its own, as the platform's state is the process's.
#include "pictures_session.h"

#include "framework/ui/utilities.h"

#include "tests/support/screenshots.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

bool shot(pictures_test::Session& s, const std::string& path) {
    if (s.screenshot(path)) {
        return true;
    }
    std::fprintf(stderr, "pictures_gallery: could not write %s\n", path.c_str());
    return false;
}

struct About : pictures_test::AboutBox {
    void TestBody() override {}
    int shoot(const std::string& out) {
        SetUp();
        int failed = 0;
        open(ABOUT_DIALOG);
        s.advance(300);
        failed += !shot(s, out + "/about-96.png");
        s.key(VK_RETURN);
        s.run_until_idle();
        s.call_in(client, [] { WriteProfileString("Desktop", "LogPixels", "120"); });
        open(ABOUT_DIALOG_LARGE);
        s.advance(300);
        failed += !shot(s, out + "/about-120.png");
        return failed;
    }
};

struct NotAvailable : pictures_test::Services {
    void TestBody() override {}
    int shoot(const std::string& out) {
        SetUp();
        AppBlock app{};
        app.hwndMain = main;
        s.start_task("asks", [&] { return static_cast<int>(FUNCTIONNOTAVAILABLE(&app)); });
        s.run_until_idle();
        return !shot(s, out + "/not-available-96.png");
    }
};

template <typename Gallery> int in_a_process_of_its_own(const std::string& out) {
    const pid_t child = fork();
    if (child == 0) {
        Gallery g;
        std::fflush(nullptr);
        _exit(g.shoot(out));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : screenshot_dir();
    std::filesystem::create_directories(out);
    const int failed =
        in_a_process_of_its_own<About>(out) + in_a_process_of_its_own<NotAvailable>(out);
    return failed ? 1 : 0;
}
