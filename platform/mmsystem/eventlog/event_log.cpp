// The event log: an output device that writes every message it is sent to
// a text file, one line each, with the session time in microseconds (the
// format is described in docs/midi-event-log.md). It exists when WIN.INI
// [MIDI] EventLog or $ZYM_MIDI_LOG names a file.
//
// Short messages may come at interrupt time, so they are written by the
// log's own driver thread; each line keeps the time the message was sent.
// What the thread finds in one wake-up (the messages of one timer period)
// goes to the file in one write.
// Long messages, resets, open and close come from tasks: they first let the
// driver thread write everything sent before them.
//
// The file is one program's: the first open of a session takes it with a
// lock that lasts as long as the session, so that the lines of two programs,
// each on its own clock, never mix; the open of any other program gets
// MMSYSERR_ALLOCATED, as a device that is in use does. Lines go in whole or
// not at all: what cannot be written (the disk is full) is counted and told
// in a "lost" line once writing works again.
#include "kernel/clock.h"
#include "mmsystem/registry.h"
#include "mmsystem/send_thread.h"
#include "mmsystem/settings.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win16::mmsystem {

namespace {

class EventLog {
public:
    explicit EventLog(std::string path) : m_path(std::move(path)) {}

    MMRESULT open() {
        {
            std::lock_guard lock(m_mutex);
            if (m_fd < 0) {
                const MMRESULT taken = take_file();
                if (taken != MMSYSERR_NOERROR) {
                    return taken;
                }
            }
            line_locked(kernel::now_us(), "open", nullptr, 0);
        }
        m_sender = std::make_unique<SendThread>(&EventLog::deliver, this, 4096, &EventLog::flush);
        return MMSYSERR_NOERROR;
    }

    void close() {
        // What is still queued is written while the sender is there to ask
        // for its count of dropped messages.
        if (m_sender) {
            m_sender->drain();
        }
        m_sender.reset();
        std::lock_guard lock(m_mutex);
        line_locked(kernel::now_us(), "close", nullptr, 0);
        // The file and its lock stay with the session: a later open goes on
        // where this one stopped.
    }

    void send_short(const ShortMessage& message) {
        if (m_sender) {
            m_sender->push(message, kernel::now_us());
        }
    }

