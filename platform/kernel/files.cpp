// Files: OpenFile and the _l* calls over native file descriptors.
//
// Only regular files open: a directory, a FIFO or a device (an endless
// /dev/zero) is refused with access denied, at once.
//
// Win16 share modes have no POSIX counterpart, so the file table keeps the
// access and share mode of every file it has open and refuses an open that
// conflicts with one of them (sharing violation), as the DOS share rules do
// between the programs of one session.
#include "kernel/errors.h"
#include "kernel/internal.h"
#include "kernel/process_wide.h"
#include "kernel/session.h"

#include <win16/kernel.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace win16::kernel;

namespace {

constexpr UINT kAccessMask = 0x0003;
constexpr UINT kShareMask = 0x0070;
// DOS numbers its first handles for the standard devices.
constexpr int kFirstHandle = 5;
constexpr int kMaxHandles = 256;

struct OpenEntry {
    int fd;
    dev_t dev;
    ino_t ino;
    UINT access;
    UINT share;
};

struct FileTable {
    std::mutex mutex;
    std::map<int, OpenEntry> open; // HFILE -> entry
};

FileTable& files() {
    return process_wide<FileTable>();
}

bool reads(UINT access) {
    return access == OF_READ || access == OF_READWRITE;
}
bool writes(UINT access) {
    return access == OF_WRITE || access == OF_READWRITE;
}
bool denies(UINT share, UINT access) {
    switch (share) {
    case OF_SHARE_EXCLUSIVE:
        return true;
    case OF_SHARE_DENY_WRITE:
        return writes(access);
    case OF_SHARE_DENY_READ:
        return reads(access);
    default:
        return false; // compatibility and deny-none
    }
}

UINT dos_error(int err) {
    switch (err) {
    case ENOENT:
        return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
        return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
        return kDosTooManyOpenFiles;
    default:
        return kDosAccessDenied;
    }
}

std::optional<OpenEntry*> entry_of(HFILE file) {
    auto it = files().open.find(file);
    if (it == files().open.end())
        return std::nullopt;
    return &it->second;
}

int fd_of(HFILE file) {
    std::lock_guard lock(files().mutex);
    auto e = entry_of(file);
    return e ? (*e)->fd : -1;
}

bool file_exists(const std::filesystem::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0;
}

// The file in p's directory whose name differs from p's only in case, when p
// itself does not exist: names written for a case-blind file system (the
// help file "YULECAL.Hlp" beside "yulecal") still find their file.
std::filesystem::path case_blind(const std::filesystem::path& p) {
    if (file_exists(p))
        return p;
    const std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : ".";
    const std::string want = p.filename().string();
    DIR* d = opendir(dir.c_str());
    if (!d)
        return p;
    std::filesystem::path found = p;
    while (dirent* e = readdir(d)) {
        if (lstrcmpi(e->d_name, want.c_str()) == 0) {
            found = dir / e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

std::filesystem::path absolute_path(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path a = std::filesystem::absolute(p, ec);
    return ec ? p : a.lexically_normal();
}

// Opens path with Win16 access and share bits; HFILE or HFILE_ERROR with
// error set.
HFILE open_native(const std::filesystem::path& path, UINT style, bool create, int create_mode,
                  UINT& error) {
    const UINT access = style & kAccessMask;
    const UINT share = style & kShareMask;
    // Only regular files are opened; the open itself never waits (a FIFO
    // without a writer would), and what it finds is looked at before use.
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (create)
        flags |= O_CREAT | O_TRUNC | O_RDWR;
    else
        flags |= access == OF_WRITE ? O_WRONLY : access == OF_READWRITE ? O_RDWR : O_RDONLY;
    const UINT effective_access = create ? UINT(OF_READWRITE) : access;

    std::lock_guard lock(files().mutex);
    // Conflicts are checked against the file that exists before it is
    // opened, so that a refused create does not truncate it.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        for (const auto& [h, e] : files().open) {
            if (e.dev == st.st_dev && e.ino == st.st_ino &&
                (denies(e.share, effective_access) || denies(share, e.access))) {
                error = kDosSharingViolation;
                return HFILE_ERROR;
            }
        }
    }
    if (files().open.size() >= size_t(kMaxHandles)) {
        error = kDosTooManyOpenFiles;
        return HFILE_ERROR;
    }
    const int fd = ::open(path.c_str(), flags, create_mode);
    if (fd < 0) {
        error = dos_error(errno);
        return HFILE_ERROR;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        error = kDosAccessDenied;
        return HFILE_ERROR;
    }
    int h = kFirstHandle;
    while (files().open.count(h))
        ++h;
    files().open[h] = OpenEntry{fd, st.st_dev, st.st_ino, effective_access, share};
    error = 0;
    return h;
}

} // namespace

std::filesystem::path win16::kernel::case_blind_path(const std::filesystem::path& path) {
    return case_blind(path);
}

HFILE OpenFile(LPCSTR name, LPOFSTRUCT info, UINT style) {
    OFSTRUCT scratch{};
    if (!info)
        info = &scratch;
    std::filesystem::path path;
    if (style & OF_REOPEN) {
        info->szPathName[OFS_MAXPATHNAME - 1] = '\0';
        path = info->szPathName;
    } else {
        if (!name || !*name) {
            info->nErrCode = kDosFileNotFound;
            return HFILE_ERROR;
        }
        path = name;
        const bool bare = std::strchr(name, '/') == nullptr;
        path = absolute_path(path);
        if (!(style & OF_CREATE)) {
            path = case_blind(path);
            if (!file_exists(path) && bare) {
                const std::filesystem::path in_windows =
                    case_blind(win16::kernel::windows_directory() / name);
                if (file_exists(in_windows))
                    path = in_windows;
            }
        }
    }
    const std::string full = path.string();
    info->cBytes = static_cast<BYTE>(sizeof(OFSTRUCT) & 0xFF);
    info->fFixedDisk = 1;
    if (full.size() >= OFS_MAXPATHNAME) {
        info->nErrCode = kDosPathNotFound;
        return HFILE_ERROR;
    }
    std::memcpy(info->szPathName, full.c_str(), full.size() + 1);
    info->nErrCode = 0;

    if (style & OF_PARSE)
        return 0;
    if (style & OF_DELETE) {
        if (::unlink(full.c_str()) != 0) {
            info->nErrCode = static_cast<UINT>(dos_error(errno));
            return HFILE_ERROR;
        }
        return 1;
    }
    UINT error = 0;
    const bool create = (style & OF_CREATE) != 0;
    const HFILE h = open_native(path, style, create, 0666, error);
    if (h == HFILE_ERROR) {
        info->nErrCode = error;
        return HFILE_ERROR;
    }
    if (style & OF_EXIST) {
        _lclose(h);
        return 1;
    }
    return h;
}

HFILE _lopen(LPCSTR path, int mode) {
    if (!path)
        return HFILE_ERROR;
    UINT error = 0;
    return open_native(path, static_cast<UINT>(mode), false, 0, error);
}

HFILE _lcreat(LPCSTR path, int attribute) {
    if (!path)
        return HFILE_ERROR;
    UINT error = 0;
    return open_native(path, OF_READWRITE, true, (attribute & 1) ? 0444 : 0666, error);
}

LONG _hread(HFILE file, void* buffer, LONG count) {
    const int fd = fd_of(file);
    if (fd < 0 || count < 0 || (!buffer && count > 0))
        return HFILE_ERROR;
    auto* p = static_cast<char*>(buffer);
    LONG done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, p + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return HFILE_ERROR;
        }
        if (n == 0)
            break;
        done += static_cast<LONG>(n);
    }
    return done;
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    const LONG n = _hread(file, buffer, count);
    return n < 0 ? UINT(HFILE_ERROR) : static_cast<UINT>(n);
}

