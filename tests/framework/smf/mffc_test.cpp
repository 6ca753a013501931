// The SMF-to-MFF conversion of the mffc build tool.
#include "smf_test_support.h"

#include "tools/mffc/mffc_convert.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct ConvertCase {
    const char* name;
    Bytes file;
    DWORD resolution;
    std::vector<MidiEvent> events; // the counted events
};

void PrintTo(const ConvertCase& c, std::ostream* os) {
    *os << c.name;
}

const Bytes kTempo = {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
const MidiEvent kTempoEvent = ev(0, 0x00, 0x07, 0xA1, 0x20);

std::vector<ConvertCase> convert_cases() {
    return {
        {"EqualTimesLowerTrackFirst",
         cat({header(1, 2, 480), mtrk(cat({{0x00}, kTempo, {0x83, 0x60, 0x90, 0x3C, 0x40}})),
              mtrk({0x83, 0x60, 0x91, 0x40, 0x40, 0x00, 0x91, 0x43, 0x40})}),
         120,
         {kTempoEvent, ev(120, 0x90, 0x3C, 0x40), ev(0, 0x91, 0x40, 0x40),
          ev(0, 0x91, 0x43, 0x40)}},
        {"TracksInterleaveByTime",
         cat({header(1, 2, 120), mtrk({0x00, 0xC0, 0x01, 0x0A, 0x90, 0x3C, 0x40, 0x14, 0x3C, 0x00}),
              mtrk({0x05, 0xC1, 0x02, 0x0A, 0x91, 0x40, 0x40})}),
         120,
         {ev(0, 0x00, 0x07, 0xA1, 0x20), ev(0, 0xC0, 0x01), ev(5, 0xC1, 0x02),
          ev(5, 0x90, 0x3C, 0x40), ev(5, 0x91, 0x40, 0x40), ev(15, 0x90, 0x3C, 0x00)}},
        {"TempoAtZeroMovesToTheFront",
         cat({header(1, 2, 120), mtrk({0x00, 0xC0, 0x01}),
              mtrk(cat({{0x00}, kTempo, {0x00, 0xC1, 0x02}}))}),
         120,
         {kTempoEvent, ev(0, 0xC0, 0x01), ev(0, 0xC1, 0x02)}},
        {"LaterTempoStaysInPlace",
         cat({header(0, 1, 120),
              mtrk(cat({{0x00, 0xC0, 0x01, 0x10, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}}))}),
         120,
         {ev(0, 0x00, 0x07, 0xA1, 0x20), ev(0, 0xC0, 0x01), ev(0x10, 0x00, 0x0F, 0x42, 0x40)}},
        {"RescaledFromAbsoluteTimes",
         cat({header(0, 1, 96), mtrk(cat({{0x00},
                                          kTempo,
                                          {0x01, 0xC0, 0x01, 0x01, 0xC0, 0x02, 0x01, 0xC0, 0x03,
                                           0x01, 0xC0, 0x04, 0x60, 0xC0, 0x05}}))}),
         120,
         // 1, 2, 3, 4, 100 ticks at 96 are 1.25, 2.5, 3.75, 5, 125 at 120.
         {kTempoEvent, ev(1, 0xC0, 0x01), ev(2, 0xC0, 0x02), ev(1, 0xC0, 0x03), ev(1, 0xC0, 0x04),
          ev(120, 0xC0, 0x05)}},
        {"SysexStaysWhole",
         cat({header(1, 2, 120), mtrk(cat({{0x00}, kTempo, {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7}})),
              mtrk({0x00, 0x91, 0x40, 0x40})}),
         120,
         {kTempoEvent, ev(0, 0xF0, 0xF0), ev(0, 0xF0, 0x7E), ev(0, 0xF0, 0x7F), ev(0, 0xF0, 0xF7),
          ev(0, 0x91, 0x40, 0x40)}},
    };
}

class Convert : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(Convert, GivesTheMergedEventsPadded) {
    const ConvertCase& c = GetParam();
    TempFiles files;
    std::string path = files.write("in.mid", c.file);
    MffResult result;
    std::string error;
    ASSERT_TRUE(mff_from_smf(path, c.resolution, &result, &error)) << error;
    EXPECT_EQ(result.count, c.events.size());
    ASSERT_EQ(result.events.size() % 16, 0u);
    ASSERT_GE(result.events.size(), result.count);
    EXPECT_LT(result.events.size() - result.count, 16u);
    EXPECT_EQ(std::vector<MidiEvent>(result.events.begin(), result.events.begin() + result.count),
              c.events);
    for (size_t i = result.count; i < result.events.size(); ++i) {
        EXPECT_EQ(result.events[i], ev(0, 0)) << "padding record " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Mffc, Convert, ::testing::ValuesIn(convert_cases()),
                         [](const ::testing::TestParamInfo<ConvertCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Mffc, RecordsAreLittleEndian) {
    std::string bytes = mff_bytes({ev(0x01020304, 0x90, 0x3C, 0x40, 0x00)});
    EXPECT_EQ(bytes, std::string("\x04\x03\x02\x01\x90\x3C\x40\x00", 8));
}

TEST(Mffc, BadInputGivesAReason) {
    TempFiles files;
    MffResult result;
    std::string error;
    EXPECT_FALSE(mff_from_smf(files.path("missing.mid"), 120, &result, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    std::string text = files.write("text.mid", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(mff_from_smf(text, 120, &result, &error));
    EXPECT_NE(error.find("not a Standard MIDI File: no MThd chunk"), std::string::npos) << error;
    std::string zero = files.write("zero.mid", cat({header(0, 1, 0), mtrk({0x00, 0xC0, 0x01})}));
    EXPECT_FALSE(mff_from_smf(zero, 120, &result, &error));
    EXPECT_NE(error.find("0 ticks per quarter note"), std::string::npos) << error;
}

} // namespace

namespace {

int run(const std::string& args) {
    std::string command =
        std::string("'") + ZYM_BINARY_DIR "/bin/mffc' " + args + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

// The tool as the build runs it: the records in OUTPUT, the count in FILE,
// and a failure status (with nothing written) for input that is no MIDI file.
TEST(MffcTool, WritesRecordsAndCountOrFails) {
    TempFiles files;
    std::string in = files.write(
        "in.mid", cat({header(0, 1, 480), mtrk({0x00, 0xC0, 0x01, 0x83, 0x60, 0xC0, 0x02})}));
    std::string out = files.path("out.mff"), count = files.path("count.txt");
    ASSERT_EQ(run("--resolution 120 --count-out '" + count + "' '" + in + "' '" + out + "'"), 0);
    EXPECT_EQ(TempFiles::read(count), (Bytes{'3', '\n'}));
    Bytes records = TempFiles::read(out);
    ASSERT_EQ(records.size(), 16u * 8);
    EXPECT_EQ(Bytes(records.begin(), records.begin() + 24),
              (Bytes{0,    0,    0, 0, 0x00, 0x07, 0xA1, 0x20, 0,    0,    0, 0,
                     0xC0, 0x01, 0, 0, 120,  0,    0,    0,    0xC0, 0x02, 0, 0}));

    std::string text = files.write("text.mid", {'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'});
    std::string none = files.path("none.mff");
    EXPECT_NE(run("'" + text + "' '" + none + "'"), 0);
    EXPECT_FALSE(std::filesystem::exists(none));
    EXPECT_NE(run("--resolution 0 '" + in + "' '" + none + "'"), 0);
}

// --- limits and special files ----------------------------------------------

Bytes vlq(uint32_t value) {
    Bytes out = {static_cast<uint8_t>(value & 0x7F)};
    while (value >>= 7) {
        out.insert(out.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    }
    return out;
}

// Random events of every kind a track holds: channel messages with and
// without running status, sysex packets, text meta events.
Bytes random_events(std::mt19937& random, int count) {
    Bytes out;
    auto data = [&] { return static_cast<uint8_t>(random() % 0x80); };
    for (int i = 0; i < count; ++i) {
        out = cat({out, vlq(random() % 300)});
        switch (random() % 4) {
        case 0: {
            const auto status = static_cast<uint8_t>(0x80 + random() % 0x70);
            const bool one = status >= 0xC0 && status < 0xE0;
            out = cat({out, {status, data()}, one ? Bytes{} : Bytes{data()}});
            break;
        }
        case 1: // running status after a note-on of its own
            out = cat({out, {0x90, data(), data(), 0x00, data(), data()}});
            break;
        case 2: {
            const Bytes body(random() % 20, data());
            out = cat({out, {0xF0}, vlq(static_cast<uint32_t>(body.size() + 1)), body, {0xF7}});
            break;
        }
        default: {
            const Bytes text(random() % 30, 'a');
            out = cat({out, {0xFF, 0x01}, vlq(static_cast<uint32_t>(text.size())), text});
            break;
        }
        }
    }
    return out;
}

struct ToolRun {
    int status = -1; // the exit status, or -1 when it did not exit by itself
    std::string error;
    long peak_kb = 0;
    bool stopped = false; // still running at the deadline
};

// Runs the tool as the build does, with a deadline; an address-space limit
// keeps a tool that reads without bound from taking the machine's memory
// (left out under AddressSanitizer, which reserves far more).
ToolRun run_mffc(const std::string& in, const std::string& out, int seconds) {
    const std::string errors = out + ".stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
#if !defined(__SANITIZE_ADDRESS__)
        rlimit memory{1024ul * 1024 * 1024, 1024ul * 1024 * 1024};
        setrlimit(RLIMIT_AS, &memory);
#endif
        const std::string tool = ZYM_BINARY_DIR "/bin/mffc";
        execl(tool.c_str(), tool.c_str(), in.c_str(), out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ToolRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            run.stopped = true;
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peak_kb = usage.ru_maxrss;
    const Bytes text = TempFiles::read(errors);
    run.error.assign(text.begin(), text.end());
    return run;
}

// Huge files, mostly holes, that decode into endless runs of events: the
// tool refuses each as soon as it passes the limit, with its memory bounded,
// whatever events come first.
TEST(MffcTool, HugeFilesAreRefusedAtTheEventLimitWithBoundedMemory) {
    TempFiles files;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const int tracks = 1 + static_cast<int>(random() % 6);
        Bytes head = header(1, static_cast<uint16_t>(tracks), 96);
        for (int t = 1; t < tracks; ++t) {
            head =
                cat({head, mtrk(cat({random_events(random, 50 + static_cast<int>(random() % 500)),
                                     {0x00, 0xFF, 0x2F, 0x00}}))});
        }
        // The last track runs to the end of a 1 GB file: after a note-on,
        // every three zero bytes of the hole read as one more note event.
        constexpr uint64_t kSize = 1024ull * 1024 * 1024;
        const uint64_t length = kSize - head.size() - 8;
        const Bytes last = cat({head,
                                {'M', 'T', 'r', 'k'},
                                be32(static_cast<uint32_t>(length)),
                                random_events(random, static_cast<int>(random() % 200)),
                                {0x00, 0x90, 0x3C, 0x40}});
        const std::string in = files.write("huge.mid", last);
        ASSERT_EQ(truncate(in.c_str(), static_cast<off_t>(kSize)), 0);
        const ToolRun run = run_mffc(in, files.path("huge.mff"), 120);
        EXPECT_FALSE(run.stopped);
        EXPECT_EQ(run.status, 1) << run.error;
        EXPECT_NE(run.error.find("more than 32767 events; an MFF sequence holds at most 32767"),
                  std::string::npos)
            << run.error;
        EXPECT_LT(run.peak_kb, 256 * 1024) << "peak memory in KB";
        EXPECT_FALSE(std::filesystem::exists(files.path("huge.mff")));
    }
}

// A FIFO waits for a writer, /dev/zero never ends, a folder is no file: each
// is refused at once with what it is.
TEST(MffcTool, SpecialFilesAreRefusedAtOnce) {
    TempFiles files;
    ASSERT_EQ(mkfifo(files.path("fifo.mid").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", files.path("zero.mid").c_str()), 0);
    ASSERT_EQ(mkdir(files.path("folder.mid").c_str(), 0700), 0);
    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case& c :
         {Case{"fifo.mid", "is not a regular file"}, Case{"zero.mid", "is not a regular file"},
          Case{"folder.mid", "is a directory"}}) {
        SCOPED_TRACE(c.name);
        const ToolRun run = run_mffc(files.path(c.name), files.path("out.mff"), 20);
        EXPECT_FALSE(run.stopped);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.error.find(files.path(c.name) + ": " + c.reason), std::string::npos)
            << run.error;
    }
}

Bytes program_changes(int count) {
    Bytes track;
    for (int i = 0; i < count; ++i) {
        track.insert(track.end(), {0x00, 0xC0, 0x01});
    }
    return track;
}

TEST(Mffc, LimitsAreToldAsWhatTheyAre) {
    TempFiles files;
    MffResult result;
    std::string error;
    struct Case {
        const char* name;
        Bytes file;
        const char* error; // null: converted
    };
    const Bytes endless = {0x00, 0xFF, 0x2F, 0x00};
    Bytes manyTracks = header(1, 32768, 96);
    for (int t = 0; t < 32768; ++t) {
        manyTracks = cat({manyTracks, mtrk(endless)});
    }
    const Case cases[] = {
        // The tempo record the tool puts first counts as an event.
        {"32766 events and a tempo", cat({header(0, 1, 96), mtrk(program_changes(32766))}),
         nullptr},
        {"32767 events and a tempo", cat({header(0, 1, 96), mtrk(program_changes(32767))}),
         "32768 events; an MFF sequence holds at most 32767"},
        {"spread over tracks",
         cat({header(1, 5, 96), mtrk(program_changes(8000)), mtrk(program_changes(8000)),
              mtrk(program_changes(8000)), mtrk(program_changes(8000)),
              mtrk(program_changes(8000))}),
         "more than 32767 events"},
        {"32768 tracks", manyTracks, "not a usable Standard MIDI File: more than 32767 tracks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.write("limit.mid", c.file);
        const bool ok = mff_from_smf(path, 120, &result, &error);
        if (c.error == nullptr) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(result.count, 32767u);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(path + ": " + c.error), std::string::npos) << error;
        }
    }
}

// The file calls take the full path: a short relative name whose full path
// is too long is told as that, not as a file that cannot be opened.
TEST(Mffc, TooLongAPathIsToldAsThat) {
    TempFiles files;
    const std::string folder(120, 'd');
    std::filesystem::create_directories(files.path(folder + "/" + folder));
    const std::string relative = folder + "/" + folder + "/song.mid";
    files.write(relative, cat({header(0, 1, 96), mtrk(program_changes(2))}));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(files.path(""));
    ASSERT_LT(relative.size(), 260u);
    MffResult result;
    std::string error;
    EXPECT_FALSE(mff_from_smf(relative, 120, &result, &error));
    std::filesystem::current_path(previous);
    const std::string full = files.path(relative);
    EXPECT_NE(error.find(relative + ": its full path is " + std::to_string(full.size()) +
                         " characters long; the framework's file calls take at most 259"),
              std::string::npos)
        << error;
}

} // namespace
