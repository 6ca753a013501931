#include "player_session.h"

#include "kernel/clock.h"

#include "framework/engine/loader.h"

#include <win16/kernel.h>
#include <win16/shell.h>
#include <win16/user.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace player_test {

namespace {

constexpr const char* kClientClass = "PlayerTestClient";
constexpr UINT kPostedCall = WM_USER + 0x300;
PlayerSession* g_session = nullptr;

// The port id the framework computes for a device name.
int port_id(const std::string& name) {
    int sum = 0;
    for (char c : name) {
        sum += static_cast<signed char>(c);
    }
    return sum & 0xFFFF;
}

} // namespace

std::vector<std::string> still_sounding(const std::vector<vm::Record>& records) {
    std::set<std::pair<int, int>> notes;
    std::set<int> pedals;
    for (const vm::Record& r : records) {
        if (r.kind != Kind::Short || r.bytes.size() < 3) {
            continue;
        }
        const int kind = r.bytes[0] & 0xF0;
        const int channel = r.bytes[0] & 0x0F;
        if (kind == 0x90 && r.bytes[2] > 0) {
            notes.insert({channel, r.bytes[1]});
        } else if (kind == 0x80 || kind == 0x90) {
            notes.erase({channel, r.bytes[1]});
        } else if (kind == 0xB0 && r.bytes[1] == 64) {
            if (r.bytes[2] >= 64) {
                pedals.insert(channel);
            } else {
                pedals.erase(channel);
            }
        } else if (kind == 0xB0 && r.bytes[1] == 121) {
            pedals.erase(channel); // Reset All Controllers lifts the pedal
        }
    }
    std::vector<std::string> left;
    for (auto [channel, key] : notes) {
        left.push_back("note " + std::to_string(key) + " on channel " + std::to_string(channel));
    }
    for (int channel : pedals) {
        left.push_back("sustain on channel " + std::to_string(channel));
    }
    return left;
}

std::vector<std::string> shorts(const std::vector<vm::Record>& records) {
    std::vector<std::string> out;
    for (const vm::Record& r : records) {
        if (r.kind == Kind::Short) {
            std::string text;
            for (uint8_t b : r.bytes) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", b);
                text += hex;
            }
            out.push_back(text);
        }
    }
    return out;
}

std::string describe(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "\n  " + line;
    }
    return text.empty() ? "\n  (none)" : text;
}

MidiEvent note_on(DWORD delta, BYTE channel, BYTE key, BYTE velocity) {
    return {delta, static_cast<BYTE>(0x90 | channel), key, velocity, 0};
}
MidiEvent note_off(DWORD delta, BYTE channel, BYTE key) {
    return {delta, static_cast<BYTE>(0x80 | channel), key, 0, 0};
}
MidiEvent controller(DWORD delta, BYTE channel, BYTE number, BYTE value) {
    return {delta, static_cast<BYTE>(0xB0 | channel), number, value, 0};
}
MidiEvent tempo(DWORD delta, DWORD microseconds) {
    return {delta, MIDIEVENT_TEMPO, static_cast<BYTE>(microseconds >> 16),
            static_cast<BYTE>(microseconds >> 8), static_cast<BYTE>(microseconds)};
}
std::string text_of(const MidiEvent& e) {
    char text[16];
    const int kind = e.status & 0xF0;
    if (kind == 0xC0 || kind == 0xD0) {
        std::snprintf(text, sizeof text, "%02X %02X", e.status, e.data1);
    } else {
        std::snprintf(text, sizeof text, "%02X %02X %02X", e.status, e.data1, e.data2);
    }
    return text;
}

void PlayerSession::SetUp() {
    g_session = this;
    session = std::make_unique<win16::testing::Session>();
    const char* names[] = {"Virtual Out A", "Virtual Out B", "Virtual Out C"};
    for (const char* name : names) {
        outputs.push_back(session->add_virtual_output(name));
    }
    thruInput = session->add_virtual_input("Virtual In A");
    std::string configOut;
    for (int device : sequence) {
        char id[8];
        std::snprintf(id, sizeof id, "%04i", port_id(names[device]));
        configOut += id;
    }
    const char* windir = std::getenv("ZYM_WINDIR");
    ASSERT_TRUE(windir);
    std::ofstream(std::filesystem::path(windir) / "ZYMMIDI.INI")
        << "[Global]\r\nConfigOut=" << configOut << "\r\n";
    task = session->start_client("player", [this] { task_setup(); });
    ASSERT_TRUE(task);
    ASSERT_TRUE(notify) << "the client task could not create its window";
    ASSERT_TRUE(block && block->initDone && block->portsOpen)
        << "the framework did not start with its ports open" << session->debug_output();
    ASSERT_EQ(block->seqPortCount, sequence.size());
    for (auto& output : outputs) {
        output->clear_records(); // Local Control off from the start
    }
}

