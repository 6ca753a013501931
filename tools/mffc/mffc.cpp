// Build-time tool: a Standard MIDI File in, an MFF event array out.
//
//   mffc [--resolution N] [--level DB] [--count-out FILE] INPUT.mid OUTPUT.mff
//
// Reads the file with the framework's own SMF reader, merges its tracks into
// one time-ordered track as the framework's loader does, rescales the times
// to N ticks per quarter note (120 unless given), makes the first record a
// tempo record at delta 0 and writes the 8-byte little-endian MidiEvent
// records, padded with all-zero records to a whole number of 16. --level
// sets every sounding channel's volume DB decibels from the General MIDI
// default (see mff_set_level), so that songs of different arrangements
// sound equally loud; without it the volumes are left as they are.
//
// The event count printed (and written to FILE) is the number of real
// events, without the padding: it is the count a program passes when it
// loads the resource, and count x 8 never exceeds the resource's size.
#include "tools/mffc/mffc_convert.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "mffc: %s\n", message.c_str());
    std::exit(1);
}

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: mffc [--resolution N] [--level DB] [--count-out FILE] INPUT.mid "
                         "OUTPUT.mff\n");
    std::exit(2);
}

DWORD parse_resolution(const char* text) {
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value == 0 || value > 0xFFFF) {
        fail(std::string("--resolution wants ticks per quarter note from 1 to 65535, not \"") +
             text + "\"");
    }
    return static_cast<DWORD>(value);
}

// Written beside the target and renamed, so a failed run leaves no half file.
void write_file(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::remove(temp.c_str());
            fail(path + ": cannot write");
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        fail(path + ": cannot write: " + std::strerror(errno));
    }
}

double parse_level(const char* text) {
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !(value >= -40 && value <= 20)) {
        fail(std::string("--level wants decibels from -40 to 20, not \"") + text + "\"");
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    DWORD resolution = 120;
    std::optional<double> level;
    std::string countOut;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--resolution" && i + 1 < argc) {
            resolution = parse_resolution(argv[++i]);
        } else if (arg == "--level" && i + 1 < argc) {
            level = parse_level(argv[++i]);
        } else if (arg == "--count-out" && i + 1 < argc) {
            countOut = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage();
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        usage();
    }

    MffResult result;
    std::string error;
    if (!mff_from_smf(files[0], resolution, &result, &error)) {
        fail(error);
    }
    if (level && !mff_set_level(*level, &result, &error)) {
        fail(files[0] + ": " + error);
    }
    write_file(files[1], mff_bytes(result.events));
    const std::string count = std::to_string(result.count);
    if (!countOut.empty()) {
        write_file(countOut, count + "\n");
    }
    std::printf("%s\n", count.c_str());
    return 0;
}
