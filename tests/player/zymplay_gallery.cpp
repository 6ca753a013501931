// Runs the MIDI player with a song with words on the headless screen and
// writes what it looks like, alone and with its MIDI menu open, at 96 and
// 120 pixels per inch, so that its look can be checked by eye:
//
//   zymplay_gallery [folder]
//
// (the folder defaults to where tests/support/screenshots.h says). Not a
// test: what it writes is looked at, not compared.
#include "core_session.h"
#include "songs.h"

#include "tests/support/screenshots.h"

#include <win16/user.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Gallery : core_test::CoreSession {
    void TestBody() override {}
};

} // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : screenshot_dir();
    std::filesystem::create_directories(out);
    const std::string song_path = out + "/deck.mid";
    {
        const std::vector<uint8_t> bytes = core_test::karaoke();
        std::ofstream(song_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    int failed = 0;
    const auto shot = [&](Gallery& g, const std::string& name) {
        const std::string path = out + "/" + name + ".png";
        if (!g.session().screenshot(path)) {
            std::fprintf(stderr, "zymplay_gallery: could not write %s\n", path.c_str());
            ++failed;
        }
    };
    Gallery g;
    g.SetUp();
    g.boot();
    g.start_client("watcher");
    for (const char* dpi : {"96", "120"}) {
        g.session().run_task([&] { return WriteProfileString("Desktop", "LogPixels", dpi); });
        if (g.session().start_program(std::string(ZYMPLAY_IMAGE) + " " + song_path) <= 31u) {
            std::fprintf(stderr, "zymplay_gallery: the player did not start\n");
            return 1;
        }
        g.advance_ms(500);
        shot(g, std::string("zymplay-") + dpi);
        // With its MIDI menu open from the menu bar.
        g.session().key_with(VK_MENU, 'M');
        shot(g, std::string("zymplay-menu-") + dpi);
        g.session().key(VK_ESCAPE);
        g.session().key(VK_ESCAPE);
        const HWND player = g.session().find("", "MIDI Player");
        g.session().run_task([&] {
            PostMessage(player, WM_CLOSE, 0, 0);
            return 0;
        });
        g.session().run_until_idle();
    }
    g.TearDown();
    std::filesystem::remove(song_path);
    return failed ? 1 : 0;
}
