// Build-time tool: the words resource of a carol, from the lyric text that
// abc2midi writes into its Standard MIDI File.
//
//   carolwords --resolution TICKS IN.abc IN.mid OUT.words
//
// abc2midi also writes the tune's comments and some of its fields as text
// events among the words; each text equal to a line of the ABC (its % or
// field letter taken off) that is not a w: line is left out.
// The ticks are brought to the resolution the carol's MFF plays at. A file
// without words is an error: a carol only gets a words resource when its
// ABC has w: lines, and then abc2midi must have put them in.
#include "calendar/words.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 6 || std::string(argv[1]) != "--resolution") {
        std::fprintf(stderr, "usage: carolwords --resolution TICKS IN.abc IN.mid OUT.words\n");
        return 2;
    }
    const long resolution = std::strtol(argv[2], nullptr, 10);
    if (resolution <= 0 || resolution > 0x7FFF) {
        std::fprintf(stderr, "carolwords: resolution %s out of range\n", argv[2]);
        return 2;
    }
    std::ifstream abc(argv[3]);
    std::ifstream in(argv[4], std::ios::binary);
    if (!abc || !in) {
        std::fprintf(stderr, "carolwords: cannot read %s\n", abc ? argv[4] : argv[3]);
        return 1;
    }
    std::vector<std::string> not_words;
    for (std::string line; std::getline(abc, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("w:", 0) == 0)
            continue;
        not_words.push_back(line);
        size_t from = 0;
        while (from < line.size() && line[from] == '%')
            ++from;
        if (from == 0 && line.size() >= 2 && line[1] == ':')
            from = 2;
        not_words.push_back(line.substr(from));
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    words::Words found;
    std::string error;
    if (!words::read_smf_words(bytes.data(), bytes.size(), &found, &error, &not_words)) {
        std::fprintf(stderr, "carolwords: %s: %s\n", argv[4], error.c_str());
        return 1;
    }
    if (found.syllables.empty()) {
        std::fprintf(stderr, "carolwords: %s has no words\n", argv[4]);
        return 1;
    }
    const std::vector<uint8_t> out = words::encode(words::rescaled(found, uint16_t(resolution)));
    std::ofstream file(argv[5], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!file.flush()) {
        std::fprintf(stderr, "carolwords: cannot write %s\n", argv[5]);
        std::remove(argv[5]);
        return 1;
    }
    return 0;
}
