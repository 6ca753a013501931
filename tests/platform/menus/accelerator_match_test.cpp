// Which keystrokes an accelerator table turns into commands.
#include <gtest/gtest.h>

#include "user/menu/accelerators.h"

namespace {

using win16::user::menu::KeyModifiers;
using win16::user::menu::match_accelerator;

TEST(AcceleratorMatch, ExactModifiersVirtualKeysAndCharacters) {
    const std::vector<ACCEL> table = {
        {FVIRTKEY, VK_F1, 1825},
        {FVIRTKEY | FCONTROL, 'M', 1287},
        {FVIRTKEY | FCONTROL | FSHIFT, 'M', 1300},
        {FVIRTKEY | FALT, VK_F4, 1229},
        {0, '?', 1400},
        {FALT, 'x', 1401},
    };
    const KeyModifiers none{};
    const KeyModifiers ctrl{false, true, false};
    const KeyModifiers ctrl_shift{true, true, false};
    struct Case {
        const char* name;
        UINT message;
        WPARAM key;
        KeyModifiers mods;
        std::optional<WORD> command;
    };
    const Case cases[] = {
        {"F1", WM_KEYDOWN, VK_F1, none, 1825},
        {"Ctrl+F1 is not F1", WM_KEYDOWN, VK_F1, ctrl, std::nullopt},
        {"Ctrl+M", WM_KEYDOWN, 'M', ctrl, 1287},
        {"Ctrl+Shift+M is its own entry", WM_KEYDOWN, 'M', ctrl_shift, 1300},
        {"M alone", WM_KEYDOWN, 'M', none, std::nullopt},
        {"Alt+F4 arrives as a system key", WM_SYSKEYDOWN, VK_F4, none, 1229},
        {"F4 without Alt", WM_KEYDOWN, VK_F4, none, std::nullopt},
        {"key up never matches", WM_KEYUP, VK_F1, none, std::nullopt},
        {"a character entry", WM_CHAR, '?', none, 1400},
        {"a character entry is no virtual key", WM_KEYDOWN, '?', none, std::nullopt},
        {"Alt character", WM_SYSCHAR, 'x', none, 1401},
        {"the same character without Alt", WM_CHAR, 'x', none, std::nullopt},
        {"other messages", WM_LBUTTONDOWN, VK_F1, none, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(match_accelerator(table, c.message, c.key, c.mods), c.command) << c.name;
    }
}

TEST(AcceleratorMatch, FirstEntryWins) {
    const std::vector<ACCEL> table = {{FVIRTKEY, VK_F2, 1}, {FVIRTKEY, VK_F2, 2}};
    EXPECT_EQ(match_accelerator(table, WM_KEYDOWN, VK_F2, {}), std::optional<WORD>(1));
}

} // namespace
