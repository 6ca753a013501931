#include "temp_dir.h"

#include <win16/kernel.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Files : public ::testing::Test {
protected:
    TempDir dir;
    std::string path(const char* name) const { return (dir.path() / name).string(); }
};

TEST_F(Files, OpenFileStyles) {
    TempDir::write(path("exists.txt"), "hello");
    struct Case {
        const char* name;
        const char* file;
        UINT style;
        bool succeeds;
        UINT error; // nErrCode on failure
    };
    const Case cases[] = {
        {"read", "exists.txt", OF_READ, true, 0},
        {"write", "exists.txt", OF_WRITE, true, 0},
        {"read-write", "exists.txt", OF_READWRITE, true, 0},
        {"exist", "exists.txt", OF_EXIST, true, 0},
        {"missing", "missing.txt", OF_READ, false, 2},
        {"missing exist", "missing.txt", OF_EXIST, false, 2},
        {"missing directory", "nodir/x.txt", OF_READ, false, 2},
        {"create", "new.txt", OF_CREATE | OF_WRITE, true, 0},
        {"create in missing directory", "nodir/x.txt", OF_CREATE, false, 2},
        {"a directory", ".", OF_READ, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OFSTRUCT of{};
        const HFILE h = OpenFile(path(c.file).c_str(), &of, c.style);
        if (!c.succeeds) {
            EXPECT_EQ(h, HFILE_ERROR);
            EXPECT_EQ(of.nErrCode, c.error);
            continue;
        }
        ASSERT_NE(h, HFILE_ERROR);
        EXPECT_EQ(of.nErrCode, 0u);
        EXPECT_EQ(std::string(of.szPathName), path(c.file));
        if (!(c.style & OF_EXIST)) {
            EXPECT_EQ(_lclose(h), 0);
        }
    }
    // Each access mode does what it says.
    OFSTRUCT of{};
    const HFILE reader = OpenFile(path("exists.txt").c_str(), &of, OF_READ);
    EXPECT_EQ(_lwrite(reader, "x", 1), UINT(HFILE_ERROR));
    _lclose(reader);
    const HFILE writer = OpenFile(path("exists.txt").c_str(), &of, OF_WRITE);
    char c;
    EXPECT_EQ(_lread(writer, &c, 1), UINT(HFILE_ERROR));
    _lclose(writer);
    EXPECT_EQ(TempDir::read(path("exists.txt")), "hello");
}

TEST_F(Files, CreateWriteSeekReadReopenDelete) {
    OFSTRUCT of{};
    HFILE h = OpenFile(path("data.bin").c_str(), &of, OF_CREATE | OF_WRITE);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(_lwrite(h, "MThd", 4), 4u);
    std::string big(100000, 'z'); // more than one 16-bit count
    EXPECT_EQ(_hwrite(h, big.data(), LONG(big.size())), LONG(big.size()));
    EXPECT_EQ(_llseek(h, 0, 1), 100004);
    EXPECT_EQ(_llseek(h, 2, 0), 2);
    EXPECT_EQ(_lwrite(h, "XY", 2), 2u);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(_lclose(h), HFILE_ERROR); // closed handles are gone

    // OF_REOPEN takes the path the OFSTRUCT kept.
    h = OpenFile(nullptr, &of, OF_REOPEN | OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    char buffer[8] = {};
    EXPECT_EQ(_lread(h, buffer, 4), 4u);
    EXPECT_STREQ(buffer, "MTXY");
    EXPECT_EQ(_llseek(h, -1, 2), 100003);
    EXPECT_EQ(_lread(h, buffer, 8), 1u); // short read at the end
    EXPECT_EQ(_lread(h, buffer, 8), 0u);
    std::string back(100004, '\0');
    EXPECT_EQ(_llseek(h, 0, 0), 0);
    EXPECT_EQ(_hread(h, back.data(), 200000), 100004);
    EXPECT_EQ(_llseek(h, -5, 0), HFILE_ERROR);
    EXPECT_EQ(_llseek(h, 0, 7), HFILE_ERROR);
    _lclose(h);

    EXPECT_NE(OpenFile(path("data.bin").c_str(), &of, OF_DELETE), HFILE_ERROR);
    EXPECT_FALSE(std::filesystem::exists(path("data.bin")));
    EXPECT_EQ(OpenFile(path("data.bin").c_str(), &of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2u);
}

TEST_F(Files, WritingNothingCutsTheFile) {
    TempDir::write(path("cut.txt"), "0123456789");
    const HFILE h = _lopen(path("cut.txt").c_str(), OF_READWRITE);
    ASSERT_NE(h, HFILE_ERROR);
    _llseek(h, 4, 0);
    EXPECT_EQ(_lwrite(h, "", 0), 0u);
    _lclose(h);
    EXPECT_EQ(TempDir::read(path("cut.txt")), "0123");
}

TEST_F(Files, LcreatReplacesAndLopenOpensExactly) {
    TempDir::write(path("old.txt"), "previous contents");
    HFILE h = _lcreat(path("old.txt").c_str(), 0);
    ASSERT_NE(h, HFILE_ERROR);
    _lwrite(h, "new", 3);
    _lclose(h);
    EXPECT_EQ(TempDir::read(path("old.txt")), "new");
    EXPECT_EQ(_lopen(path("absent.txt").c_str(), OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lread(12345, nullptr, 0), UINT(HFILE_ERROR));
    EXPECT_EQ(_llseek(HFILE_ERROR, 0, 0), HFILE_ERROR);
}

TEST_F(Files, ShareModesRefuseConflictingOpens) {
    TempDir::write(path("shared.mid"), "data");
    OFSTRUCT of{};
    const HFILE guard = OpenFile(path("shared.mid").c_str(), &of, OF_READ | OF_SHARE_DENY_WRITE);
    ASSERT_NE(guard, HFILE_ERROR);
    struct Case {
        UINT style;
        bool succeeds;
    };
    const Case cases[] = {
        {OF_READ, true},       {OF_READ | OF_SHARE_DENY_NONE, true}, {OF_WRITE, false},
        {OF_READWRITE, false}, {OF_CREATE | OF_WRITE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        OFSTRUCT other{};
        const HFILE h = OpenFile(path("shared.mid").c_str(), &other, c.style);
        EXPECT_EQ(h != HFILE_ERROR, c.succeeds);
        if (h != HFILE_ERROR) {
            _lclose(h);
        } else {
            EXPECT_EQ(other.nErrCode, 32u);
        }
    }
    EXPECT_EQ(TempDir::read(path("shared.mid")), "data"); // the refused create truncated nothing
    _lclose(guard);
    const HFILE writer = OpenFile(path("shared.mid").c_str(), &of, OF_WRITE);
    EXPECT_NE(writer, HFILE_ERROR);
    // An open writer makes a deny-write open fail in turn.
    EXPECT_EQ(OpenFile(path("shared.mid").c_str(), &of, OF_READ | OF_SHARE_DENY_WRITE),
              HFILE_ERROR);
    _lclose(writer);
}

TEST_F(Files, NamesAreFoundAcrossCaseAndInTheWindowsDirectory) {
    TempDir::write(path("yulecal.hlp"), "help");
    OFSTRUCT of{};
    HFILE h = OpenFile(path("YULECAL.Hlp").c_str(), &of, OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(std::string(of.szPathName), path("yulecal.hlp"));
    _lclose(h);

    TempDir::write(dir.windows() / "ZYMMIDI.INI", "[x]");
    h = OpenFile("ZYMMIDI.INI", &of, OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(std::string(of.szPathName), (dir.windows() / "ZYMMIDI.INI").string());
    _lclose(h);
}

// Only regular files open, and at once: a FIFO without a writer, an endless
// device behind a link and a directory are refused.
TEST_F(Files, OnlyRegularFilesOpen) {
    ASSERT_EQ(mkfifo(path("song.mid").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", path("zero.mid").c_str()), 0);
    ASSERT_EQ(mkdir(path("folder.mid").c_str(), 0700), 0);
    alarm(20); // an open that waits ends the test
    for (const char* name : {"song.mid", "zero.mid", "folder.mid"}) {
        SCOPED_TRACE(name);
        for (UINT style : {UINT(OF_READ), UINT(OF_WRITE), UINT(OF_READWRITE)}) {
            OFSTRUCT info{};
            EXPECT_EQ(OpenFile(path(name).c_str(), &info, style), HFILE_ERROR);
            EXPECT_EQ(info.nErrCode, 5u); // access denied
        }
        EXPECT_EQ(_lopen(path(name).c_str(), OF_READ), HFILE_ERROR);
    }
    alarm(0);
    struct stat st {};
    ASSERT_EQ(stat(path("song.mid").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A regular file behind a link opens as ever, and reads block as usual.
    TempDir::write(path("real.mid"), "MThd");
    ASSERT_EQ(symlink(path("real.mid").c_str(), path("link.mid").c_str()), 0);
    OFSTRUCT info{};
    const HFILE h = OpenFile(path("link.mid").c_str(), &info, OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    char bytes[8] = {};
    EXPECT_EQ(_lread(h, bytes, sizeof bytes), 4u);
    EXPECT_STREQ(bytes, "MThd");
    _lclose(h);
}

// Seeks give 32-bit positions: one beyond 2 GB is an error, never a
// negative or wrapped number.
TEST_F(Files, PositionsBeyondTwoGigabytesAreErrors) {
    TempDir::write(path("big.bin"), "x");
    ASSERT_EQ(truncate(path("big.bin").c_str(), off_t{3} << 30), 0);
    OFSTRUCT info{};
    const HFILE h = OpenFile(path("big.bin").c_str(), &info, OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(_llseek(h, 0x7FFFFFFF, 0), 0x7FFFFFFF);
    EXPECT_EQ(_llseek(h, 1, 1), HFILE_ERROR);
    EXPECT_EQ(_llseek(h, 0, 2), HFILE_ERROR);
    _lclose(h);
}

} // namespace
