// The panic dialog on the real library: its meter's course, the reset sent
// to every channel of every port, and a panic during play.
#include "player_session.h"

#include "framework/engine/panic.h"
#include "framework/ui/meter.h"

#include <win16/user_dialogs.h>

namespace player_test {
namespace {

// What the dialog's meter was told, in order: "range 56", "pos 3".
std::vector<std::string> g_meter;
WNDPROC g_meterProc = nullptr;
WORD g_meterMax = 0;
WORD g_brush = 0;
AppBlock* g_app = nullptr;

LRESULT recording_meter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MTR_SETRANGE) {
        g_meter.push_back("range " + std::to_string(wParam));
    } else if (message == MTR_SETPOS) {
        g_meter.push_back("pos " + std::to_string(wParam));
    }
    return CallWindowProc(g_meterProc, hwnd, message, wParam, lParam);
}

BOOL panic_proc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        g_meterProc = SubclassWindow(GetDlgItem(dialog, PANIC_METER), recording_meter);
    }
    return PROCPANICDLGBOX(&g_meterMax, &g_brush, dialog, message, lParam, g_app);
}

std::vector<std::string> meter_course(int ports) {
    const int max = ports * 16 + 8;
    std::vector<std::string> course = {
        "pos 0", "range " + std::to_string(max), "pos 1", "pos 2", "pos 3", "pos 4"};
    for (int i = 1; i <= ports * 16; ++i) {
        course.push_back("pos " + std::to_string(4 + i));
    }
    const int after = 4 + ports * 16;
    for (int i = 0; i < 3; ++i) {
        course.push_back("pos " + std::to_string(after + i));
    }
    course.push_back("pos " + std::to_string(max));
    return course;
}

class Panic : public PlayerSession {
protected:
    // The dialog as a program runs it; it closes itself half a second after
    // it appeared. 0 while it is still open.
    int run_panic(uint64_t wait_ms = 600) {
        g_meter.clear();
        g_app = app;
        m_result = 0;
        post([this] {
            m_result = DialogBoxParam(block->hInstance, MAKEINTRESOURCE(PANIC_DIALOG), notify,
                                      panic_proc, 0);
        });
        advance_ms(wait_ms);
        return m_result;
    }
    bool panic_open() {
        return static_cast<bool>(session->find("#32770", "Quavix Systems -- Panic Button"));
    }

    // What the last dialog returned; 0 while it is open.
    int result() const { return m_result; }

private:
    int m_result = 0;
};

TEST_F(Panic, MeterRunsThroughEveryChannelOfThreePorts) {
    EXPECT_EQ(run_panic(), 1);
    EXPECT_EQ(g_meterMax, 56);
    EXPECT_EQ(g_meter, meter_course(3)) << describe(g_meter);
    EXPECT_EQ(g_brush, 0) << "the red brush is deleted with the dialog";
    for (size_t k = 0; k < outputs.size(); ++k) {
        SCOPED_TRACE("port " + std::to_string(k));
        std::vector<std::string> expected;
        for (int channel = 0; channel < 16; ++channel) {
            char status[4];
            std::snprintf(status, sizeof status, "B%X", channel);
            for (const char* tail : {" 78 00", " 79 00", " 64 00"}) {
                expected.push_back(status + std::string(tail));
            }
        }
        EXPECT_EQ(shorts(outputs[k]->records()), expected)
            << describe(shorts(outputs[k]->records()));
    }
    EXPECT_EQ(block->portsOpen, 1);
}

TEST_F(Panic, DuringPlayTheSongStopsAndStartsOverOnPlay) {
    Track song{tempo(0, 500000), controller(0, 0, 64, 127)};
    for (int i = 0; i < 200; ++i) {
        song.push_back(note_on(12, 0, static_cast<BYTE>(30 + i % 60)));
    }
    install({song});
    run([&] { MFFPLAY(block, notify, 0, 0); });
    advance_ms(1000);
    EXPECT_EQ(run_panic(), 1);
    EXPECT_EQ(block->playing, 0);
    EXPECT_EQ(block->paused, 0u);
    for (auto& output : outputs) {
        EXPECT_TRUE(still_sounding(output->records()).empty())
            << describe(still_sounding(output->records()));
        output->clear_records();
    }
    run([&] { PROCESSTOGGLEPLAY(app); });
    advance_ms(100);
    const auto got = shorts(outputs[0]->records());
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "B0 40 7F") << "the song starts from its first event";
}

TEST_F(Panic, APausedSongStartsOverAfterThePanic) {
    Track song{tempo(0, 500000)};
    for (int i = 0; i < 200; ++i) {
        song.push_back(note_on(12, 0, static_cast<BYTE>(30 + i % 60)));
    }
    install({song});
    run([&] { MFFPLAY(block, notify, 0, 0); });
    advance_ms(1000);
    run([&] { MFFPAUSE(block); });
    EXPECT_EQ(run_panic(), 1);
    EXPECT_EQ(block->paused, 0u);
    outputs[0]->clear_records();
    run([&] { PROCESSTOGGLEPLAY(app); });
    advance_ms(100);
    const auto got = shorts(outputs[0]->records());
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), text_of(song[1]));
}

