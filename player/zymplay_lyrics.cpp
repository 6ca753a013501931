#include "player/zymplay_lyrics.h"

#include "calendar/singalong.h"
#include "calendar/words.h"

#include <win16/kernel.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Larger files are no song the player could hold either.
constexpr LONG kLargestFile = 16L << 20;

std::vector<std::string> Texts;
size_t Syllables;

} // namespace

void lyrics_start(HINSTANCE instance, HWND window, DllBlock* block) {
    Texts.clear();
    Syllables = 0;
    StartLyricsBand(instance, window, block);
}

int lyrics_band_height() {
    return LyricsBandHeight();
}

void lyrics_load(const char* path) {
    words::Words found;
    std::vector<uint8_t> bytes;
    const HFILE file = path && path[0] ? _lopen(path, OF_READ) : HFILE_ERROR;
    if (file != HFILE_ERROR) {
        const LONG size = _llseek(file, 0, 2);
        if (size > 0 && size <= kLargestFile && _llseek(file, 0, 0) == 0) {
            bytes.resize(size_t(size));
            if (_lread(file, bytes.data(), UINT(size)) != UINT(size))
                bytes.clear();
        }
        _lclose(file);
    }
    std::string error;
    if (bytes.empty() || !words::read_smf_words(bytes.data(), bytes.size(), &found, &error))
        found = words::Words{};
    Texts = found.texts;
    Syllables = found.syllables.size();
    SingAlongWords(std::move(found));
}

void lyrics_texts(char* out, size_t size) {
    std::string all;
    for (const std::string& t : Texts)
        all += t + "\n";
    if (size == 0)
        return;
    const size_t n = all.size() < size - 1 ? all.size() : size - 1;
    std::memcpy(out, all.data(), n);
    out[n] = '\0';
}

size_t lyrics_syllables() {
    return Syllables;
}
