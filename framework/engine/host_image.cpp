// The host program's image on disk.
//
// The library carries the host program and writes it out at its first load
// so that WinExec can start it. Code that is run must be code nobody else
// could have put in its place, so the image goes into the user's private
// runtime directory (the platform's, $XDG_RUNTIME_DIR/yuledays or
// /tmp/yuledays-<uid>), which must be a real directory of this user with
// mode 0700, into a directory of this session, "zymtask.<pid>": two
// sessions of one user (the calendar and a second framework program) never
// write over each other's running image. The file is created new
// (O_EXCL, O_NOFOLLOW, mode 0700), written whole and synced before it is
// started; a stale copy of our own from an earlier process with the same
// number is removed first, anything else in its place makes the load fail.
// Directories left by processes that have ended are cleared on the way.
#include "framework/engine/core_internal.h"

#include <win16/kernel.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr UINT RT_HOST_IMAGE = 1001;
constexpr UINT HOST_IMAGE_ID = 102;
constexpr const char* IMAGE_NAME = "ZYMTEMP.Exe";

// A directory that is this user's alone: created with mode 0700 when
// missing. One found as a link, not a directory, another user's or open to
// others is refused, whatever its mode is now: anyone may have put files in
// it. The refusal says which folder and why.
bool private_directory(const std::string& dir, std::string& why) {
    if (mkdir(dir.c_str(), 0700) == 0) {
        return true;
    }
    struct stat st {};
    if (errno != EEXIST || lstat(dir.c_str(), &st) != 0) {
        why = "The folder " + dir + " cannot be made: " + std::strerror(errno) + ".";
        return false;
    }
    const char* cause = nullptr;
    if (S_ISLNK(st.st_mode)) {
        cause = "is a symbolic link";
    } else if (!S_ISDIR(st.st_mode)) {
        cause = "is not a folder";
    } else if (st.st_uid != getuid()) {
        cause = "belongs to another user";
    } else if ((st.st_mode & 07777) != 0700) {
        cause = "is open to others";
    }
    if (cause) {
        char mode[8];
        snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        why = "The folder " + dir + " " + cause + " (mode " + mode +
              "), so what is in it cannot be trusted: the host program is not run from it. "
              "Remove the folder to start again.";
        return false;
    }
    return true;
}

std::string runtime_directory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        return std::string(runtime) + "/yuledays";
    }
    return "/tmp/yuledays-" + std::to_string(getuid());
}

// A file of our own left by an earlier process that had this number goes;
// false when something else is in the way.
bool clear_stale_image(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != getuid() || st.st_nlink != 1) {
        return false;
    }
    return unlink(path.c_str()) == 0;
}

// Session directories of processes that ended without unloading the library
// (a crash, a kill) are cleared, so that they do not pile up over a desktop
// session.
void clear_dead_sessions(const std::string& base) {
    DIR* dir = opendir(base.c_str());
    if (!dir) {
        return;
    }
    const std::string prefix = "zymtask.";
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) {
            continue;
        }
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid <= 0 || pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 ||
            errno != ESRCH) {
            continue;
        }
        const std::string session = base + "/" + name;
        struct stat st {};
        if (lstat(session.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
            continue;
        }
        clear_stale_image(session + "/" + IMAGE_NAME);
        rmdir(session.c_str());
    }
    closedir(dir);
}

bool write_all(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool write_host_image(HINSTANCE library, char* path, char* why, int why_size) {
    path[0] = '\0';
    why[0] = '\0';
    std::string refusal;
    const std::string base = runtime_directory();
    if (!private_directory(base, refusal)) {
        lstrcpyn(why, refusal.c_str(), why_size);
        return false;
    }
    clear_dead_sessions(base);
    const std::string session = base + "/zymtask." + std::to_string(getpid());
    if (!private_directory(session, refusal)) {
        lstrcpyn(why, refusal.c_str(), why_size);
        return false;
    }
    const std::string file = session + "/" + IMAGE_NAME;
    // WinExec takes the path in double quotes; it must fit the library's
    // path variable.
    if (file.size() >= CORE_PATH_SIZE || file.find('"') != std::string::npos) {
        return false;
    }
    if (!clear_stale_image(file)) {
        return false;
    }

    HRSRC found =
        FindResource(library, MAKEINTRESOURCE(HOST_IMAGE_ID), MAKEINTRESOURCE(RT_HOST_IMAGE));
    HGLOBAL loaded = found ? LoadResource(library, found) : HGLOBAL();
    const auto* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    const DWORD size = found ? SizeofResource(library, found) : 0;
    if (!bytes || size == 0) {
        if (loaded) {
            FreeResource(loaded);
        }
        return false;
    }

    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    bool written = false;
    if (fd >= 0) {
        // The mode asked for is cut by the umask; the image needs exactly
        // 0700 to be run.
        written = fchmod(fd, 0700) == 0 && write_all(fd, bytes, size) && fsync(fd) == 0;
        written = close(fd) == 0 && written;
        if (!written) {
            unlink(file.c_str());
        }
    }
    FreeResource(loaded);
    if (written) {
        lstrcpyn(path, file.c_str(), CORE_PATH_SIZE);
    }
    return written;
}

void remove_host_image(const char* path) {
    if (!path || !*path) {
        return;
    }
    struct stat st {};
    if (lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid()) {
        unlink(path);
    }
    std::string dir(path);
    const size_t slash = dir.rfind('/');
    if (slash != std::string::npos) {
        dir.resize(slash);
        rmdir(dir.c_str()); // only when empty
    }
}
