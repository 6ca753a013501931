// The event log: an output device that writes every message it is sent to
// a text file, one line each, with the session time in microseconds (the
// format is described in docs/midi-event-log.md). It exists when WIN.INI
// [MIDI] EventLog or $ZYM_MIDI_LOG names a file.
//
// Short messages may come at interrupt time, so they are written by the
// log's own driver thread; each line keeps the time the message was sent.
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
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
        m_sender = std::make_unique<SendThread>(&EventLog::deliver, this);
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

    static void deliver(void* context, const ShortMessage& message, uint64_t time_us) {
        auto* log = static_cast<EventLog*>(context);
        const uint8_t bytes[3] = {message.status, message.data1, message.data2};
        std::lock_guard lock(log->m_mutex);
        log->m_lost += log->m_sender->take_dropped();
        log->line_locked(time_us, nullptr, bytes, static_cast<size_t>(message.length));
    }

    // One line, after a "lost" line for what could not be written before it.
    void line_locked(uint64_t time_us, const char* word, const uint8_t* bytes, size_t size) {
        if (m_fd < 0) {
            return;
        }
        std::string text = std::to_string(time_us);
        if (word != nullptr) {
            text += ' ';
            text += word;
        }
        for (size_t i = 0; i < size; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
            text += hex;
        }
        text += '\n';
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
