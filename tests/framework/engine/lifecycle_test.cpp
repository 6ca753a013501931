// The library's life in a session: the entry starts the host task once,
// clients wait for INITDLL and end with TERMDLL, the last one ends the host
// task, which saves the configuration; INITDLL's outcomes; the version
// check; the lock.
#include "core_session.h"

#include <win16/mmsystem.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

namespace core_test {
namespace {

namespace fs = std::filesystem;

std::vector<Bytes> local_control(BYTE value) {
    std::vector<Bytes> messages;
    for (BYTE channel = 0; channel < 16; ++channel) {
        messages.push_back({static_cast<uint8_t>(0xB0 + channel), 122, value});
    }
    return messages;
}

using Lifecycle = CoreSession;

TEST_F(Lifecycle, TwoClientsOneAfterTheOtherAndTheLastEndsTheHostTask) {
    const std::string a = port_id_text("Virtual Synth A");
    const std::string b = port_id_text("Virtual Synth B");
    boot({}, "[Global]\r\nConfigOut=" + b + a + "\r\n");
    const std::string original = ini_text();
    HTASK first = start_client("first");
    ASSERT_TRUE(block());
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(block()->initDone, 1);
    EXPECT_EQ(block()->initOk, 1);
    EXPECT_EQ(block()->dllVersion, 29);
    EXPECT_EQ(block()->portsOpen, 1);
    const HWND host = host_window();
    ASSERT_TRUE(host);
    EXPECT_EQ(block()->hwndTask, host);
    EXPECT_EQ(block()->hwndMidi, session().find(ZYM_HIDDEN_CLASS));
    EXPECT_EQ(block()->registeredMessage, RegisterWindowMessage(ZYM_REGISTERED_MESSAGE_NAME));

    struct stat image {};
    ASSERT_EQ(lstat(image_path().c_str(), &image), 0) << image_path();
    EXPECT_TRUE(S_ISREG(image.st_mode));
    EXPECT_EQ(image.st_mode & 07777, 0700u);

    // Local Control off on every channel of every sequence port, once.
    EXPECT_EQ(shorts(*outputs[1]), local_control(0));
    EXPECT_EQ(shorts(*outputs[0]), local_control(0));
    EXPECT_TRUE(shorts(*outputs[2]).empty());
    EXPECT_EQ(block()->localOn, 0);

    HTASK second = start_client("second");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(host_window(), host);
    EXPECT_EQ(count_windows(session().window_tree(), "ZymTask"), 1) << "the entry ran again";
    struct stat again {};
    ASSERT_EQ(lstat(image_path().c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, image.st_ino) << "the image was written again";
    EXPECT_EQ(outputs[1]->open_count(), 1);

    // The ending client is no longer told of song ends; nothing else stops.
    const HWND firstWindow = HWND(static_cast<uint16_t>(0x1234));
    const HWND secondWindow = HWND(static_cast<uint16_t>(0x1235));
    block()->playNotifyWindow = secondWindow;
    run(first, [firstWindow] { TERMDLL(firstWindow, HWND()); });
    EXPECT_EQ(block()->playNotifyWindow, secondWindow);
    block()->playNotifyWindow = firstWindow;
    end_client(first, firstWindow);
    EXPECT_EQ(block()->playNotifyWindow, HWND());
    EXPECT_EQ(host_window(), host) << "another client remains";
    EXPECT_TRUE(outputs[1]->is_open());
    EXPECT_EQ(ini_text(), original) << "saved before the host task ended";

    end_client(second);
    EXPECT_FALSE(host_window());
    EXPECT_FALSE(session().find(ZYM_HIDDEN_CLASS));
    EXPECT_FALSE(outputs[0]->is_open());
    EXPECT_FALSE(outputs[1]->is_open());
    EXPECT_EQ(outputs[1]->close_count(), 1);
    const std::string ini = ini_text();
    EXPECT_NE(ini.find("ConfigOut=" + b + a), std::string::npos) << ini;
    EXPECT_NE(ini.find("InThru=" + port_id_text("Virtual Keys")), std::string::npos) << ini;
    EXPECT_NE(ini.find("OutThru=0000"), std::string::npos) << ini;
    EXPECT_FALSE(fs::exists(fs::symlink_status(image_path())));
    EXPECT_FALSE(fs::exists(fs::path(image_path()).parent_path()));
}

TEST_F(Lifecycle, LastClientThatYieldsBeforeItHasGoneStillGetsTheFullShutdown) {
    boot({}, "[Global]\r\nConfigOut=" + port_id_text("Virtual Synth B") + "\r\n");
    HTASK client = start_client("client");
    ASSERT_TRUE(host_window());
    // TERMDLL, then back to the message loop: the host task gets its
    // terminate message while the client still holds the library.
    run(client, [] { TERMDLL(HWND(), HWND()); });
    EXPECT_TRUE(ini_text().find("InThru=") == std::string::npos) << "nothing saved yet";
    const HINSTANCE lib = library(client);
    run(client, [lib] {
        FreeLibrary(lib);
        PostQuitMessage(0);
    });
    advance_ms(200);
    EXPECT_FALSE(host_window());
    EXPECT_FALSE(outputs[1]->is_open());
    const std::string ini = ini_text();
    EXPECT_NE(ini.find("ConfigOut=" + port_id_text("Virtual Synth B")), std::string::npos) << ini;
    EXPECT_NE(ini.find("InThru="), std::string::npos) << "the configuration was not saved: " << ini;
}

// The thru input the user chose, absent for one run, is saved as it was
// read; one that is there is saved by its id as ever.
TEST_F(Lifecycle, AbsentThruInputIsSavedAsItWasRead) {
    boot({{"Virtual Synth A"}, {"Virtual Keys", "Other Keys"}},
         "[Global]\r\nConfigOut=" + port_id_text("Virtual Synth A") +
             "\r\nInThru=" + port_id_text("Gone Keys") + "\r\nOutThru=0102\r\n");
    HTASK client = start_client("client");
    ASSERT_TRUE(block());
    EXPECT_EQ(block()->thruInDevice, 0);
    end_client(client);
    const std::string ini = ini_text();
    EXPECT_NE(ini.find("InThru=" + port_id_text("Gone Keys") + "\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("OutThru=0102\r\n"), std::string::npos) << ini;
}

struct InitCase {
    const char* name;
    Devices devices;
    std::string ini;
    std::function<void(CoreSession&)> prepare; // before the first client
    const char* box;                           // INITDLL's error text, or null
    WORD midiOutPresent;
    WORD portsOpen;
    WORD outputDeviceCount;
    std::vector<int16_t> sequence;             // seqDevices
    std::optional<std::string> savedConfigOut; // nullopt: nothing written
};

std::vector<std::string> ten_devices() {
    std::vector<std::string> names;
    for (int i = 1; i <= 10; ++i) {
        names.push_back("Virtual Synth " + std::to_string(i));
    }
    return names;
}

const std::string kSavedBA = "[Global]\r\nConfigOut=" + port_id_text("Virtual Synth B") +
                             port_id_text("Virtual Synth A") + "\r\n";

std::vector<UINT> g_timers;

const InitCase kInitCases[] = {
    {"NoOutputDevice",
     {{}, {"Virtual Keys"}},
     "",
     {},
     "No MIDI output devices--MIDI disabled",
     0,
     0,
     0,
     {},
     std::nullopt},
    {"MapperAndTenDevicesMapperLast",
     {ten_devices(), {}},
     "[Global]\r\nConfigOut=" + port_id_text("MIDI Mapper") + port_id_text("Virtual Synth 2") +
         "\r\n",
     {},
     nullptr,
     1,
     1,
     10,
     {-1, 1},
     port_id_text("MIDI Mapper") + port_id_text("Virtual Synth 2")},
    {"TenthDeviceIsBehindTheMapper",
     {ten_devices(), {}},
     "[Global]\r\nConfigOut=" + port_id_text("Virtual Synth 10") + "\r\n",
     {},
     nullptr,
     1,
     1,
     10,
     {0},
     port_id_text("Virtual Synth 10")},
    {"RefusingDeviceFallsBackToDeviceZero",
     {},
     kSavedBA,
     [](CoreSession& s) { s.outputs[1]->refuse_open(MMSYSERR_ALLOCATED); },
     nullptr,
     1,
     1,
     4,
     {0},
     port_id_text("Virtual Synth B") + port_id_text("Virtual Synth A")},
    {"NoDeviceOpens",
     {},
     kSavedBA,
     [](CoreSession& s) {
         for (auto& out : s.outputs) {
             out->refuse_open(MMSYSERR_ALLOCATED);
         }
     },
     "Cannot open MIDI Output Ports--MIDI disabled",
     1,
     0,
     4,
     {0},
     port_id_text("Virtual Synth B") + port_id_text("Virtual Synth A")},
    // A port that is not there this run: the first device plays, and the
    // user's sequence is saved as it was, the absent port in its place.
    {"AbsentPortKeepsItsPlace",
     {},
     "[Global]\r\nConfigOut=" + port_id_text("Virtual Synth B") + port_id_text("Gone Synth") +
         port_id_text("Virtual Synth A") + "\r\n",
     {},
     nullptr,
     1,
     1,
     4,
     {0},
     port_id_text("Virtual Synth B") + port_id_text("Gone Synth") +
         port_id_text("Virtual Synth A")},
    // Every multimedia timer event is taken: the clock cannot run. The
    // saved sequence was never read, so it must not be overwritten.
    {"NoSyncDevice",
     {},
     kSavedBA,
     [](CoreSession&) {
         for (UINT id; (id = timeSetEvent(
                            60000, 0, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}, 0, 0));) {
             g_timers.push_back(id);
         }
     },
     "Cannot open sync device--MIDI disabled",
     1,
     0,
     4,
     {},
     std::nullopt},
};

void PrintTo(const InitCase& c, std::ostream* os) {
    *os << c.name;
}

class InitOutcome : public CoreSession, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitOutcome, BoxStateAndWhatIsSaved) {
    const InitCase& c = GetParam();
    boot(c.devices, c.ini);
    if (c.prepare) {
        c.prepare(*this);
    }
    HTASK client = start_client("client");
    for (UINT id : g_timers) {
        timeKillEvent(id);
    }
    ASSERT_TRUE(block());
    if (c.box) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "ZYM MIDI");
        EXPECT_EQ(boxes[0].text, c.box);
    } else {
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    }
    EXPECT_EQ(block()->initOk, 1);
    EXPECT_EQ(block()->initDone, 1);
    EXPECT_EQ(block()->midiOutPresent, c.midiOutPresent);
    EXPECT_EQ(block()->portsOpen, c.portsOpen);
    EXPECT_EQ(block()->outputDeviceCount, c.outputDeviceCount);
    std::vector<int16_t> sequence(block()->seqDevices, block()->seqDevices + block()->seqPortCount);
    EXPECT_EQ(sequence, c.sequence);
    if (c.sequence.size() == 2 && c.sequence[0] == -1) {
        EXPECT_EQ(block()->mapperPresent, 1);
        EXPECT_STREQ(block()->seqTracks[0].portName, "MIDI Mapper");
    }

