#include "kernel/profile.h"
#include "temp_dir.h"

#include <win16/kernel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using win16::kernel::profile::edit;
using win16::kernel::profile::lookup;

TEST(ProfileText, Lookups) {
    struct Case {
        const char* name;
        const char* text;
        const char* section;
        const char* key;
        const char* expected; // null: not found
    };
    const Case cases[] = {
        {"plain", "[A]\nk=v\n", "A", "k", "v"},
        {"section case", "[Options]\nk=v\n", "OPTIONS", "k", "v"},
        {"key case", "[A]\nPortSeq=0012\n", "a", "portseq", "0012"},
        {"trimmed", "[A]\n  k  =   v w  \t\n", "A", "k", "v w"},
        {"blanks around header", "  [ A ]  \nk=v\n", "A", "k", "v"},
        {"first key wins", "[A]\nk=1\nk=2\n", "A", "k", "1"},
        {"first section wins", "[A]\nk=1\n[A]\nk=2\nj=3\n", "A", "j", nullptr},
        {"comment line", "[A]\n;k=1\nk=2\n", "A", "k", "2"},
        {"indented comment", "[A]\n   ;k=1\n", "A", "k", nullptr},
        {"semicolon inside value", "[A]\nk=a ; b\n", "A", "k", "a ; b"},
        {"empty value", "[A]\nk=\n", "A", "k", ""},
        {"equals in value", "[A]\nk=a=b\n", "A", "k", "a=b"},
        {"CRLF", "[A]\r\nk=v\r\nj=w\r\n", "A", "j", "w"},
        {"CR only", "[A]\rk=v\rj=w\r", "A", "j", "w"},
        {"mixed endings", "[A]\r\nk=v\rj=w\n[B]\nk=x", "B", "k", "x"},
        {"no final line end", "[A]\nk=v", "A", "k", "v"},
        {"other section", "[A]\nk=v\n[B]\nj=w\n", "A", "j", nullptr},
        {"key before any section", "k=v\n[A]\n", "A", "k", nullptr},
        {"header without bracket", "[A\nk=v\n", "A", "k", "v"},
        {"line without equals", "[A]\nloose\nk=v\n", "A", "loose", nullptr},
        {"empty file", "", "A", "k", nullptr},
        {"binary noise", "\x01\x02\xff\n[A]\n\x01=v\nk=v\n", "A", "k", "v"},
        {"empty key", "[A]\n=v\n", "A", "", "v"},
        {"key argument trimmed", "[A]\nKey=v\n", "A", " Key \t", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = lookup(c.text, c.section, c.key);
        if (c.expected) {
            ASSERT_TRUE(v.has_value());
            EXPECT_EQ(*v, c.expected);
        } else {
            EXPECT_FALSE(v.has_value()) << *v;
        }
    }
}

TEST(ProfileText, EditsKeepEveryOtherByte) {
    struct Case {
        const char* name;
        const char* text;
        const char* section;
        const char* key;   // null: remove section
        const char* value; // null: remove key
        const char* expected;
    };
    const Case cases[] = {
        {"replace", "; top\r\n[A]\r\nk = old ; x\r\nj=1\r\n", "a", "k", "new",
         "; top\r\n[A]\r\nk=new\r\nj=1\r\n"},
        {"add to section before blank line", "[A]\nk=1\n\n[B]\nx=2\n", "A", "j", "2",
         "[A]\nk=1\nj=2\n\n[B]\nx=2\n"},
        {"add to first of duplicate sections", "[A]\nk=1\n[A]\nk=2\n", "A", "j", "3",
         "[A]\nk=1\nj=3\n[A]\nk=2\n"},
        {"new section", "[A]\r\nk=1\r\n", "B", "x", "y", "[A]\r\nk=1\r\n\r\n[B]\r\nx=y\r\n"},
        {"new section after no final end", "[A]\nk=1", "B", "x", "y", "[A]\nk=1\n\n[B]\nx=y\n"},
        {"new file", "", "Yuledays", "PortSeq", "0003", "[Yuledays]\nPortSeq=0003\n"},
        {"add to last line without end", "[A]\nk=1", "A", "j", "2", "[A]\nk=1\nj=2\n"},
        {"CR only kept", "[A]\rk=1\r", "A", "j", "2", "[A]\rk=1\rj=2\r"},
        {"remove key", "[A]\nk=1\nj=2\n", "A", "K", nullptr, "[A]\nj=2\n"},
        {"remove missing key", "[A]\nk=1\n", "A", "z", nullptr, "[A]\nk=1\n"},
        {"remove section", "x\n[A]\nk=1\n;c\n[B]\nj=2\n", "a", nullptr, nullptr, "x\n[B]\nj=2\n"},
        {"remove missing section", "[A]\n", "B", nullptr, nullptr, "[A]\n"},
        {"empty value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
        {"key argument trimmed", "[A]\nk=1\n", "A", "  k ", "2", "[A]\nk=2\n"},
        {"new key trimmed", "[A]\n", "A", " j ", "2", "[A]\nj=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(edit(c.text, c.section, c.key, c.value), c.expected);
    }
}

class ProfileFiles : public ::testing::Test {
protected:
    TempDir dir;
    std::string ini() const { return (dir.path() / "test.ini").string(); }
};

TEST_F(ProfileFiles, IntegersReadLeadingDigits) {
    TempDir::write(ini(), "[N]\na=42\nb=42A\nc=A42\nd=\ne=  7 \nf=-5\ng=65537\nh=007\n");
    struct Case {
        const char* key;
        UINT expected;
    };
    const Case cases[] = {{"a", 42}, {"b", 42}, {"c", 0}, {"d", 0},       {"e", 7},
                          {"f", 0},  {"g", 1},  {"h", 7}, {"missing", 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetPrivateProfileInt("n", c.key, 99, ini().c_str()), c.expected);
    }
    EXPECT_EQ(GetPrivateProfileInt("nosection", "a", 5, ini().c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileInt("N", "a", 5, (dir.path() / "absent.ini").c_str()), 5u);
}

TEST_F(ProfileFiles, StringsDefaultsAndTruncation) {
    TempDir::write(ini(), "[S]\r\nname=Yuledays carol\r\n");
    char buffer[64];
    EXPECT_EQ(GetPrivateProfileString("s", "NAME", "x", buffer, sizeof buffer, ini().c_str()), 14);
    EXPECT_STREQ(buffer, "Yuledays carol");
    EXPECT_EQ(
        GetPrivateProfileString("s", "other", "fallback", buffer, sizeof buffer, ini().c_str()), 8);
    EXPECT_STREQ(buffer, "fallback");
    EXPECT_EQ(GetPrivateProfileString("s", "other", "dflt  ", buffer, sizeof buffer, ini().c_str()),
              4);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(GetPrivateProfileString("s", "other", nullptr, buffer, sizeof buffer, ini().c_str()),
              0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetPrivateProfileString("s", "name", "", buffer, 5, ini().c_str()), 4);
    EXPECT_STREQ(buffer, "Yule");
}

TEST_F(ProfileFiles, EnumeratesKeysAndSections) {
    TempDir::write(ini(), "[One]\na=1\nb=2\nA=3\n[Two]\n[one]\nc=4\n");
    char buffer[64];
    const int n = GetPrivateProfileString("ONE", nullptr, "", buffer, sizeof buffer, ini().c_str());
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::string(buffer, size_t(n) + 1), std::string("a\0b\0\0", 5));
    const int s =
        GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, ini().c_str());
    EXPECT_EQ(std::string(buffer, size_t(s) + 1), std::string("One\0Two\0\0", 9));
    // Too small: cut, double-terminated, size - 2.
    const int cut = GetPrivateProfileString(nullptr, nullptr, "", buffer, 6, ini().c_str());
    EXPECT_EQ(cut, 4);
    EXPECT_EQ(std::string(buffer, 6), std::string("One\0\0\0", 6));
}

TEST_F(ProfileFiles, WritesKeepTheRestAndReplaceAtomically) {
    const std::string original =
        "; settings\r\n[Yuledays]\r\nPortSeq=0001\r\n\r\n[Other]\r\nx = 1\r\n";
    TempDir::write(ini(), original);
    chmod(ini().c_str(), 0640);
    struct stat before {};
    stat(ini().c_str(), &before);
    ASSERT_TRUE(WritePrivateProfileString("YULEDAYS", "portseq", "0007", ini().c_str()));
    EXPECT_EQ(TempDir::read(ini()),
              "; settings\r\n[Yuledays]\r\nportseq=0007\r\n\r\n[Other]\r\nx = 1\r\n");
    struct stat after {};
    stat(ini().c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino); // a new file renamed over the old one
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    // No temporary file is left behind.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        files += e.is_regular_file();
    }
    EXPECT_EQ(files, 1);

    ASSERT_TRUE(WritePrivateProfileString("Other", nullptr, nullptr, ini().c_str()));
    EXPECT_EQ(TempDir::read(ini()), "; settings\r\n[Yuledays]\r\nportseq=0007\r\n\r\n");
}

TEST_F(ProfileFiles, RefusesLineBreaksThatWouldChangeTheStructure) {
    TempDir::write(ini(), "[A]\nk=1\n");
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "1\n[B]\nevil=1", ini().c_str()));
    EXPECT_FALSE(WritePrivateProfileString("A\r", "k", "1", ini().c_str()));
    EXPECT_FALSE(WritePrivateProfileString("A", "k\n", "1", ini().c_str()));
    EXPECT_EQ(TempDir::read(ini()), "[A]\nk=1\n");
}

