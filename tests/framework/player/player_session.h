// A session for the player's tests: the real framework library with its
// host task, three virtual output devices in the output sequence and the
// virtual clock, and one client task that has started the framework as a
// program does and owns a window the player tells of a song's end.
#pragma once

#include "framework/engine/core.h"
#include "framework/engine/mff.h"
#include "framework/engine/player.h"
#include "ports/zymport.h"

#include "mmsystem/virtual/virtual_midi.h"
#include "testing/harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace player_test {

namespace vm = win16::mmsystem::virtual_midi;
using Kind = vm::Record::Kind;
using Track = std::vector<MidiEvent>;

// What still sounds on a device after everything it received: notes
// switched on and not off, and channels whose sustain pedal is down. Empty
// when the device is silent.
std::vector<std::string> still_sounding(const std::vector<vm::Record>& records);

// The short messages a device got, as "90 3C 40", in order.
std::vector<std::string> shorts(const std::vector<vm::Record>& records);
std::string describe(const std::vector<std::string>& lines);

MidiEvent note_on(DWORD delta, BYTE channel, BYTE key, BYTE velocity = 64);
MidiEvent note_off(DWORD delta, BYTE channel, BYTE key);
MidiEvent controller(DWORD delta, BYTE channel, BYTE number, BYTE value);
MidiEvent tempo(DWORD delta, DWORD microseconds);
// "90 3C 40" for a channel message as the device gets it.
std::string text_of(const MidiEvent& event);

class PlayerSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The devices of the output sequence, by index of `outputs`; before SetUp.
    std::vector<int> sequence = {0, 1, 2};

    // Runs fn in the client task and returns once every task is idle again.
    void run(std::function<void()> fn);
    // Has the client task run fn from its message loop and returns once
    // every task is idle: fn may still be waiting in a loop of its own (a
    // dialog that closes by timer).
    void post(std::function<void()> fn);
    void advance_ms(uint64_t ms);
    void settle();

    // Installs one track per sequence position (empty for none) as a
    // program installs a song, resolution ticks per quarter note.
    void install(const std::vector<Track>& tracks, WORD resolution = 120);
    // Moves the clock in steps of 10 ms until the notify window has been
    // told of n song ends, at most max_ms; false if it was not.
    bool run_until_songs_done(int n, uint64_t max_ms);
    int songs_done();

    DllBlock* block = nullptr;
    AppBlock* app = nullptr;
    HWND notify{};
    HTASK task{};
    std::vector<std::shared_ptr<vm::VirtualOutput>> outputs;
    std::shared_ptr<vm::VirtualInput> thruInput;
    std::unique_ptr<win16::testing::Session> session;

private:
    static LRESULT client_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void task_setup();
    std::mutex m_mutex;
    int m_songsDone = 0;
};

} // namespace player_test
