#include "port_session.h"

#include <cstdio>

namespace port_test {

namespace {

constexpr const char* kClientClass = "PortTestClient";

PortSession* g_session = nullptr;

const char* message_name(UINT message) {
    switch (message) {
    case MM_MIM_DATA:
        return "MM_MIM_DATA";
    case WM_PORT_SENDLONG:
        return "WM_PORT_SENDLONG";
    case WM_SYNC_BEAT:
        return "WM_SYNC_BEAT";
    case WM_PORT_REFILL:
        return "WM_PORT_REFILL";
    case WM_SYNC_DONE:
        return "WM_SYNC_DONE";
    default:
        return "?";
    }
}

} // namespace

std::string describe(const Posted& posted) {
    char text[96];
    std::snprintf(text, sizeof text, "%llu %s(0x%X) w=%u l=%p",
                  static_cast<unsigned long long>(posted.time_us), message_name(posted.message),
                  posted.message, posted.wParam, reinterpret_cast<void*>(posted.lParam));
    return text;
}

std::string describe(const std::vector<Posted>& list) {
    std::string text;
    for (const Posted& p : list) {
        text += "\n  " + describe(p);
    }
    return text.empty() ? "\n  (none)" : text;
}

std::string describe(const std::vector<vm::Record>& records) {
    std::string text;
    for (const vm::Record& r : records) {
        text += "\n  " + vm::to_string(r);
    }
    return text.empty() ? "\n  (none)" : text;
}

std::vector<Bytes> shorts(const std::vector<vm::Record>& records) {
    std::vector<Bytes> result;
    for (const vm::Record& r : records) {
        if (r.kind == Kind::Short) {
            result.push_back(r.bytes);
        }
    }
    return result;
}

void PortSession::SetUp() {
    g_session = this;
    m_session = std::make_unique<win16::testing::Session>();
    for (const char* name : {"Virtual Out A", "Virtual Out B", "Virtual Out C"}) {
        outputs.push_back(m_session->add_virtual_output(name));
    }
    inputs.push_back(m_session->add_virtual_input("Virtual In A"));
    m_task = m_session->start_client("porttest", [this] { task_setup(); });
    ASSERT_TRUE(m_task);
    ASSERT_TRUE(m_hwnd) << "the client task could not create its window";
    ASSERT_GE(static_cast<uint16_t>(library), 32) << "ZYMPORT did not load";
}

void PortSession::TearDown() {
    m_session.reset();
    g_session = nullptr;
}

void PortSession::task_setup() {
    library = LoadLibrary("ZYMPORT");
    WNDCLASS wc{};
    wc.lpfnWndProc = client_proc;
    wc.lpszClassName = kClientClass;
    RegisterClass(&wc);
    m_hwnd = CreateWindow(kClientClass, kClientClass, 0, 0, 0, 10, 10, HWND{}, HMENU{}, HINSTANCE{},
                          nullptr);
}

LRESULT PortSession::client_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    PortSession* self = g_session;
    if (self && (message == MM_MIM_DATA || message == WM_PORT_REFILL || message == WM_SYNC_BEAT ||
                 message == WM_SYNC_DONE || message == WM_PORT_SENDLONG)) {
        std::function<void(LPARAM)> handler;
        {
            std::lock_guard lock(self->m_mutex);
            self->m_posted.push_back({win16::kernel::now_us(), message, wParam, lParam});
            auto it = self->m_handlers.find(message);
            if (it != self->m_handlers.end()) {
                handler = it->second;
            }
        }
        if (handler) {
            handler(lParam);
        }
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void PortSession::run(std::function<void()> fn) {
    m_session->call_in(m_task, std::move(fn));
}

void PortSession::advance_ms(uint64_t ms) {
    m_session->advance(static_cast<uint32_t>(ms));
}

void PortSession::settle() {
    ASSERT_TRUE(m_session->run_until_idle());
}

std::vector<Posted> PortSession::posted() {
    std::lock_guard lock(m_mutex);
    return m_posted;
}

std::vector<Posted> PortSession::posted(UINT message) {
    std::lock_guard lock(m_mutex);
    std::vector<Posted> result;
    for (const Posted& p : m_posted) {
        if (p.message == message) {
            result.push_back(p);
        }
    }
    return result;
}

void PortSession::clear_posted() {
    std::lock_guard lock(m_mutex);
    m_posted.clear();
}

void PortSession::on_message(UINT message, std::function<void(LPARAM)> handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[message] = std::move(handler);
}

} // namespace port_test