TEST_F(ProfileFiles, BareNamesLiveInTheWindowsDirectory) {
    ASSERT_TRUE(WritePrivateProfileString("Yuledays", "PortSeq", "2", "ZYMMIDI.INI"));
    EXPECT_EQ(TempDir::read(dir.windows() / "ZYMMIDI.INI"), "[Yuledays]\nPortSeq=2\n");
    // Another spelling of the name finds the same file.
    EXPECT_EQ(GetPrivateProfileInt("yuledays", "portseq", 0, "zymmidi.ini"), 2u);

    ASSERT_TRUE(WriteProfileString("Colors", "Background", "0 0 128"));
    char buffer[32];
    EXPECT_EQ(GetProfileString("colors", "background", "", buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "0 0 128");
    EXPECT_EQ(GetProfileInt("colors", "background", 9), 0u);
    EXPECT_TRUE(std::filesystem::exists(dir.windows() / "WIN.INI"));
}

TEST_F(ProfileFiles, WindowsDirectoryIsCreatedWhenMissing) {
    const auto nested = dir.path() / "fresh" / "windows";
    setenv("ZYM_WINDIR", nested.c_str(), 1);
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "v", "NEW.INI"));
    EXPECT_EQ(TempDir::read(nested / "NEW.INI"), "[A]\nk=v\n");
}