    const std::string before = ini_text();
    end_client(client);
    EXPECT_FALSE(host_window());
    const std::string after = ini_text();
    if (c.savedConfigOut) {
        EXPECT_NE(after.find("ConfigOut=" + *c.savedConfigOut + "\r\n"), std::string::npos)
            << after;
    } else {
        EXPECT_EQ(after, before) << "nothing is saved";
    }
}

INSTANTIATE_TEST_SUITE_P(Init, InitOutcome, ::testing::ValuesIn(kInitCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct VersionCase {
    WORD requested;
    const char* asked;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.requested;
}

class VersionCheck : public CoreSession, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionCheck, WrongVersionNamesTheLibraryAndBothVersions) {
    boot();
    start_client("client");
    WORD result = 0xFFFF;
    const WORD requested = GetParam().requested;
    session().start_task("version", [&] {
        result = GETDLLVER(requested, "Carol Tester");
        return 0;
    });
    const std::vector<Box> shown = close_boxes();
    session().run_until_idle();
    EXPECT_EQ(result, 0);
    ASSERT_EQ(shown.size(), 1u);
    char path[260];
    GetModuleFileName(HINSTANCE(GetModuleHandle("ZYMCORE")), path, sizeof path);
    EXPECT_EQ(shown[0].caption, "Carol Tester");
    EXPECT_EQ(shown[0].text,
              std::string("Invalid ZYMCORE.DLL loaded in memory.\n\n") + path +
                  " is compatible with versions 0.029 through 0.029, but Carol Tester has "
                  "requested version " +
                  GetParam().asked +
                  ".\n\nBe sure that you have only one copy of ZYMCORE.DLL and ZYMPORT.DLL and "
                  "that they are in the Quavix Systems directory (normally C:\\QUAVIX).");
}

INSTANTIATE_TEST_SUITE_P(Version, VersionCheck,
                         ::testing::Values(VersionCase{28, "0.028"}, VersionCase{30, "0.03"}),
                         [](const auto& info) {
                             return "Requested" + std::to_string(info.param.requested);
                         });

TEST_F(Lifecycle, RightVersionShowsNothingUnlessTheRightButtonIsDown) {
    boot();
    start_client("client");
    WORD result = 0;
    session().start_task("version", [&] {
        result = GETDLLVER(29, "Carol Tester");
        return 0;
    });
    EXPECT_TRUE(close_boxes().empty());
    EXPECT_EQ(result, 29);

    session().press(10, 10, win16::testing::Button::Right);
    session().start_task("version", [&] {
        result = GETDLLVER(29, "Carol Tester");
        return 0;
    });
    const std::vector<Box> shown = close_boxes();
    session().run_until_idle();
    session().release(10, 10, win16::testing::Button::Right);
    EXPECT_EQ(result, 29);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "ZYMCORE.DLL ver--req: 0.029   lo: 0.029   hi: 0.029");
}

// A client window as the programs of the family answer the lock: their
// window follows the long parameter.
UINT g_registered = 0;
LRESULT lock_follower(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_registered && message == g_registered && wParam == REGMSG_LOCK) {
        EnableWindow(hwnd, lParam != 0);
        return 1;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(Lifecycle, LockDisablesEveryTopLevelWindowOfEveryClientAndUnlockEnablesThem) {
    boot();
    HTASK clients[2] = {start_client("first"), start_client("second")};
    g_registered = block()->registeredMessage;
    std::vector<HWND> windows;
    for (HTASK client : clients) {
        run(client, [&windows] {
            WNDCLASS wc{};
            wc.lpfnWndProc = lock_follower;
            wc.lpszClassName = "LockFollower";
            RegisterClass(&wc);
            for (int i = 0; i < 2; ++i) {
                windows.push_back(CreateWindow("LockFollower", "follower", WS_OVERLAPPED, 0, 0, 50,
                                               50, HWND(), HMENU(), HINSTANCE(), nullptr));
            }
        });
    }
    auto enabled = [&] {
        std::vector<bool> states;
        for (HWND w : windows) {
            bool on = false;
            for (const auto& info : session().window_tree()) {
                if (info.hwnd == w) {
                    on = info.enabled;
                }
            }
            states.push_back(on);
        }
        return states;
    };
    ASSERT_EQ(windows.size(), 4u);
    EXPECT_EQ(enabled(), std::vector<bool>(4, true));
    run(clients[0], [this] { LOCKTHEDLL(block(), 1); });
    EXPECT_EQ(block()->locked, 1);
    EXPECT_EQ(enabled(), std::vector<bool>(4, false));
    run(clients[1], [this] { LOCKTHEDLL(block(), 0); });
    EXPECT_EQ(block()->locked, 0);
    EXPECT_EQ(enabled(), std::vector<bool>(4, true));
}

} // namespace
} // namespace core_test

