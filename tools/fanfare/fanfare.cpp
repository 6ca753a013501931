// Build-time tool: compiles a text list of MIDI events into MFF records.
//
//   fanfarec INPUT.txt OUTPUT.mff [--events N] [--ticks T]
//
// One event a line, '#' starts a comment; times are absolute ticks from the
// start, channels 1 to 16, program numbers as sent (0 to 127):
//
//   tempo   TIME MICROSECONDS_PER_QUARTER
//   sysex   TIME F0 hex ... F7         one record per byte, as MFF keeps them
//   program TIME CHANNEL PROGRAM
//   control TIME CHANNEL CONTROLLER VALUE
//   bend    TIME CHANNEL VALUE         0 to 16383, 8192 is the centre
//   note    TIME CHANNEL PITCH VELOCITY LENGTH
//                                      PITCH a number or a name (C4 = 60, F#3, Bb5);
//                                      a note-on now and a note-off LENGTH ticks later
//
// Records come out in time order; at equal times note-offs go first (so that
// a note struck again sounds anew) and everything else keeps the order of
// the list. The bytes of a system-exclusive message stay together. With
// --events and --ticks the tool refuses a list whose record count or whose
// length in ticks (the time of its last record) differs, so a slip in the
// list breaks the build rather than the music; so does a note struck again
// while it sounds.
#include "shared/records.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Record {
    uint64_t time;
    int order; // 0 note-off, 1 everything else
    size_t line;
    size_t seq; // position within the line's records
    MidiEvent event;
};

std::string g_input;

[[noreturn]] void fail(size_t line, const std::string& message) {
    if (line > 0) {
        std::fprintf(stderr, "fanfarec: %s:%zu: %s\n", g_input.c_str(), line, message.c_str());
    } else {
        std::fprintf(stderr, "fanfarec: %s: %s\n", g_input.c_str(), message.c_str());
    }
    std::exit(1);
}

long parse_number(size_t line, const std::string& text, long low, long high, const char* what,
                  int base = 10) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, base);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
        fail(line, std::string(what) + " must be " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not \"" + text + "\"");
    }
    return value;
}

int parse_pitch(size_t line, const std::string& text) {
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
        return static_cast<int>(parse_number(line, text, 0, 127, "a pitch"));
    }
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (text.size() < 2 || std::toupper(static_cast<unsigned char>(text[0])) < 'A' ||
        std::toupper(static_cast<unsigned char>(text[0])) > 'G') {
        fail(line,
             "a pitch is a number or a note name such as C4, F#3 or Bb5, not \"" + text + "\"");
    }
    int semitone = kSemitone[std::toupper(static_cast<unsigned char>(text[0])) - 'A'];
    size_t at = 1;
    if (text[at] == '#') {
        ++semitone;
        ++at;
    } else if (text[at] == 'b') {
        --semitone;
        ++at;
    }
    long octave = parse_number(line, text.substr(at), -1, 9, "an octave");
    int pitch = static_cast<int>((octave + 1) * 12 + semitone);
    if (pitch < 0 || pitch > 127) {
        fail(line, "pitch " + text + " lies outside MIDI's 0 to 127");
    }
    return pitch;
}

MidiEvent channel_event(BYTE kind, long channel, long d1, long d2) {
    return MidiEvent{0, static_cast<BYTE>(kind | (channel - 1)), static_cast<BYTE>(d1),
                     static_cast<BYTE>(d2), 0};
}