// Settings files that are not plain files of the user's: read as empty at
// once, never written, and told once on standard error with the file's name.
TEST_F(ProfileFiles, SpecialFilesReadAsEmptyAndAreNeverWritten) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        const char* reason;
    };
    const Case cases[] = {
        {"directory", [](const std::string& p) { mkdir(p.c_str(), 0700); }, "is a directory"},
        // Opened for reading, a FIFO with no writer waits for ever.
        {"FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, "is not a regular file"},
        {"link to an endless device",
         [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
         "is not a regular file"},
        {"too large",
         [](const std::string& p) {
             TempDir::write(p, "[A]\nk=v\n");
             ASSERT_EQ(truncate(p.c_str(), 2 * 1024 * 1024), 0);
         },
         "larger than"},
    };
    alarm(20); // a read that waits ends the test
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (dir.path() / c.name).string();
        c.make(file);
        struct stat before {};
        lstat(file.c_str(), &before);
        testing::internal::CaptureStderr();
        char buffer[16];
        EXPECT_EQ(GetPrivateProfileString("A", "k", "none", buffer, sizeof buffer, file.c_str()),
                  4);
        EXPECT_STREQ(buffer, "none");
        EXPECT_EQ(GetPrivateProfileInt("A", "n", 7, file.c_str()), 7u);
        EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", file.c_str()));
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
        EXPECT_NE(told.find(file), std::string::npos) << told;
        EXPECT_NE(told.find(c.reason), std::string::npos) << told;
        struct stat after {};
        lstat(file.c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
    alarm(0);
}

TEST_F(ProfileFiles, ReadOnlyFilesAreNotWritten) {
    TempDir::write(ini(), "[A]\nk=1\n");
    chmod(ini().c_str(), 0444);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", ini().c_str()));
    EXPECT_FALSE(WritePrivateProfileString("B", "j", "3", ini().c_str()));
    // Writing what is there already changes nothing and is no fault.
    EXPECT_TRUE(WritePrivateProfileString("A", "k", "1", ini().c_str()));
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(TempDir::read(ini()), "[A]\nk=1\n");
    struct stat st {};
    stat(ini().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_NE(told.find(ini() + " is read-only"), std::string::npos) << told;
    EXPECT_EQ(GetPrivateProfileInt("A", "k", 0, ini().c_str()), 1u);
}

// A write through a link changes the file it leads to, atomically beside
// that file, and leaves the link a link.
TEST_F(ProfileFiles, LinksAreWrittenThroughToTheirTargets) {
    const auto store = dir.path() / "store";
    std::filesystem::create_directories(store / "deeper");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link, what it holds
        std::filesystem::path target;
    };
    const Case cases[] = {
        {"absolute", {{"a.ini", (store / "a.ini").string()}}, store / "a.ini"},
        {"relative", {{"r.ini", "store/deeper/r.ini"}}, store / "deeper" / "r.ini"},
        {"chain",
         {{"c.ini", "store/c1.ini"}, {"store/c1.ini", "deeper/c2.ini"}},
         store / "deeper" / "c2.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [link, to] : c.links)
            ASSERT_EQ(symlink(to.c_str(), (dir.path() / link).c_str()), 0);
        TempDir::write(c.target, "; mine\n[A]\nk=1\n");
        const std::string file = (dir.path() / c.links.front().first).string();
        ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", file.c_str()));
        for (const auto& [link, to] : c.links) {
            std::error_code ec;
            EXPECT_EQ(std::filesystem::read_symlink(dir.path() / link, ec).string(), to);
        }
        EXPECT_EQ(TempDir::read(c.target), "; mine\n[A]\nk=2\n");
        EXPECT_EQ(GetPrivateProfileInt("A", "k", 0, file.c_str()), 2u);
    }
    // Nothing but the links and their targets anywhere.
    int entries = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        entries += e.is_regular_file() || e.is_symlink();
    EXPECT_EQ(entries, 7);
}

// A writer killed between its temporary file and the rename leaves the
// temporary behind; the next write takes it away, and nothing else.
TEST_F(ProfileFiles, StaleTemporaryFilesAreRemovedAtTheNextWrite) {
    TempDir::write(ini(), "[A]\nk=1\n");
    const char* stale[] = {"test.ini.a1B2c3", "test.ini.XXXXXX", "test.ini.000000"};
    const char* others[] = {"test.ini.bak",    "test.ini.a1B2c",   "test.ini.a1B2c3d",
                            "test.ini.a1-2c3", "other.ini.a1B2c3", "test.ini.a1B2c3~"};
    for (const char* name : stale)
        TempDir::write(dir.path() / name, "[A]\nk=half");
    for (const char* name : others)
        TempDir::write(dir.path() / name, "keep");
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", ini().c_str()));
    for (const char* name : stale)
        EXPECT_FALSE(std::filesystem::exists(dir.path() / name)) << name;
    for (const char* name : others)
        EXPECT_EQ(TempDir::read(dir.path() / name), "keep") << name;
    EXPECT_EQ(TempDir::read(ini()), "[A]\nk=2\n");
}

} // namespace
