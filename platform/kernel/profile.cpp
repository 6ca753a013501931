#include "kernel/profile.h"

#include "kernel/internal.h"
#include "kernel/process_wide.h"
#include "kernel/session.h"

#include <win16/kernel.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win16::kernel::profile {

namespace {

enum class Kind { Blank, Comment, Section, Entry, Other };

struct Line {
    std::string_view content; // without its ending
    std::string_view ending;  // "", "\n", "\r\n" or "\r"
    Kind kind = Kind::Other;
    std::string_view name; // section name or key
    std::string_view value;
};

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && lstrcmpi(std::string(a).c_str(), std::string(b).c_str()) == 0;
}

std::vector<Line> split(std::string_view text) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        size_t next = end;
        if (next < text.size()) {
            next +=
                (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
        }
        Line line;
        line.content = text.substr(start, end - start);
        line.ending = text.substr(end, next - end);
        const std::string_view body = trim(line.content);
        if (body.empty()) {
            line.kind = Kind::Blank;
        } else if (body.front() == ';') {
            line.kind = Kind::Comment;
        } else if (body.front() == '[') {
            line.kind = Kind::Section;
            std::string_view name = body.substr(1);
            if (const size_t close = name.find(']'); close != std::string_view::npos)
                name = name.substr(0, close);
            line.name = trim(name);
        } else if (const size_t eq = body.find('='); eq != std::string_view::npos) {
            line.kind = Kind::Entry;
            line.name = trim(body.substr(0, eq));
            line.value = trim(body.substr(eq + 1));
        }
        lines.push_back(line);
        start = next;
    }
    return lines;
}

// [begin, end) of the lines of the first section named name (begin is the
// header); nullopt when there is none.
std::optional<std::pair<size_t, size_t>> find_section(const std::vector<Line>& lines,
                                                      std::string_view name) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Kind::Section && same(lines[i].name, name)) {
            size_t end = i + 1;
            while (end < lines.size() && lines[end].kind != Kind::Section)
                ++end;
            return std::make_pair(i, end);
        }
    }
    return std::nullopt;
}

std::optional<size_t> find_key(const std::vector<Line>& lines, std::pair<size_t, size_t> section,
                               std::string_view key) {
    // Keys are stored trimmed, so " Key " names the entry "Key".
    key = trim(key);
    for (size_t i = section.first + 1; i < section.second; ++i) {
        if (lines[i].kind == Kind::Entry && same(lines[i].name, key))
            return i;
    }
    return std::nullopt;
}

std::string_view line_ending_of(const std::vector<Line>& lines) {
    for (const Line& l : lines) {
        if (!l.ending.empty())
            return l.ending;
    }
    return "\n";
}

} // namespace

std::optional<std::string> lookup(std::string_view text, std::string_view section,
                                  std::string_view key) {
    const std::vector<Line> lines = split(text);
    const auto s = find_section(lines, section);
    if (!s)
        return std::nullopt;
    const auto k = find_key(lines, *s, key);
    if (!k)
        return std::nullopt;
    return std::string(lines[*k].value);
}

std::vector<std::string> section_names(std::string_view text) {
    std::vector<std::string> names;
    for (const Line& l : split(text)) {
        if (l.kind != Kind::Section)
            continue;
        bool seen = false;
        for (const std::string& n : names)
            seen = seen || same(n, l.name);
        if (!seen)
            names.emplace_back(l.name);
    }
    return names;
}

std::vector<std::string> key_names(std::string_view text, std::string_view section) {
    const std::vector<Line> lines = split(text);
    std::vector<std::string> names;
    const auto s = find_section(lines, section);
    if (!s)
        return names;
    for (size_t i = s->first + 1; i < s->second; ++i) {
        if (lines[i].kind != Kind::Entry)
            continue;
        bool seen = false;
        for (const std::string& n : names)
            seen = seen || same(n, lines[i].name);
        if (!seen)
            names.emplace_back(lines[i].name);
    }
    return names;
}