void compile_line(size_t line, const std::vector<std::string>& words, std::vector<Record>& out) {
    const std::string& kind = words[0];
    auto want = [&](size_t n, const char* form) {
        if (words.size() != n) {
            fail(line, std::string("expected: ") + form);
        }
    };
    if (words.size() < 2) {
        fail(line, "\"" + kind + "\" needs a time");
    }
    uint64_t time = static_cast<uint64_t>(parse_number(line, words[1], 0, 0x0FFFFFFF, "a time"));
    auto add = [&](uint64_t at, int order, MidiEvent e) {
        out.push_back(Record{at, order, line, out.size(), e});
    };
    auto channel = [&](const std::string& w) { return parse_number(line, w, 1, 16, "a channel"); };

    if (kind == "tempo") {
        want(3, "tempo TIME MICROSECONDS");
        long tempo = parse_number(line, words[2], 1, 0xFFFFFF, "a tempo");
        add(time, 1,
            MidiEvent{0, MIDIEVENT_TEMPO, static_cast<BYTE>(tempo >> 16),
                      static_cast<BYTE>(tempo >> 8), static_cast<BYTE>(tempo)});
    } else if (kind == "sysex") {
        if (words.size() < 4) {
            fail(line, "expected: sysex TIME F0 ... F7");
        }
        for (size_t i = 2; i < words.size(); ++i) {
            long b = parse_number(line, words[i], 0, 255, "a sysex byte (hex)", 16);
            bool first = i == 2;
            bool last = i + 1 == words.size();
            if ((first && b != 0xF0) || (last && b != 0xF7) || (!first && !last && b > 0x7F)) {
                fail(line, "a system-exclusive message is F0, data bytes below 80, then F7");
            }
            add(time, 1, MidiEvent{0, MIDIEVENT_SYSEX, static_cast<BYTE>(b), 0, 0});
        }
    } else if (kind == "program") {
        want(4, "program TIME CHANNEL PROGRAM");
        add(time, 1,
            channel_event(0xC0, channel(words[2]),
                          parse_number(line, words[3], 0, 127, "a program"), 0));
    } else if (kind == "control") {
        want(5, "control TIME CHANNEL CONTROLLER VALUE");
        add(time, 1,
            channel_event(0xB0, channel(words[2]),
                          parse_number(line, words[3], 0, 127, "a controller"),
                          parse_number(line, words[4], 0, 127, "a value")));
    } else if (kind == "bend") {
        want(4, "bend TIME CHANNEL VALUE");
        long v = parse_number(line, words[3], 0, 16383, "a bend");
        add(time, 1, channel_event(0xE0, channel(words[2]), v & 0x7F, v >> 7));
    } else if (kind == "note") {
        want(6, "note TIME CHANNEL PITCH VELOCITY LENGTH");
        long ch = channel(words[2]);
        int pitch = parse_pitch(line, words[3]);
        long velocity = parse_number(line, words[4], 1, 127, "a velocity");
        long length = parse_number(line, words[5], 1, 0x0FFFFFFF, "a length");
        add(time, 1, channel_event(0x90, ch, pitch, velocity));
        add(time + static_cast<uint64_t>(length), 0, channel_event(0x80, ch, pitch, 64));
    } else {
        fail(line, "unknown event \"" + kind + "\" (tempo, sysex, program, control, bend, note)");
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    long expectEvents = -1;
    long expectTicks = -1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--events" && i + 1 < argc) {
            expectEvents = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--ticks" && i + 1 < argc) {
            expectTicks = std::strtol(argv[++i], nullptr, 10);
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: fanfarec INPUT.txt OUTPUT.mff [--events N] [--ticks T]\n");
        return 2;
    }
    g_input = files[0];
    std::ifstream in(files[0]);
    if (!in) {
        fail(0, "cannot open");
    }

    std::vector<Record> records;
    std::string text;
    for (size_t line = 1; std::getline(in, text); ++line) {
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        std::vector<std::string> list;
        for (std::string w; words >> w;) {
            list.push_back(w);
        }
        if (!list.empty()) {
            compile_line(line, list, records);
        }
    }
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        if (a.time != b.time) {
            return a.time < b.time;
        }
        return a.order < b.order;
    });
    if (records.empty() || records[0].event.status != MIDIEVENT_TEMPO || records[0].time != 0) {
        fail(0, "the first record must be a tempo record at time 0");
    }
    // A note-off moved ahead of the bytes of a message at the same time would
    // split it; keep every message whole.
    for (size_t i = 0; i + 1 < records.size(); ++i) {
        const MidiEvent& e = records[i].event;
        if (e.status == MIDIEVENT_SYSEX && e.data1 != 0xF7 &&
            records[i + 1].event.status != MIDIEVENT_SYSEX) {
            fail(records[i].line, "another event falls inside this system-exclusive message");
        }
    }
    // A note struck again before it ends would be cut short by the first
    // one's note-off.
    std::vector<int> sounding(16 * 128, 0);
    for (const Record& r : records) {
        BYTE kind = r.event.status & 0xF0;
        if (kind == 0x90 || kind == 0x80) {
            int& n = sounding[(r.event.status & 0x0F) * 128 + r.event.data1];
            if (kind == 0x90 && n++ > 0) {
                fail(r.line, "this note is struck again while it still sounds");
            }
            if (kind == 0x80) {
                --n;
            }
        }
    }
    if (expectEvents >= 0 && static_cast<long>(records.size()) != expectEvents) {
        fail(0, "the list holds " + std::to_string(records.size()) + " records, not " +
                    std::to_string(expectEvents));
    }
    if (expectTicks >= 0 && static_cast<long>(records.back().time) != expectTicks) {
        fail(0, "the list lasts " + std::to_string(records.back().time) + " ticks, not " +
                    std::to_string(expectTicks));
    }

    std::string bytes(records.size() * sizeof(MidiEvent), '\0');
    uint64_t previous = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        DWORD delta = static_cast<DWORD>(records[i].time - previous);
        previous = records[i].time;
        const MidiEvent& e = records[i].event;
        unsigned char* out = reinterpret_cast<unsigned char*>(&bytes[i * sizeof(MidiEvent)]);
        out[0] = static_cast<unsigned char>(delta);
        out[1] = static_cast<unsigned char>(delta >> 8);
        out[2] = static_cast<unsigned char>(delta >> 16);
        out[3] = static_cast<unsigned char>(delta >> 24);
        out[4] = e.status;
        out[5] = e.data1;
        out[6] = e.data2;
        out[7] = e.data3;
    }
    const std::string temp = files[1] + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "fanfarec: %s: cannot write\n", files[1].c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), files[1].c_str()) != 0) {
        std::fprintf(stderr, "fanfarec: %s: cannot write: %s\n", files[1].c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