    // From a task: after everything sent before it.
    void line(const char* word, const uint8_t* bytes, size_t size) {
        if (m_sender) {
            m_sender->drain();
        }
        std::lock_guard lock(m_mutex);
        line_locked(kernel::now_us(), word, bytes, size);
    }

private:
    // Opens the file without waiting (a FIFO would wait for a reader),
    // takes it for the session and starts it afresh.
    MMRESULT take_file() {
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            struct stat st {};
            // A FIFO without a reader does not even open.
            refuse(stat(m_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)
                       ? "is not a regular file"
                       : "cannot be written: " + std::string(std::strerror(error)));
            return MMSYSERR_ERROR;
        }
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            refuse("is not a regular file");
            return MMSYSERR_ERROR;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            midi_debug("event log: \"" + m_path + "\" is in use by another program");
            return MMSYSERR_ALLOCATED;
        }
        if (fcntl(fd, F_SETFL, O_WRONLY) != 0 || ftruncate(fd, 0) != 0) {
            ::close(fd);
            refuse("cannot be written: " + std::string(std::strerror(errno)));
            return MMSYSERR_ERROR;
        }
        m_fd = fd;
        m_size = 0;
        return MMSYSERR_NOERROR;
    }

    void refuse(const std::string& why) {
        if (!m_refused) {
            m_refused = true;
            std::fprintf(stderr, "MIDI Event Log: \"%s\" %s; the device does not open\n",
                         m_path.c_str(), why.c_str());
        }
    }

    // On the driver thread: the line joins the batch that flush() writes.
    static void deliver(void* context, const ShortMessage& message, uint64_t time_us) {
        auto* log = static_cast<EventLog*>(context);
        const uint8_t bytes[3] = {message.status, message.data1, message.data2};
        std::lock_guard lock(log->m_mutex);
        // Dropped messages were sent before this one: a pending "lost" line
        // has to come first, so the batch is written line by line.
        if (const uint64_t dropped = log->m_sender->take_dropped()) {
            log->flush_locked();
            log->m_lost += dropped;
        }
        if (log->m_lost > 0) {
            log->line_locked(time_us, nullptr, bytes, static_cast<size_t>(message.length));
            return;
        }
        append_line(log->m_batch, time_us, nullptr, bytes, static_cast<size_t>(message.length));
        log->m_batch_ends.push_back(log->m_batch.size());
    }

    static void flush(void* context) {
        auto* log = static_cast<EventLog*>(context);
        std::lock_guard lock(log->m_mutex);
        log->flush_locked();
    }

    // The batch in one write; if that fails, line by line, so that what
    // fits still goes in whole lines and the rest is counted.
    void flush_locked() {
        if (m_batch.empty()) {
            return;
        }
        if (m_fd >= 0 && !write_whole(m_batch)) {
            size_t start = 0;
            for (const size_t end : m_batch_ends) {
                write_counted(m_batch.substr(start, end - start), time_of(m_batch, start));
                start = end;
            }
        }
        m_batch.clear();
        m_batch_ends.clear();
    }

    static uint64_t time_of(const std::string& text, size_t start) {
        uint64_t time = 0;
        std::from_chars(text.data() + start, text.data() + text.size(), time);
        return time;
    }

    static void append_line(std::string& out, uint64_t time_us, const char* word,
                            const uint8_t* bytes, size_t size) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        char number[24];
        const auto end = std::to_chars(number, number + sizeof number, time_us).ptr;
        out.append(number, end);
        if (word != nullptr) {
            out += ' ';
            out += word;
        }
        for (size_t i = 0; i < size; ++i) {
            const char hex[3] = {' ', kHex[bytes[i] >> 4], kHex[bytes[i] & 0xF]};
            out.append(hex, sizeof hex);
        }
        out += '\n';
    }

    // One line, after a "lost" line for what could not be written before it.
    void line_locked(uint64_t time_us, const char* word, const uint8_t* bytes, size_t size) {
        if (m_fd < 0) {
            return;
        }
        flush_locked();
        std::string text;
        append_line(text, time_us, word, bytes, size);
        write_counted(text, time_us);
    }

    void write_counted(const std::string& text, uint64_t time_us) {
        if (m_lost > 0) {
            if (!write_whole(std::to_string(time_us) + " lost " + std::to_string(m_lost) + "\n")) {
                ++m_lost;
                return;
            }
            m_lost = 0;
        }
        if (!write_whole(text)) {
            ++m_lost;
        }
    }

    // Each line reaches the file at once, for whoever watches it while the
    // program runs; a line that does not fit whole is taken back.
    bool write_whole(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                if (done > 0 && ftruncate(m_fd, m_size) == 0) {
                    lseek(m_fd, m_size, SEEK_SET);
                }
                return false;
            }
            done += static_cast<size_t>(n);
        }
        m_size += static_cast<off_t>(text.size());
        return true;
    }

    const std::string m_path;
    std::mutex m_mutex;
    int m_fd = -1;       // from the first open of the session to its end
    off_t m_size = 0;    // the file's length: where whole lines end
    uint64_t m_lost = 0; // messages not written since the last line that was
    bool m_refused = false;
    std::string m_batch;                  // lines delivered and not yet written
    std::vector<size_t> m_batch_ends;     // where each of them ends
    std::unique_ptr<SendThread> m_sender; // while open
};

EventLog& log_of(void* context) {
    return *static_cast<EventLog*>(context);
}

const OutputDriver kDriver = {
    [](void* c) { return log_of(c).open(); },
    [](void* c) { log_of(c).close(); },
    [](void* c, const ShortMessage& m) { log_of(c).send_short(m); },
    [](void* c, const uint8_t* data, size_t size) {
        log_of(c).line(nullptr, data, size);
        return true;
    },
    [](void* c) { log_of(c).line("reset", nullptr, 0); },
};

} // namespace

void discover_event_log_devices(DeviceRegistry& registry) {
    std::string path = midi_setting("EventLog");
    if (path.empty()) {
        path = environment("ZYM_MIDI_LOG");
    }
    if (path.empty()) {
        return;
    }
    // Lives for the session, as the registry's record does.
    static EventLog* log = new EventLog(path);
    OutputDevice device;
    device.name = "MIDI Event Log";
    device.technology = MOD_MIDIPORT;
    device.driver = &kDriver;
    device.context = log;
    registry.add_output(std::move(device));
}

} // namespace win16::mmsystem
