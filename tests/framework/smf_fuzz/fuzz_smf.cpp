// libFuzzer target: the Standard MIDI File reader (and the writer fed with
// what it read) over arbitrary bytes.
//
// Besides running clean under the sanitizers, the reader must agree with
// itself: tracks read in small interleaved batches, with meta-event searches
// and a suspend and reopen in between, give the same events as each track
// read whole after a rewind.
#include "framework/smf/smf.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Enough tracks to cover the table and the interleaving; the rest of a
// hostile header only costs time.
constexpr WORD MAX_TRACKS = 64;

const std::string& scratch_path(const char* what) {
    static std::string paths[2];
    std::string& p = paths[what[0] == 'o' ? 1 : 0];
    if (p.empty()) {
        // In memory where there is such a folder: the files are written
        // anew for every input.
        const char* dir = std::getenv("TMPDIR");
        std::string folder = dir ? dir : (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        p = folder + "/fuzz_smf_" + std::to_string(::getpid()) + "_" + what + ".mid";
    }
    return p;
}

bool same(const MidiEvent& a, const MidiEvent& b) {
    return a.delta == b.delta && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 &&
           a.data3 == b.data3;
}

// Inputs whose first byte is odd are track data: a header and "MTrk"
// chunks are put around them (lengths true or, now and then, false), so that
// the search starts from the decoder and not from guessing identifiers. All
// other inputs are the file itself.
std::vector<uint8_t> file_from(const uint8_t* data, size_t size) {
    if (size < 4 || (data[0] & 1) == 0) {
        return std::vector<uint8_t>(data, data + size);
    }
    const uint8_t tracks = static_cast<uint8_t>(data[1] % 8 + 1);
    const bool falseLengths = (data[0] & 2) != 0;
    auto be32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<uint8_t>(v >> shift));
        }
    };
    std::vector<uint8_t> file = {'M', 'T',    'h',     'd',    0,
                                 0,   0,      6,       0,      static_cast<uint8_t>(data[0] >> 6),
                                 0,   tracks, data[2], data[3]};
    const uint8_t* body = data + 4;
    size_t left = size - 4;
    for (uint8_t t = 0; t < tracks; ++t) {
        size_t n = t + 1 == tracks ? left : left / (tracks - t);
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        be32(file, static_cast<uint32_t>(falseLengths && n > 0 ? n + body[0] - 0x80 : n));
        file.insert(file.end(), body, body + n);
        body += n;
        left -= n;
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& in = scratch_path("in");
    // Removed first, not truncated: a file system may flush a file that is
    // truncated and written again at every close.
    std::remove(in.c_str());
    FILE* f = std::fopen(in.c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    std::vector<uint8_t> file = file_from(data, size);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    SmfRecord* smf = nullptr;
    WORD format = 0;
    int16_t count = OPENSMF(&smf, in.c_str(), &format, 'r');
    if (count < 0) {
        return 0;
    }
    WORD tracks = count < MAX_TRACKS ? static_cast<WORD>(count) : MAX_TRACKS;
    (void)GETSMFRESOLUTION(smf);

    for (WORD t = 0; t < tracks; ++t) {
        BYTE* meta = nullptr;
        DWORD length = 0;
        if (READMETAEVENT(smf, t, 0x21, &meta, &length) >= 0 && length > 0) {
            volatile BYTE first = meta[0];
            volatile BYTE last = meta[length - 1];
            (void)first;
            (void)last;
        }
    }

    std::vector<std::vector<MidiEvent>> interleaved(tracks);
    MidiEvent batch[7];
    bool more = true;
    for (int round = 0; more; ++round) {
        more = false;
        for (WORD t = 0; t < tracks; ++t) {
            DWORD n = READSMF(smf, t, batch, 7);
            interleaved[t].insert(interleaved[t].end(), batch, batch + n);
            more = more || n > 0;
            if (round % 3 == 1) {
                BYTE* meta = nullptr;
                DWORD length = 0;
                (void)READMETAEVENT(smf, t, static_cast<WORD>(round & 0x7F), &meta, &length);
            }
        }
        if (round == 2) {
            SUSPENDSMF(smf);
            if (OPENSMF(&smf, in.c_str(), &format, 'r') < 0) {
                CLOSESMF(&smf);
                return 0;
            }
        }
    }

    if (REWINDSMF(smf) != 0) {
        __builtin_trap();
    }
    std::vector<MidiEvent> whole(4096);
    for (WORD t = 0; t < tracks; ++t) {
        size_t at = 0;
        for (;;) {
            DWORD n = READSMF(smf, t, whole.data(), static_cast<DWORD>(whole.size()));
            for (DWORD i = 0; i < n; ++i, ++at) {
                if (at >= interleaved[t].size() || !same(whole[i], interleaved[t][at])) {
                    __builtin_trap();
                }
            }
            if (n < whole.size()) {
                break;
            }
        }
        if (at != interleaved[t].size()) {
            __builtin_trap();
        }
    }
    CLOSESMF(&smf);

    // The writer takes whatever the reader gave, and the reader its output.
    const std::string& out = scratch_path("out");
    std::remove(out.c_str());
    SmfRecord* w = nullptr;
    WORD outFormat = format;
    if (OPENSMF(&w, out.c_str(), &outFormat, 'w') == 0) {
        for (WORD t = 0; t < tracks; ++t) {
            WRITESMF(w, t, interleaved[t].data(), static_cast<DWORD>(interleaved[t].size()));
        }
        CLOSESMF(&w);
        SmfRecord* r = nullptr;
        if (OPENSMF(&r, out.c_str(), &outFormat, 'r') > 0) {
            for (WORD t = 0; t < tracks; ++t) {
                while (READSMF(r, t, whole.data(), static_cast<DWORD>(whole.size())) ==
                       whole.size()) {
                }
            }
            CLOSESMF(&r);
        }
    }
    return 0;
}
