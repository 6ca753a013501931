// The mechanical checks a carol's ABC must pass before abc2midi sees it.
//
// A carol is read as abc2midi plays it: the parts in the order of the
// header's P: line, each voice on its own, repeats and first and second
// endings unfolded. Then, voice by voice:
//   - every bar lasts one bar of the metre in force; only the first bar may
//     be short (an upbeat), and then the final bar must be short by as much,
//     so that the two together make one bar. Bars are numbered as played,
//     and the line a wrong bar starts on is named with it;
//   - every w: line has as many syllables as the music line above it has
//     notes (a rest takes none, a chord one, a grace note none; a note tied
//     on from the one before takes one, as abc2midi gives it one);
// and for the melody (the first voice, or the only one):
//   - it stays singable: within a twelfth (19 semitones) from lowest to
//     highest note, and between A3 and G5 (MIDI 57 and 79), the compass a
//     congregation sings in unison, and that of the instruments that play
//     the tune an octave up or down in General MIDI;
//   - on no beat does it sound a semitone (or a major seventh, or a minor
//     ninth) from a note of the chord accompaniment that abc2midi makes of
//     the chord symbols: the %%MIDI gchord pattern strikes in each bar, with
//     the chord written last at or before each strike.
// And for the whole tune:
//   - a %%MIDI drum pattern puts its hits on the bar's grid (its units
//     divide the bar into its beats or halves, quarters... of them), and
//     plays only notes of the General MIDI percussion map;
//   - a %%level line gives the decibels the build sets the carol's level to.
#pragma once

#include <string>
#include <vector>

namespace carolcheck {

struct Problem {
    int line;            // line of the ABC text, from 1
    std::string message; // what is wrong, naming the bar where there is one
};

// Every problem found in one carol's ABC text, in the order of its lines.
std::vector<Problem> check_abc(const std::string& text);

// Lowest and highest MIDI note the melody may reach, and its widest span.
inline constexpr int LOWEST_NOTE = 57;
inline constexpr int HIGHEST_NOTE = 79;
inline constexpr int WIDEST_SPAN = 19;

// The notes of the General MIDI percussion map, the drums a strict General
// MIDI device plays.
inline constexpr int GM_DRUM_FIRST = 35;
inline constexpr int GM_DRUM_LAST = 81;

} // namespace carolcheck
