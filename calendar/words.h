// The words of a song, syllable by syllable, in time with its ticks: read
// from the text and lyric events of a Standard MIDI File (as karaoke files
// and abc2midi write them), stored as a words resource beside a carol, and
// looked up by the song's position for the sing-along band.
//
// The words resource (docs/words-format.md) is little-endian:
//   "ZWRD", version (16 bits, 1), ticks per quarter note (16 bits),
//   syllable count (32 bits), then per syllable: tick (32 bits), end tick
//   (32 bits), flags (8 bits), text length (8 bits), the text.
// Text is in the system's character set (Windows-1252), as the display
// draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace words {

constexpr uint8_t LINE_START = 0x01;  // the syllable begins a line
constexpr uint8_t VERSE_START = 0x02; // ... and a verse (always with LINE_START)

// The resource type of a carol's words; the id is the carol's.
constexpr uint16_t WORDS_RESOURCE_TYPE = 1002;

struct Syllable {
    uint32_t tick = 0; // when it is sung
    uint32_t end = 0;  // when the note it starts on ends (tick when unknown)
    uint8_t flags = 0;
    std::string text; // with a leading space where a word begins
};

struct Words {
    uint16_t resolution = 0; // ticks per quarter note
    std::vector<Syllable> syllables;
    // Text events that are not syllables: titles, @ lines of a karaoke file.
    std::vector<std::string> texts;
};

// Reads the syllables of a Standard MIDI File. Lyric events (FF 05) are the
// words where the file has any; otherwise the text events (FF 01) of the
// track that marks lines with '/' or verses with '\' are. false with a
// message naming the fault for a file that is not a Standard MIDI File; a
// file without words gives an empty list. A line begins at a '/' or '\'
// mark (or after a lyric that ends in a line break); a verse begins with
// the first line, at a line the words reach after a bar or more of silence,
// and, where the notes of the words are unknown, at a '\' mark. Text events
// equal to one of not_words (when given) are left out as well.
bool read_smf_words(const uint8_t* data, size_t size, Words* out, std::string* error,
                    const std::vector<std::string>* not_words = nullptr);

// The same words at another resolution.
Words rescaled(const Words& words, uint16_t resolution);

std::vector<uint8_t> encode(const Words& words);
// false for bytes that are not a whole words resource.
bool decode(const uint8_t* data, size_t size, Words* out);

// What the band shows at a position: indices of syllables, -1 for none.
struct View {
    int line = -1; // first syllable of the line shown first
    int lit = -1;  // the syllable being sung, on that line
    int next = -1; // first syllable of the line shown under it
    bool operator==(const View&) const = default;
};

// Before the first verse and between verses the first line of the verse to
// come shows, nothing lit; after the last verse nothing does.
View view_at(const Words& words, uint32_t tick);

// Index one past the last syllable of the line starting at first.
int line_end(const Words& words, int first);

// The text of the syllables [first, last), with no leading space.
std::string line_text(const Words& words, int first, int last);

} // namespace words