std::string edit(std::string_view text, std::string_view section, const char* key,
                 const char* value) {
    const std::vector<Line> lines = split(text);
    const std::string_view eol = line_ending_of(lines);
    const auto s = find_section(lines, section);

    auto join = [&](size_t from, size_t to) {
        std::string out;
        for (size_t i = from; i < to; ++i) {
            out += lines[i].content;
            out += lines[i].ending;
        }
        return out;
    };

    if (!key) {
        if (!s)
            return std::string(text);
        return join(0, s->first) + join(s->second, lines.size());
    }
    const std::string entry = std::string(trim(key)) + "=" + (value ? value : "");
    if (!s) {
        if (!value)
            return std::string(text);
        std::string out(text);
        if (!lines.empty()) {
            if (lines.back().ending.empty())
                out += eol;
            if (lines.back().kind != Kind::Blank)
                out += eol;
        }
        out.append("[").append(section).append("]").append(eol);
        out += entry + std::string(eol);
        return out;
    }
    if (const auto k = find_key(lines, *s, key)) {
        if (!value)
            return join(0, *k) + join(*k + 1, lines.size());
        std::string_view ending = lines[*k].ending;
        return join(0, *k) + entry + std::string(ending.empty() ? "" : ending) +
               join(*k + 1, lines.size());
    }
    if (!value)
        return std::string(text);
    // After the section's last line that is not blank, so that a blank line
    // before the next section stays where it is.
    size_t at = s->first + 1;
    for (size_t i = s->first + 1; i < s->second; ++i) {
        if (lines[i].kind != Kind::Blank)
            at = i + 1;
    }
    std::string before = join(0, at);
    if (!before.empty() && lines[at - 1].ending.empty())
        before += eol;
    return before + entry + std::string(eol) + join(at, lines.size());
}

} // namespace win16::kernel::profile

namespace {

using namespace win16::kernel;

std::mutex& profile_mutex() {
    struct ProfileMutex;
    return process_wide<std::mutex, ProfileMutex>();
}

std::filesystem::path profile_path(LPCSTR file) {
    if (std::strchr(file, '/'))
        return case_blind_path(file);
    return case_blind_path(windows_directory() / file);
}

// Settings files are small; a bigger one is nobody's settings.
constexpr off_t kMaxProfileBytes = 1024 * 1024;

// Each fault of a settings file is told once per process, on standard error:
// the programs go on with the settings read as empty.
void report_once(const std::filesystem::path& path, const std::string& fault) {
    struct Told;
    if (process_wide<std::set<std::string>, Told>().insert(path.string() + '\n' + fault).second)
        std::fprintf(stderr, "settings file %s %s\n", path.c_str(), fault.c_str());
}

void report_unreadable(const std::filesystem::path& path, const std::string& why) {
    report_once(path, why + ": its settings are read as empty and nothing is written to it");
}

// A missing file reads as empty; false when the file exists but cannot be
// read (a write must not replace what it could not see). Only a regular file
// is read: the open does not wait (a FIFO with no writer, say) and reading
// stops at the size a settings file may have.
bool read_text(const std::filesystem::path& path, std::string& text) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        report_unreadable(path, std::string("cannot be read (") + std::strerror(errno) + ")");
        return false;
    }
    struct stat st {};
    std::string why;
    if (fstat(fd, &st) != 0)
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
    else if (S_ISDIR(st.st_mode))
        why = "is a directory";
    else if (!S_ISREG(st.st_mode))
        why = "is not a regular file";
    else if (st.st_size > kMaxProfileBytes)
        why = "is larger than the 1 MB a settings file may have";
    char chunk[8192];
    while (why.empty()) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            why = std::string("cannot be read (") + std::strerror(errno) + ")";
        else if (n == 0)
            break;
        else if (text.size() + size_t(n) > size_t(kMaxProfileBytes))
            why = "is larger than the 1 MB a settings file may have";
        else
            text.append(chunk, size_t(n));
    }
    ::close(fd);
    if (!why.empty()) {
        text.clear();
        report_unreadable(path, why);
        return false;
    }
    return true;
}

