// The host program's image: written only into the user's private runtime
// directory, as a new file of its own; whatever else is found in its place
// is neither followed nor run, and the library does not load.
#include "core_session.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace core_test {
namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The folder whose refusal the box names, with why.
enum class Refused { Nothing, RuntimeFolder, SessionFolder };

struct ImageCase {
    const char* name;
    // Plants something; returns a path whose content must stay as it was.
    std::function<std::string(CoreSession&)> plant;
    bool loads;
    Refused folder = Refused::Nothing;
    const char* cause = "";
};

std::string session_dir(CoreSession& s) {
    return fs::path(s.image_path()).parent_path().string();
}

void make_private_dirs(CoreSession& s) {
    mkdir(s.runtime_dir().c_str(), 0700);
    mkdir(session_dir(s).c_str(), 0700);
}

const ImageCase kImageCases[] = {
    {"SymlinkAtTheImagePath",
     [](CoreSession& s) {
         make_private_dirs(s);
         const std::string target = s.windir() + "/elsewhere";
         write_file(target, "not to be touched");
         symlink(target.c_str(), s.image_path().c_str());
         return target;
     },
     false},
    {"SymlinkAsTheSessionDirectory",
     [](CoreSession& s) {
         mkdir(s.runtime_dir().c_str(), 0700);
         const std::string target = s.windir() + "/other";
         mkdir(target.c_str(), 0700);
         write_file(target + "/ZYMTEMP.Exe", "not to be touched");
         symlink(target.c_str(), session_dir(s).c_str());
         return target + "/ZYMTEMP.Exe";
     },
     false, Refused::SessionFolder, "is a symbolic link"},
    {"AnotherUsersFile",
     [](CoreSession& s) {
         make_private_dirs(s);
         write_file(s.image_path(), "someone else's");
         chmod(s.image_path().c_str(), 0755);
         if (chown(s.image_path().c_str(), getuid() + 1, getgid()) != 0) {
             ADD_FAILURE() << "cannot give the file away (tests run as root)";
         }
         return s.image_path();
     },
     false},
    {"RuntimeDirectoryOpenToOthers",
     [](CoreSession& s) {
         mkdir(s.runtime_dir().c_str(), 0700);
         chmod(s.runtime_dir().c_str(), 0755);
         return std::string();
     },
     false, Refused::RuntimeFolder, "is open to others (mode 0755)"},
    {"SessionDirectoryOpenToOthers",
     [](CoreSession& s) {
         make_private_dirs(s);
         chmod(session_dir(s).c_str(), 0777);
         return std::string();
     },
     false, Refused::SessionFolder, "is open to others (mode 0777)"},
    {"RuntimeDirectoryIsAFile",
     [](CoreSession& s) {
         write_file(s.runtime_dir(), "");
         return s.runtime_dir();
     },
     false, Refused::RuntimeFolder, "is not a folder"},
    {"StaleCopyOfOurOwnIsReplaced",
     [](CoreSession& s) {
         make_private_dirs(s);
         write_file(s.image_path(), "stale");
         return std::string();
     },
     true},
};

void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.name;
}

class HostImage : public CoreSession, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(HostImage, OnlyANewFileOfOurOwnIsRun) {
    boot();
    const std::string kept = GetParam().plant(*this);
    const std::string before = kept.empty() ? "" : read_file(kept);
    HTASK client = start_client("client");
    const uint16_t loaded = static_cast<uint16_t>(library(client));
    if (GetParam().loads) {
        EXPECT_GE(loaded, 32);
        EXPECT_TRUE(host_window());
        EXPECT_TRUE(boxes.empty());
        struct stat st {};
        ASSERT_EQ(lstat(image_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_GT(st.st_size, 1000) << "the image, not the stale file";
        end_client(client);
        EXPECT_FALSE(fs::exists(fs::symlink_status(image_path())));
        return;
    }
    EXPECT_EQ(loaded, 20) << "the library's entry refuses the load";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Temporary Message Box");
    if (GetParam().folder == Refused::Nothing) {
        EXPECT_EQ(boxes[0].text, "ZYMTASK Failed");
    } else {
        const std::string folder =
            GetParam().folder == Refused::RuntimeFolder ? runtime_dir() : session_dir(*this);
        EXPECT_THAT(boxes[0].text, ::testing::StartsWith("ZYMTASK Failed\n\nThe folder " + folder +
                                                         " " + GetParam().cause));
    }
    EXPECT_FALSE(host_window()) << "something was run";
    if (!kept.empty()) {
        EXPECT_EQ(read_file(kept), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Image, HostImage, ::testing::ValuesIn(kImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

using HostImageDirs = CoreSession;

TEST_F(HostImageDirs, DirectoriesOfEndedProcessesAreClearedOthersKept) {
    boot();
    // A process number that is certainly free: a child that has ended.
    pid_t dead = fork();
    if (dead == 0) {
        _exit(0);
    }
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    mkdir(runtime_dir().c_str(), 0700);
    const std::string left = runtime_dir() + "/zymtask." + std::to_string(dead);
    const std::string alive = runtime_dir() + "/zymtask." + std::to_string(getppid());
    for (const std::string& dir : {left, alive}) {
        mkdir(dir.c_str(), 0700);
        write_file(dir + "/ZYMTEMP.Exe", "an earlier image");
    }
    HTASK client = start_client("client");
    ASSERT_TRUE(host_window());
    EXPECT_FALSE(fs::exists(left)) << "an ended process's directory is left behind";
    EXPECT_EQ(read_file(alive + "/ZYMTEMP.Exe"), "an earlier image") << "a live process's image";
    end_client(client);
}

} // namespace
} // namespace core_test
