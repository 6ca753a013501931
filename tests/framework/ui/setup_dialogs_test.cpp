// The set-up dialogs with the real framework library: the output sequence
// chosen by double-clicks, the ports reopened and every program told; the
// thru routing.
#include "setup_dialogs_session.h"

#include <string>
#include <vector>

namespace core_test {
namespace {

TEST_F(SetupDialogs, ChoosingANewSequenceReopensThePortsAndTellsEveryProgram) {
    boot();
    HTASK a = start_client("player");
    HTASK b = start_client("calendar");
    make_program(a, first, "Player");
    make_program(b, second, "Calendar");
    const std::string old_sequence = block()->outputSequence;
    open(a, SEQUENCE_DIALOG, sequence_proc);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(text(SEQ_OLD_LABEL), "Virtual Synth A");
    EXPECT_EQ(text(SEQ_LIST_CAPTION), "Available Output Ports");
    EXPECT_FALSE(child(IDOK)->enabled);
    const std::vector<std::string> all = list_items();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], "Virtual Synth A");
    EXPECT_EQ(all[2], "Virtual Synth C");
    // The MIDI Mapper comes last.
    EXPECT_EQ(static_cast<WORD>(all.size()), block()->outputDeviceCount);

    double_click_item(2); // C
    EXPECT_EQ(text(SEQ_NEW_LABEL), "Virtual Synth C");
    EXPECT_EQ(text(SEQ_LIST_CAPTION), "(More Output Ports)");
    EXPECT_EQ(text(SEQ_NEW_CAPTION), "Sequence To Activate");
    EXPECT_TRUE(child(IDOK)->enabled);
    double_click_item(0); // A
    EXPECT_EQ(text(SEQ_NEW_LABEL + 1), "Virtual Synth A");
    EXPECT_EQ(list_items(), (std::vector<std::string>{"Virtual Synth B", all[3]}));

    session().key(VK_RETURN);
    session().run_until_idle();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(std::string(block()->outputSequence),
              port_id_text("Virtual Synth C") + port_id_text("Virtual Synth A"));
    EXPECT_EQ(block()->seqPortCount, 2);
    EXPECT_EQ(block()->portsOpen, 1);
    EXPECT_EQ(first.sequence_changes, (std::vector<WPARAM>{REGMSG_SEQCHANGED}));
    EXPECT_EQ(second.sequence_changes, (std::vector<WPARAM>{REGMSG_SEQCHANGED}));
    EXPECT_NE(old_sequence, block()->outputSequence);
}

TEST_F(SetupDialogs, RestartAndTheFullList) {
    boot();
    HTASK a = start_client("player");
    make_program(a, first, "Player");
    open(a, SEQUENCE_DIALOG, sequence_proc);
    for (int i = 0; i < 4; ++i) {
        double_click_item(0);
    }
    EXPECT_EQ(text(SEQ_LIST_CAPTION), "(No More Ports Available)");
    EXPECT_FALSE(child(SEQ_LIST)->enabled);
    // Restart empties the new sequence and lists every device again.
    session().run_task([&] {
        SendMessage(dialog(), WM_COMMAND, SEQ_RESTART, 0);
        return 0;
    });
    session().run_until_idle();
    EXPECT_EQ(list_items().size(), 4u);
    EXPECT_EQ(text(SEQ_NEW_LABEL), "");
    EXPECT_FALSE(child(IDOK)->enabled);
    EXPECT_TRUE(child(SEQ_LIST)->enabled);
    // Cancel changes nothing.
    const std::string before = block()->outputSequence;
    double_click_item(1);
    session().key(VK_ESCAPE);
    session().run_until_idle();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(first.result, 2);
    EXPECT_EQ(std::string(block()->outputSequence), before);
    EXPECT_TRUE(first.sequence_changes.empty());
}

TEST_F(SetupDialogs, ThruRoutingFollowsTheRadioButtons) {
    const std::string ini = "[Global]\r\nConfigOut=" + port_id_text("Virtual Synth A") +
                            port_id_text("Virtual Synth B") + port_id_text("Virtual Synth C") +
                            "\r\n";
    boot({}, ini);
    HTASK a = start_client("player");
    make_program(a, first, "Player");
    ASSERT_EQ(block()->seqPortCount, 3);
    open(a, THRU_DIALOG, thru_proc);
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(child(THRU_INPUT_RADIO));
    EXPECT_FALSE(child(THRU_INPUT_RADIO + 1)); // one input device
    EXPECT_TRUE(child(THRU_OUTPUT_RADIO + 2));
    EXPECT_FALSE(child(THRU_OUTPUT_RADIO + 3));
    EXPECT_EQ(text(THRU_INPUT_LABEL), "Virtual Keys");
    EXPECT_EQ(text(THRU_OUTPUT_LABEL + 1), "Virtual Synth B");
    auto checked = [&](int id) {
        HWND d = dialog();
        return session().run_task([&] { return static_cast<int>(IsDlgButtonChecked(d, id)); });
    };
    EXPECT_EQ(checked(THRU_OUTPUT_RADIO + block()->thruOutIndex), 1);

    // Thru off: the choice is only recorded.
    session().run_task([&] {
        SendMessage(dialog(), WM_COMMAND, THRU_OUTPUT_RADIO + 1, 0);
        return 0;
    });
    EXPECT_EQ(block()->thruOutIndex, 1);
    EXPECT_TRUE(first.commands.empty());
    // Thru on: switched off and on again around the change.
    block()->thruOn = 1;
    session().run_task([&] {
        SendMessage(dialog(), WM_COMMAND, THRU_OUTPUT_RADIO + 2, 0);
        return 0;
    });
    block()->thruOn = 0;
    EXPECT_EQ(block()->thruOutIndex, 2);
    EXPECT_EQ(checked(THRU_OUTPUT_RADIO + 2), 1);
    EXPECT_EQ(checked(THRU_OUTPUT_RADIO + 1), 0);
    EXPECT_EQ(first.commands, (std::vector<WPARAM>{IDM_THRU, IDM_THRU}));
    session().key(VK_RETURN);
    session().run_until_idle();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(block()->thruOutId, block()->seqTracks[2].portId);
}

