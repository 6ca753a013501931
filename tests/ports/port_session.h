// A session for the port library's tests: virtual MIDI devices on the
// virtual clock, and one client task that has loaded ZYMPORT, owns a client
// window that records the messages the library posts to it, and runs the
// test's calls inside the task (hidden windows belong to the task that opens
// a port, and its message loop sends the long messages).
#pragma once

#include "ports/zymport.h"

#include "kernel/clock.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "mmsystem/virtual/virtual_midi.h"
#include "testing/harness.h"

#include <win16/kernel.h>
#include <win16/user.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace port_test {

namespace vm = win16::mmsystem::virtual_midi;
using Kind = vm::Record::Kind;

struct Posted {
    uint64_t time_us;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;

    friend bool operator==(const Posted&, const Posted&) = default;
};

std::string describe(const Posted& posted);
std::string describe(const std::vector<Posted>& list);
std::string describe(const std::vector<vm::Record>& records);

// Short messages as the device got them, without times: {0x90, 0x3C, 0x40}.
using Bytes = std::vector<uint8_t>;
std::vector<Bytes> shorts(const std::vector<vm::Record>& records);

class PortSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs fn in the client task and returns once every task is idle again.
    void run(std::function<void()> fn);
    // Moves the virtual clock on; every deadline on the way (timer periods,
    // long-message completions) fires at its time.
    void advance_ms(uint64_t ms);
    // Lets the tasks handle what is posted, with the clock standing still.
    void settle();

    // What the client window received, in order; and a clean sheet.
    std::vector<Posted> posted();
    std::vector<Posted> posted(UINT message);
    void clear_posted();
    // Called in the client task when the message arrives, after it is recorded.
    void on_message(UINT message, std::function<void(LPARAM)> handler);

    HWND client() const { return m_hwnd; }

    std::vector<std::shared_ptr<vm::VirtualOutput>> outputs;
    std::vector<std::shared_ptr<vm::VirtualInput>> inputs;
    HINSTANCE library{};

private:
    static LRESULT client_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void task_setup();

    std::unique_ptr<win16::testing::Session> m_session;
    HTASK m_task{};
    HWND m_hwnd{};
    std::mutex m_mutex;
    std::vector<Posted> m_posted;
    std::map<UINT, std::function<void(LPARAM)>> m_handlers;
};

} // namespace port_test
