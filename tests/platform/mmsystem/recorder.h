// What a device told its client, in order, for notification tests.
#pragma once

#include "win16/mmsystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

struct Notification {
    WORD handle;
    UINT message;
    DWORD_PTR instance;
    DWORD_PTR param1;
    DWORD_PTR param2;

    friend bool operator==(const Notification&, const Notification&) = default;
};

inline std::string describe(const Notification& n) {
    const char* name = "?";
    switch (n.message) {
    case MOM_OPEN:
        name = "MOM_OPEN";
        break;
    case MOM_CLOSE:
        name = "MOM_CLOSE";
        break;
    case MOM_DONE:
        name = "MOM_DONE";
        break;
    case MIM_OPEN:
        name = "MIM_OPEN";
        break;
    case MIM_CLOSE:
        name = "MIM_CLOSE";
        break;
    case MIM_DATA:
        name = "MIM_DATA";
        break;
    case MIM_LONGDATA:
        name = "MIM_LONGDATA";
        break;
    case MIM_ERROR:
        name = "MIM_ERROR";
        break;
    case MIM_LONGERROR:
        name = "MIM_LONGERROR";
        break;
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s handle %u instance %#lx p1 %#lx p2 %lu", name, n.handle,
                  static_cast<unsigned long>(n.instance), static_cast<unsigned long>(n.param1),
                  static_cast<unsigned long>(n.param2));
    return text;
}

class Recorder {
public:
    static Recorder& instance() {
        static Recorder recorder;
        return recorder;
    }

    static void callback(HANDLE device, UINT message, DWORD_PTR user, DWORD_PTR param1,
                         DWORD_PTR param2) {
        Recorder& self = instance();
        std::lock_guard lock(self.m_mutex);
        self.m_seen.push_back({device.value, message, user, param1, param2});
    }

    static DWORD_PTR address() { return reinterpret_cast<DWORD_PTR>(&Recorder::callback); }

    // Everything since the last take.
    std::vector<Notification> take() {
        std::lock_guard lock(m_mutex);
        std::vector<Notification> seen;
        seen.swap(m_seen);
        return seen;
    }

private:
    std::mutex m_mutex;
    std::vector<Notification> m_seen;
};

// Compares with the expected sequence and shows the whole actual one when
// they differ.
inline void expect_notifications(const std::vector<Notification>& expected, const char* where) {
    const std::vector<Notification> actual = Recorder::instance().take();
    if (actual == expected) {
        return;
    }
    std::string text = std::string(where) + ": expected\n";
    for (const auto& n : expected) {
        text += "  " + describe(n) + "\n";
    }
    text += "got\n";
    for (const auto& n : actual) {
        text += "  " + describe(n) + "\n";
    }
    ADD_FAILURE() << text;
}