// Thru and Local Control are switched off for the reset and back on after
// it, the way the program switches them.
TEST_F(Panic, ThruAndLocalControlOffForTheResetAndOnAgain) {
    run([&] {
        ASSERT_EQ(PROCESSTOGGLETHRU(block, HWND{}), 1);
        SendMessage(notify, WM_COMMAND, IDM_LOCAL, 0); // Local Control on
    });
    ASSERT_EQ(block->thruOn, 1);
    ASSERT_EQ(block->localOn, 1);
    outputs[0]->clear_records();
    EXPECT_EQ(run_panic(), 1);
    EXPECT_EQ(block->thruOn, 1);
    EXPECT_EQ(block->localOn, 1);
    EXPECT_TRUE(thruInput->is_open());
    // On the first port: Local Control off on every channel, the reset,
    // then Local Control on again.
    std::vector<std::string> expected;
    for (const char* value : {"00", "reset", "7F"}) {
        for (int channel = 0; channel < 16; ++channel) {
            char status[4];
            std::snprintf(status, sizeof status, "B%X", channel);
            if (std::string(value) == "reset") {
                for (const char* tail : {" 78 00", " 79 00", " 64 00"}) {
                    expected.push_back(status + std::string(tail));
                }
            } else {
                expected.push_back(status + std::string(" 7A ") + value);
            }
        }
    }
    EXPECT_EQ(shorts(outputs[0]->records()), expected) << describe(shorts(outputs[0]->records()));
}

// The reset takes a few milliseconds; the dialog stays up about half a
// second with its meter full, then closes itself.
TEST_F(Panic, StaysUpHalfASecondWithItsMeterFull) {
    EXPECT_EQ(run_panic(400), 0);
    EXPECT_TRUE(panic_open());
    ASSERT_FALSE(g_meter.empty());
    EXPECT_EQ(g_meter.back(), "pos 56");
    advance_ms(200);
    EXPECT_FALSE(panic_open());
    EXPECT_EQ(result(), 1);
}

// The texts of the open message boxes with that caption.
std::vector<std::string> box_texts(const win16::testing::Session& session,
                                   const std::string& caption) {
    std::vector<std::string> texts;
    for (const win16::testing::WindowInfo& w : session.window_tree()) {
        if (w.class_name == "#32770" && w.text == caption) {
            for (const win16::testing::WindowInfo& c : w.children) {
                if (c.class_name == "STATIC" && !c.text.empty()) {
                    texts.push_back(c.text);
                }
            }
        }
    }
    return texts;
}

// A device that cannot be opened again after the panic closed it is named
// in one box; the other ports reopen, get their reset and Local Control,
// and the next panic opens the device again.
TEST_F(Panic, ADeviceThatCannotReopenIsNamedAndTheOthersPlayOn) {
    run([&] { SendMessage(notify, WM_COMMAND, IDM_LOCAL, 0); }); // Local Control on
    ASSERT_EQ(block->localOn, 1);
    outputs[1]->refuse_open(MMSYSERR_ALLOCATED);
    for (auto& output : outputs) {
        output->clear_records();
    }
    EXPECT_EQ(run_panic(0), 0);
    const std::vector<std::string> texts = box_texts(*session, "MIDI Configuration Error");
    ASSERT_EQ(texts.size(), 1u) << describe(texts);
    EXPECT_NE(texts[0].find("\"" + outputs[1]->name() + "\""), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].find("Error #"), std::string::npos) << texts[0];
    session->key(VK_RETURN);
    settle();
    EXPECT_TRUE(box_texts(*session, "MIDI Configuration Error").empty());
    advance_ms(600);
    EXPECT_FALSE(panic_open());
    EXPECT_EQ(block->portsOpen, 1);
    EXPECT_EQ(block->localOn, 1);
    EXPECT_TRUE(outputs[0]->is_open());
    EXPECT_FALSE(outputs[1]->is_open());
    EXPECT_TRUE(outputs[2]->is_open());
    for (size_t k : {size_t{0}, size_t{2}}) {
        const auto got = shorts(outputs[k]->records());
        ASSERT_FALSE(got.empty()) << k;
        EXPECT_EQ(got.back(), "BF 7A 7F") << "port " << k << " ends with Local Control on";
    }
    // What a song plays goes to the ports that are there.
    install({{note_on(0, 0, 60)}, {note_on(0, 1, 61)}, {note_on(0, 2, 62)}});
    outputs[2]->clear_records();
    run([&] { MFFPLAY(block, notify, 0, 0); });
    advance_ms(100);
    const auto played = shorts(outputs[2]->records());
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.front(), "92 3E 40");
    run([&] { MFFPAUSE(block); });
    // Once the device can be opened again, the next panic brings it back.
    outputs[1]->refuse_open(MMSYSERR_NOERROR);
    EXPECT_EQ(run_panic(), 1);
    EXPECT_TRUE(box_texts(*session, "MIDI Configuration Error").empty());
    EXPECT_TRUE(outputs[1]->is_open());
    EXPECT_EQ(block->portsOpen, 1);
}

class PanicNoPorts : public Panic {
protected:
    void SetUp() override {
        sequence = {};
        PlayerSession::SetUp();
    }
};

TEST_F(PanicNoPorts, EmptySequenceRunsTheShortCourseAndSendsNothing) {
    EXPECT_EQ(run_panic(), 1);
    EXPECT_EQ(g_meter, (std::vector<std::string>{"pos 0", "range 8", "pos 1", "pos 2", "pos 3",
                                                 "pos 4", "pos 4", "pos 5", "pos 6", "pos 8"}))
        << describe(g_meter);
    for (auto& output : outputs) {
        EXPECT_TRUE(output->records().empty());
    }
}

} // namespace
} // namespace player_test