// A program's port-slot template: three sequence rows, three slot columns.
constexpr DialogItemTemplate kSlotItems[] = {
    dlg_ltext("", SLOT_LABEL + 0, 10, 10, 80, 8),
    dlg_ltext("", SLOT_LABEL + 1, 10, 20, 80, 8),
    dlg_ltext("", SLOT_LABEL + 2, 10, 30, 80, 8),
    dlg_radiobutton("", SLOT1_RADIO + 0, 100, 10, 10, 8),
    dlg_radiobutton("", SLOT1_RADIO + 1, 100, 20, 10, 8),
    dlg_radiobutton("", SLOT1_RADIO + 2, 100, 30, 10, 8),
    dlg_radiobutton("", SLOT2_RADIO + 0, 120, 10, 10, 8),
    dlg_radiobutton("", SLOT2_RADIO + 1, 120, 20, 10, 8),
    dlg_radiobutton("", SLOT2_RADIO + 2, 120, 30, 10, 8),
    dlg_radiobutton("", SLOT3_RADIO + 0, 140, 10, 10, 8),
    dlg_radiobutton("", SLOT3_RADIO + 1, 140, 20, 10, 8),
    dlg_radiobutton("", SLOT3_RADIO + 2, 140, 30, 10, 8),
    dlg_radiobutton("", SLOT1_RADIO + 3, 100, 40, 10, 8), // a row with no port
    dlg_defpushbutton("&OK", IDOK, 20, 60, 40, 14),
};
constexpr DialogTemplate kSlots = dialog_template(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 170,
                                                  80, "Slots", "MS Sans Serif", 8, kSlotItems);

BOOL CALLBACK slots_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    const BOOL result = PROCDS(&g_first->app, "Player", 2, dialog, message, wParam);
    if (message == WM_COMMAND && wParam == IDOK) {
        MODALDLGTERM(dialog, IDOK, &g_first->app);
    }
    return result;
}

TEST_F(SetupDialogs, PortSlotsActOnThePlaySlotAtOnceAndOnTheOthersAtOk) {
    const std::string ini = "[Global]\r\nConfigOut=" + port_id_text("Virtual Synth A") +
                            port_id_text("Virtual Synth B") + port_id_text("Virtual Synth C") +
                            "\r\n[Player1]\r\nOutSysEx=" + port_id_text("Virtual Synth C") + "\r\n";
    boot({}, ini);
    HTASK a = start_client("player");
    make_program(a, first, "Player");
    first.app.outSeqIndex = 1;
    session().start_task("slots", [&] {
        first.result =
            DialogBoxIndirectParam(HINSTANCE{}, &kSlots, first.app.hwndMain, slots_proc, 0);
        return 0;
    });
    session().run_until_idle();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(text(SLOT_LABEL + 2), "Virtual Synth C");
    EXPECT_FALSE(child(SLOT1_RADIO + 3)); // no fourth port
    auto checked = [&](int id) {
        HWND d = dialog();
        return session().run_task([&] { return static_cast<int>(IsDlgButtonChecked(d, id)); });
    };
    EXPECT_EQ(checked(SLOT1_RADIO + 2), 1); // slot 1 from the file: C
    EXPECT_EQ(checked(SLOT2_RADIO + 1), 1); // slot 2 is the play slot: the program's port
    auto press = [&](int id) {
        HWND d = dialog();
        session().run_task([&] {
            SendMessage(d, WM_COMMAND, id, 0);
            return 0;
        });
    };
    press(SLOT2_RADIO + 0);
    EXPECT_EQ(first.app.outSeqIndex, 0);
    EXPECT_EQ(first.app.outSeqId, block()->seqTracks[0].portId);
    press(SLOT1_RADIO + 1);
    EXPECT_EQ(first.app.outSeqIndex, 0);
    EXPECT_EQ(ini_text().find("[Player1]\r\nOutSysEx=" + port_id_text("Virtual Synth B")),
              std::string::npos);
    session().key(VK_RETURN);
    session().run_until_idle();
    EXPECT_FALSE(dialog());
    EXPECT_NE(ini_text().find("OutSysEx=" + port_id_text("Virtual Synth B")), std::string::npos)
        << ini_text();
    EXPECT_NE(ini_text().find("OutSysEx=" + port_id_text("Virtual Synth A")), std::string::npos)
        << ini_text();
}

} // namespace
} // namespace core_test