void PlayerSession::TearDown() {
    if (session && task && app) {
        run([this] { TERMDLL(notify, HWND{}); });
        advance_ms(100);
    }
    session.reset();
    g_session = nullptr;
}

void PlayerSession::task_setup() {
    if (static_cast<uint16_t>(LoadLibrary("ZYMCORE")) < 32) {
        return;
    }
    if (GETDLLVER(DLL_VERSION, "PlayerTest") != DLL_VERSION) {
        return;
    }
    app = static_cast<AppBlock*>(GlobalLock(GlobalAlloc(GHND, APPBLOCK_SIZE_YULECAL)));
    app->dllBlock = GETDLLBLOCKADDR();
    WNDCLASS wc{};
    wc.lpfnWndProc = client_proc;
    wc.lpszClassName = kClientClass;
    RegisterClass(&wc);
    notify = CreateWindow(kClientClass, kClientClass, WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, HWND{},
                          HMENU{}, HINSTANCE{}, nullptr);
    DragAcceptFiles(notify, TRUE);
    app->hwndMain = notify;
    app->hwndActive = notify;
    WAITFORDLLSTOINIT(app->dllBlock);
    block = app->dllBlock;
}

LRESULT PlayerSession::client_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ZYM_SONGDONE && g_session) {
        std::lock_guard lock(g_session->m_mutex);
        ++g_session->m_songsDone;
        return 0;
    }
    if (message == WM_ENDSESSION && wParam && g_session && g_session->app) {
        TERMDLL(hwnd, HWND{}); // as a program does when the session ends
        return 0;
    }
    if (message == WM_COMMAND && wParam == IDM_LOCAL && g_session) {
        PROCESSTOGGLELOCAL(g_session->block, HWND{}); // as a program's Local command does
        return 0;
    }
    if (message == kPostedCall) {
        std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lParam));
        (*fn)();
        return 0;
    }
    if (message == WM_DROPFILES && g_session) {
        const auto drop = HDROP(static_cast<uint16_t>(wParam));
        PROCDROPFILES(drop, g_session->app, hwnd, "PlayerTest");
        DragFinish(drop);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void PlayerSession::run(std::function<void()> fn) {
    session->call_in(task, std::move(fn));
}

void PlayerSession::post(std::function<void()> fn) {
    auto* call = new std::function<void()>(std::move(fn));
    run([&] { PostMessage(notify, kPostedCall, 0, reinterpret_cast<LPARAM>(call)); });
}

void PlayerSession::advance_ms(uint64_t ms) {
    session->advance(static_cast<uint32_t>(ms));
}

void PlayerSession::settle() {
    ASSERT_TRUE(session->run_until_idle());
}

void PlayerSession::install(const std::vector<Track>& tracks, WORD resolution) {
    run([&] {
        INITTEMPMFFVARS(app);
        for (size_t k = 0; k < tracks.size(); ++k) {
            if (tracks[k].empty()) {
                continue;
            }
            MidiEvent* events = ALLOCHPMBUFFER(static_cast<DWORD>(tracks[k].size()));
            std::copy(tracks[k].begin(), tracks[k].end(), events);
            block->seqTracks[k].pendingEvents = events;
            block->seqTracks[k].pendingCount = static_cast<DWORD>(tracks[k].size());
        }
        block->resolution = resolution;
        PROCGOODMFF(app);
    });
}

bool PlayerSession::run_until_songs_done(int n, uint64_t max_ms) {
    for (uint64_t t = 0; t < max_ms; t += 10) {
        if (songs_done() >= n) {
            return true;
        }
        advance_ms(10);
    }
    return songs_done() >= n;
}

int PlayerSession::songs_done() {
    std::lock_guard lock(m_mutex);
    return m_songsDone;
}

} // namespace player_test
