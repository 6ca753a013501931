// The merge follows the framework's SMF loader: every track is read whole,
// its delta times made absolute, and the tracks merged into one
// time-ordered track; on equal times the events of the lower-numbered track
// come first and a track keeps its own order, so a system-exclusive message
// stays in one piece. Times are rescaled from the absolute times, so
// rounding never accumulates.
#include "tools/mffc/mffc_convert.h"

#include "framework/smf/smf.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

constexpr DWORD READ_BATCH = 8000;
constexpr DWORD DEFAULT_TEMPO = 500000; // a Standard MIDI File's tempo until one is given
constexpr size_t PAD_TO = 16;
// Programs keep their event counts in 16-bit signed tables.
constexpr size_t MAX_EVENTS = 32767;

struct Timed {
    uint64_t time; // absolute, in the file's ticks
    MidiEvent event;
};

} // namespace

bool mff_from_smf(const std::string& path, DWORD resolution, MffResult* result,
                  std::string* error) {
    if (resolution == 0 || resolution > 0xFFFF) {
        *error = "the resolution must be 1 to 65535 ticks per quarter note";
        return false;
    }
    // Only a regular file is read: a FIFO would wait for a writer and a
    // device such as /dev/zero never ends.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = path + (S_ISDIR(st.st_mode) ? ": is a directory, not a Standard MIDI File"
                                             : ": is not a regular file (a FIFO or a device), "
                                               "not a Standard MIDI File");
        return false;
    }
    // The file calls take the full path, so that is what must fit.
    std::error_code ec;
    const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (!ec && full.size() >= OFS_MAXPATHNAME) {
        *error = path + ": its full path is " + std::to_string(full.size()) +
                 " characters long; the framework's file calls take at most " +
                 std::to_string(OFS_MAXPATHNAME - 1);
        return false;
    }
    SmfRecord* smf = nullptr;
    WORD format = 0;
    int16_t tracks = OPENSMF(&smf, path.c_str(), &format, 'r');
    if (tracks <= 0) {
        *error = path + ": " + SMFERRORTEXT(SMFOPENERROR());
        return false;
    }
    DWORD division = GETSMFRESOLUTION(smf);
    if (division == 0) {
        CLOSESMF(&smf);
        *error =
            path + ": not a usable Standard MIDI File: the header gives 0 ticks per quarter note";
        return false;
    }

    // Concatenated in track order, a stable sort by time is the loader's merge.
    std::vector<Timed> merged;
    std::vector<MidiEvent> batch(READ_BATCH);
    for (int16_t track = 0; track < tracks; ++track) {
        uint64_t time = 0;
        DWORD n = 0;
        do {
            n = READSMF(smf, static_cast<WORD>(track), batch.data(), READ_BATCH);
            for (DWORD i = 0; i < n; ++i) {
                time += batch[i].delta;
                merged.push_back(Timed{time, batch[i]});
            }
            // Refused as soon as the limit is passed: a huge file must not be
            // read whole into memory first.
            if (merged.size() > MAX_EVENTS) {
                CLOSESMF(&smf);
                *error = path + ": more than " + std::to_string(MAX_EVENTS) +
                         " events; an MFF sequence holds at most " + std::to_string(MAX_EVENTS);
                return false;
            }
        } while (n == READ_BATCH);
    }
    CLOSESMF(&smf);
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Timed& a, const Timed& b) { return a.time < b.time; });

    // The player takes its first tempo from the first record: the file's own
    // tempo at time 0 when it has one, else the standard's default.
    auto first = std::find_if(merged.begin(), merged.end(), [](const Timed& t) {
        return t.time == 0 && t.event.status == MIDIEVENT_TEMPO;
    });
    if (first != merged.end()) {
        std::rotate(merged.begin(), first, first + 1);
    } else {
        merged.insert(merged.begin(),
                      Timed{0, MidiEvent{0, MIDIEVENT_TEMPO, static_cast<BYTE>(DEFAULT_TEMPO >> 16),
                                         static_cast<BYTE>(DEFAULT_TEMPO >> 8),
                                         static_cast<BYTE>(DEFAULT_TEMPO)}});
    }
    if (merged.size() > MAX_EVENTS) {
        *error = path + ": " + std::to_string(merged.size()) +
                 " events; an MFF sequence holds at most " + std::to_string(MAX_EVENTS);
        return false;
    }

    result->count = merged.size();
    result->events.assign((merged.size() + PAD_TO - 1) / PAD_TO * PAD_TO, MidiEvent{0, 0, 0, 0, 0});
    uint64_t previous = 0;
    for (size_t i = 0; i < merged.size(); ++i) {
        uint64_t scaled = (merged[i].time * resolution + division / 2) / division;
        uint64_t delta = scaled - previous;
        if (delta > 0xFFFFFFFFu) {
            *error = path + ": a delta time does not fit in 32 bits at " +
                     std::to_string(resolution) + " ticks per quarter note";
            return false;
        }
        previous = scaled;
        result->events[i] = merged[i].event;
        result->events[i].delta = static_cast<DWORD>(delta);
    }
    return true;
}

std::string mff_bytes(const std::vector<MidiEvent>& events) {
    std::string bytes(events.size() * 8, '\0');
    for (size_t i = 0; i < events.size(); ++i) {
        const MidiEvent& e = events[i];
        char* out = &bytes[i * 8];
        out[0] = static_cast<char>(e.delta & 0xFF);
        out[1] = static_cast<char>((e.delta >> 8) & 0xFF);
        out[2] = static_cast<char>((e.delta >> 16) & 0xFF);
        out[3] = static_cast<char>((e.delta >> 24) & 0xFF);
        out[4] = static_cast<char>(e.status);
        out[5] = static_cast<char>(e.data1);
        out[6] = static_cast<char>(e.data2);
        out[7] = static_cast<char>(e.data3);
    }
    return bytes;
}