LONG _hwrite(HFILE file, const void* buffer, LONG count) {
    const int fd = fd_of(file);
    if (fd < 0 || count < 0)
        return HFILE_ERROR;
    if (count == 0) {
        // Writing nothing sets the file's end at the current position.
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        return (at < 0 || ::ftruncate(fd, at) != 0) ? HFILE_ERROR : 0;
    }
    if (!buffer)
        return HFILE_ERROR;
    const auto* p = static_cast<const char*>(buffer);
    LONG done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, p + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return HFILE_ERROR;
        }
        done += static_cast<LONG>(n);
    }
    return done;
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    const LONG n = _hwrite(file, buffer, count);
    return n < 0 ? UINT(HFILE_ERROR) : static_cast<UINT>(n);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    const int fd = fd_of(file);
    if (fd < 0)
        return HFILE_ERROR;
    const int whence = origin == 0   ? SEEK_SET
                       : origin == 1 ? SEEK_CUR
                       : origin == 2 ? SEEK_END
                                     : -1;
    if (whence < 0)
        return HFILE_ERROR;
    // A position a 32-bit LONG cannot hold is an error, not a wrapped
    // number (LONG_MAX is the native long's).
    const off_t at = ::lseek(fd, offset, whence);
    if (at < 0 || at > std::numeric_limits<LONG>::max())
        return HFILE_ERROR;
    return static_cast<LONG>(at);
}

HFILE _lclose(HFILE file) {
    std::lock_guard lock(files().mutex);
    auto it = files().open.find(file);
    if (it == files().open.end())
        return HFILE_ERROR;
    const int fd = it->second.fd;
    files().open.erase(it);
    return ::close(fd) == 0 ? 0 : HFILE_ERROR;
}
