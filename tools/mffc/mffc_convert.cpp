// The merge follows the framework's SMF loader: every track is read whole,
// its delta times made absolute, and the tracks merged into one
// time-ordered track; on equal times the events of the lower-numbered track
// come first and a track keeps its own order, so a system-exclusive message
// stays in one piece. Times are rescaled from the absolute times, so
// rounding never accumulates.
#include "tools/mffc/mffc_convert.h"

#include "framework/smf/smf.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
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

size_t padded(size_t count) {
    return (count + PAD_TO - 1) / PAD_TO * PAD_TO;
}

constexpr BYTE CONTROL_VOLUME = 7;
constexpr int DEFAULT_VOLUME = 100;

BYTE clamp_midi(double value) {
    return static_cast<BYTE>(std::clamp(static_cast<int>(std::lround(value)), 1, 127));
}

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
    result->events.assign(padded(merged.size()), MidiEvent{0, 0, 0, 0, 0});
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

bool mff_set_level(double db, MffResult* result, std::string* error) {
    const double factor = std::pow(10.0, db / 40);
    std::vector<MidiEvent> events(result->events.begin(),
                                  result->events.begin() + static_cast<ptrdiff_t>(result->count));
    // Per channel: whether it sounds, whether it sets its volume before its
    // first note, and the highest volume it ever sets.
    std::array<bool, 16> sounds{}, own_volume{};
    std::array<int, 16> loudest{};
    for (const MidiEvent& e : events) {
        const int channel = e.status & 0x0F;
        const int kind = e.status & 0xF0;
        if (e.status < 0x80 || e.status > 0xEF) {
            continue;
        }
        if (kind == 0x90 && e.data2 > 0) {
            sounds[channel] = true;
        } else if (kind == 0xB0 && e.data1 == CONTROL_VOLUME) {
            own_volume[channel] = own_volume[channel] || !sounds[channel];
            loudest[channel] = std::max(loudest[channel], static_cast<int>(e.data2));
        }
    }
    std::array<double, 16> volume_factor{}, velocity_factor{};
    std::vector<MidiEvent> start;
    for (int channel = 0; channel < 16; ++channel) {
        if (!sounds[channel]) {
            continue;
        }
        if (!own_volume[channel]) {
            loudest[channel] = std::max(loudest[channel], DEFAULT_VOLUME);
            start.push_back(MidiEvent{0, static_cast<BYTE>(0xB0 | channel), CONTROL_VOLUME,
                                      clamp_midi(DEFAULT_VOLUME * factor), 0});
        }
        volume_factor[channel] =
            loudest[channel] == 0 ? factor : std::min(factor, 127.0 / loudest[channel]);
        velocity_factor[channel] = factor / volume_factor[channel];
    }
    for (MidiEvent& e : events) {
        const int channel = e.status & 0x0F;
        const int kind = e.status & 0xF0;
        if (e.status < 0x80 || e.status > 0xEF || !sounds[channel]) {
            continue;
        }
        if (kind == 0xB0 && e.data1 == CONTROL_VOLUME) {
            e.data2 = e.data2 == 0 ? 0 : clamp_midi(e.data2 * volume_factor[channel]);
        } else if (kind == 0x90 && e.data2 > 0 && velocity_factor[channel] != 1.0) {
            e.data2 = clamp_midi(e.data2 * velocity_factor[channel]);
        }
    }
    // After the first record, the tempo at delta 0, and so at time 0.
    events.insert(events.begin() + 1, start.begin(), start.end());
    if (events.size() > MAX_EVENTS) {
        *error = std::to_string(events.size()) +
                 " events with the volumes; an MFF sequence holds at most " +
                 std::to_string(MAX_EVENTS);
        return false;
    }
    result->count = events.size();
    events.resize(padded(events.size()), MidiEvent{0, 0, 0, 0, 0});
    result->events = std::move(events);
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