namespace core_test {
namespace {

class ScreenMeasure : public CoreSession, public ::testing::WithParamInterface<int> {};

TEST_P(ScreenMeasure, InitMeasuresTheScreen) {
    std::ofstream(std::filesystem::path(windir()) / "WIN.INI", std::ios::binary)
        << "[Desktop]\r\nLogPixels=" << GetParam() << "\r\n";
    boot();
    start_client("client");
    ASSERT_TRUE(block());
    EXPECT_EQ(block()->logPixelsX, GetParam());
    EXPECT_EQ(block()->numColors, 16777216u) << "24 bits per pixel, one plane";
}

INSTANTIATE_TEST_SUITE_P(Dpi, ScreenMeasure, ::testing::Values(96, 120));

} // namespace
} // namespace core_test

namespace core_test {
namespace {

TEST_F(Lifecycle, OperationsAreExportedByNameAndByTheirOrdinals) {
    boot();
    start_client("client");
    const HINSTANCE core = HINSTANCE(GetModuleHandle("ZYMCORE"));
    ASSERT_TRUE(core);
    struct Export {
        const char* name;
        WORD ordinal;
    };
    const Export exports[] = {
        {"WEP", 1},
        {"GETDLLVER", 2},
        {"INITDLL", 3},
        {"TERMDLL", 4},
        {"TASKOPENOUT", 5},
        {"TASKCLOSEOUT", 6},
        {"TASKTOGGLETHRU", 9},
        {"GETDLLBLOCKADDR", 10},
        {"ACCESSINIFILE", 20},
        {"ZYMMIDIPROC", 28},
        {"UTFREERAM", 106},
        {"STRCHKSUM", 303},
        {"GETPORTNAME", 308},
        {"COMPARESTRINGS", 402},
        {"FINDSYNTHSUBSCRIPT", 405},
        {"FINDPORTARRAYSUBSCRIPT", 406},
        {"SENDSYSEXBYTES", 601},
        {"PROCESSTOGGLELOCAL", 602},
        {"PROCESSTOGGLETHRU", 606},
        {"LOCKTHEDLL", 702},
        {"OPENOUTPORTS", 901},
        {"CLOSEOUTPORTS", 902},
        {"GETTHRUOUTSEQ", 903},
        {"GETAPPOUTSEQ", 904},
        {"WRITEAPPINIINFO", 1001},
        {"FREEGLOBALRAM", 1005},
        {"CREATEOUTPORTMENU", 1200},
        {"WAITFORDLLSTOINIT", 1211},
        {"COLORLUDBACKGROUND", 1210},
    };
    for (const Export& e : exports) {
        const FARPROC byName = GetProcAddress(core, e.name);
        EXPECT_TRUE(byName) << e.name;
        EXPECT_EQ(GetProcAddress(core, MAKEINTRESOURCE(e.ordinal)), byName) << e.name;
    }
    for (const char* name : {"APPLYOUTPUTSEQUENCE", "TESTTHRUINPUT", "SHOWPORTERROR"}) {
        EXPECT_TRUE(GetProcAddress(core, name)) << name;
    }
}

} // namespace
} // namespace core_test
