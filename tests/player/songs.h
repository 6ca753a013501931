// Standard MIDI Files the player's tests and its gallery play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace core_test {

inline void put_be(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// A format-1 file of the tracks given, at 480 ticks a quarter note.
inline std::vector<uint8_t> smf(const std::vector<std::vector<uint8_t>>& tracks) {
    std::vector<uint8_t> b = {'M', 'T', 'h', 'd'};
    put_be(b, 6, 4);
    put_be(b, 1, 2);
    put_be(b, static_cast<uint32_t>(tracks.size()), 2);
    put_be(b, 480, 2);
    for (const auto& track : tracks) {
        b.insert(b.end(), {'M', 'T', 'r', 'k'});
        put_be(b, static_cast<uint32_t>(track.size()), 4);
        b.insert(b.end(), track.begin(), track.end());
    }
    return b;
}

// Half a second a quarter note, the tempo of every file here.
inline std::vector<uint8_t> tempo_track() {
    return {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
}

// `notes` notes on channel `channel` from `first_key` up, a quarter note
// each.
inline std::vector<uint8_t> notes_track(int notes, uint8_t channel, uint8_t first_key) {
    std::vector<uint8_t> music;
    for (int i = 0; i < notes; ++i) {
        const uint8_t key = static_cast<uint8_t>(first_key + i);
        music.insert(music.end(), {0x00, static_cast<uint8_t>(0x90 | channel), key, 0x60});
        music.insert(music.end(), {0x83, 0x60, static_cast<uint8_t>(0x80 | channel), key, 0x40});
    }
    music.insert(music.end(), {0x00, 0xFF, 0x2F, 0x00});
    return music;
}

// A tempo track and a track of notes.
inline std::vector<uint8_t> song(int notes, uint8_t channel, uint8_t first_key) {
    return smf({tempo_track(), notes_track(notes, channel, first_key)});
}

// A karaoke file of our own: a tempo track, a words track with its @
// headers and syllables as text events ('/' a new line, '\' a new verse),
// and the tune, a quarter note (480 ticks) to each syllable.
inline std::vector<uint8_t> karaoke() {
    auto text = [](std::vector<uint8_t>& t, uint8_t delta_hi, uint8_t delta_lo,
                   const std::string& s) {
        if (delta_hi)
            t.push_back(delta_hi);
        t.insert(t.end(), {delta_lo, 0xFF, 0x01, static_cast<uint8_t>(s.size())});
        t.insert(t.end(), s.begin(), s.end());
    };
    std::vector<uint8_t> words;
    text(words, 0, 0, "@KMIDI KARAOKE FILE");
    text(words, 0, 0, "@TDeck the Hall");
    text(words, 0, 0, "@IWords: traditional");
    const char* syllables[] = {"\\Deck", " the", " hall", "/Fa", " la", "\\Tis", " the", " sea"};
    for (int i = 0; i < 8; ++i)
        text(words, i ? 0x83 : 0, i ? 0x60 : 0, syllables[i]);
    words.insert(words.end(), {0x00, 0xFF, 0x2F, 0x00});
    return smf({tempo_track(), words, notes_track(8, 0, 60)});
}

} // namespace core_test
