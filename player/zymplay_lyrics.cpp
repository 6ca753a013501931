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
constexpr LONG LARGEST_FILE = 16L << 20;

std::vector<std::string> g_texts;
size_t g_syllables;

} // namespace

void lyrics_start(HINSTANCE instance, HWND window, DllBlock* block) {
    g_texts.clear();
    g_syllables = 0;
    start_lyrics_band(instance, window, block);
}

int lyrics_band_height() {
    return sing_along_band_height();
}

void lyrics_load(const char* path) {
    words::Words found;
    std::vector<uint8_t> bytes;
    const HFILE file = path && path[0] ? _lopen(path, OF_READ) : HFILE_ERROR;
    if (file != HFILE_ERROR) {
        const LONG size = _llseek(file, 0, 2);
        if (size > 0 && size <= LARGEST_FILE && _llseek(file, 0, 0) == 0) {
            bytes.resize(size_t(size));
            if (_lread(file, bytes.data(), UINT(size)) != UINT(size))
                bytes.clear();
        }
        _lclose(file);
    }
    std::string error;
    if (bytes.empty() || !words::read_smf_words(bytes.data(), bytes.size(), &found, &error))
        found = words::Words{};
    g_texts = found.texts;
    g_syllables = found.syllables.size();
    sing_along_words(std::move(found));
}

void lyrics_texts(char* out, size_t size) {
    std::string all;
    for (const std::string& t : g_texts)
        all += t + "\n";
    if (size == 0)
        return;
    const size_t n = all.size() < size - 1 ? all.size() : size - 1;
    std::memcpy(out, all.data(), n);
    out[n] = '\0';
}

size_t lyrics_syllables() {
    return g_syllables;
}