// The file a write changes: a symbolic link is followed to its target, so
// that the link stays a link.
std::filesystem::path write_target(const std::filesystem::path& path) {
    std::filesystem::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(p, ec);
        if (ec)
            return p;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

// A file the user made read-only keeps what it holds.
bool read_only(const std::filesystem::path& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    return (st.st_mode & S_IWUSR) == 0 || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// The temporary files replace_file makes: the name, '.', six letters or
// digits.
bool own_temporary(const std::string& name, const std::string& target) {
    if (name.size() != target.size() + 7 || name.compare(0, target.size(), target) != 0 ||
        name[target.size()] != '.')
        return false;
    for (size_t i = target.size() + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Writers of the files of a directory, in every process, take turns on a
// lock of the directory. Whoever holds it knows that no temporary file of
// ours in there is still being written: those left by a writer that was
// killed are removed.
class DirectoryTurn {
public:
    explicit DirectoryTurn(const std::filesystem::path& file) {
        const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
        m_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        // A writer holds the lock for one write; one that never lets go (a
        // stopped process) costs the others their cleaning, not their write.
        for (int tries = 0; tries < 200; ++tries) {
            if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_locked = true;
                break;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            usleep(10000);
        }
        if (!m_locked)
            return;
        const std::string target = file.filename().string();
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                if (own_temporary(e->d_name, target))
                    ::unlinkat(m_fd, e->d_name, 0);
            }
            closedir(d);
        }
    }
    ~DirectoryTurn() {
        if (m_fd >= 0)
            ::close(m_fd); // lets the lock go
    }
    DirectoryTurn(const DirectoryTurn&) = delete;
    DirectoryTurn& operator=(const DirectoryTurn&) = delete;

private:
    int m_fd = -1;
    bool m_locked = false;
};

// A temporary file beside the target, renamed over it: readers see the old
// file or the new one, never a part of either.
bool replace_file(const std::filesystem::path& path, const std::string& text) {
    std::string temp = path.string() + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    struct stat st {};
    const mode_t mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(0600);
    bool ok = fchmod(fd, mode) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    ok = ok && fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool has_line_break(LPCSTR s) {
    return s && std::strpbrk(s, "\r\n") != nullptr;
}

int copy_out(const std::string& value, LPSTR buffer, int size) {
    const int n = std::min<int>(static_cast<int>(value.size()), size - 1);
    std::memcpy(buffer, value.data(), size_t(n));
    buffer[n] = '\0';
    return n;
}

// Names, each terminated, and one more terminator; on overflow the list is
// cut and the result is size - 2, as Windows reports it.
int copy_list(const std::vector<std::string>& names, LPSTR buffer, int size) {
    if (size < 2) {
        if (size == 1)
            buffer[0] = '\0';
        return 0;
    }
    int at = 0;
    for (const std::string& name : names) {
        const int room = size - 1 - at; // keep one for the final terminator
        if (int(name.size()) + 1 > room) {
            if (room > 0) {
                std::memcpy(buffer + at, name.data(), size_t(room - 1));
                buffer[at + room - 1] = '\0';
            }
            buffer[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + at, name.c_str(), name.size() + 1);
        at += int(name.size()) + 1;
    }
    buffer[at] = '\0';
    return at;
}

} // namespace

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                            int size, LPCSTR file) {
    if (!buffer || size <= 0 || !file)
        return 0;
    std::string text;
    {
        std::lock_guard lock(profile_mutex());
        read_text(profile_path(file), text);
    }
    if (!section)
        return copy_list(profile::section_names(text), buffer, size);
    if (!key)
        return copy_list(profile::key_names(text, section), buffer, size);
    const std::optional<std::string> value = profile::lookup(text, section, key);
    if (value)
        return copy_out(*value, buffer, size);
    // A default is cut of its trailing blanks, as a value read from the file is.
    std::string_view fallback = default_value ? default_value : "";
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.remove_suffix(1);
    return copy_out(std::string(fallback), buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int default_value, LPCSTR file) {
    if (!section || !key || !file)
        return static_cast<UINT>(default_value);
    std::string text;
    {
        std::lock_guard lock(profile_mutex());
        read_text(profile_path(file), text);
    }
    const std::optional<std::string> value = profile::lookup(text, section, key);
    if (!value)
        return static_cast<UINT>(default_value);
    UINT n = 0;
    for (char c : *value) {
        if (c < '0' || c > '9')
            break;
        n = static_cast<UINT>(n * 10 + UINT(c - '0'));
    }
    return n;
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!section || !file || has_line_break(section) || has_line_break(key) ||
        has_line_break(value))
        return FALSE;
    if (!std::strchr(file, '/') && !ensure_windows_directory())
        return FALSE;
    std::lock_guard lock(profile_mutex());
    // Faults are told by the name the program gave; a link's target is the
    // file that changes.
    const std::filesystem::path named = profile_path(file);
    const std::filesystem::path path = write_target(named);
    const DirectoryTurn turn(path);
    std::string text;
    if (!read_text(named, text))
        return FALSE;
    const std::string edited = profile::edit(text, section, key, value);
    std::error_code ec;
    if (edited == text && (std::filesystem::exists(path, ec) || edited.empty()))
        return TRUE;
    if (read_only(path)) {
        report_once(named, "is read-only: the settings changed in this run are not saved");
        return FALSE;
    }
    return replace_file(path, edited) ? TRUE : FALSE;
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, int size) {
    return GetPrivateProfileString(section, key, default_value, buffer, size, "WIN.INI");
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int default_value) {
    return GetPrivateProfileInt(section, key, default_value, "WIN.INI");
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileString(section, key, value, "WIN.INI");
}
