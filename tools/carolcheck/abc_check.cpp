#include "tools/carolcheck/abc_check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace carolcheck {

namespace {

// Note lengths are exact fractions of a whole note: a triplet or a broken
// rhythm must add up exactly, not within a rounding error.
struct Length {
    int64_t num = 0;
    int64_t den = 1;

    static Length of(int64_t n, int64_t d) {
        if (d < 0) {
            n = -n;
            d = -d;
        }
        int64_t g = std::gcd(n, d);
        if (g == 0)
            g = 1;
        return Length{n / g, d / g};
    }
    Length operator+(Length o) const { return of(num * o.den + o.num * den, den * o.den); }
    Length operator-(Length o) const { return of(num * o.den - o.num * den, den * o.den); }
    Length operator*(Length o) const { return of(num * o.num, den * o.den); }
    bool operator==(const Length& o) const { return num == o.num && den == o.den; }
    bool operator<(const Length& o) const { return num * o.den < o.num * den; }
    bool zero() const { return num == 0; }
    std::string text() const { return std::to_string(num) + "/" + std::to_string(den); }
};

struct Metre {
    Length bar; // the length of one bar; zero for free metre
    bool compound = false;
    int64_t note = 4; // the note it counts in: 4 for 3/4, 8 for 6/8
};

// One item of a voice's music after parsing.
struct Item {
    // Chord: a chord symbol, sounding from the next note on; Gchord and
    // Drum: the accompaniment's and the drums' pattern from here on.
    enum Kind { Note, Rest, Bar, MetreChange, Chord, Gchord, Drum } kind = Note;
    int line = 0;
    Length length;             // Note, Rest
    int pitch = 0;             // Note: highest MIDI note of the note or chord
    Metre metre;               // MetreChange
    bool repeat_end = false;   // Bar: :|
    bool repeat_start = false; // Bar: |:
    int ending = 0;            // Bar: [1, |2, :|2 ...
    std::vector<int> notes;    // Chord: pitch classes, root first; the bass last
    std::string text;          // Chord: as written; Gchord, Drum: the directive's value
};

struct MusicLine {
    int line = 0;
    int notes = 0;              // what a w: line under it must have syllables for
    std::vector<int> bar_notes; // notes of each bar of the line, from bar line to bar line
    int verses = 0;             // w: lines under it
};

struct Voice {
    std::vector<Item> items;
    std::vector<MusicLine> lines;
};

// Per voice, in file order: what the next note is read with.
struct ReadState {
    Length unit = Length::of(1, 8);
    bool unit_set = false;
    int fifths = 0;                // sharps (positive) or flats (negative) of the key
    std::map<char, int> key_extra; // explicit accidentals of K: (letter -> semitones)
};

struct Tune {
    std::vector<std::string> order;                            // part names as played
    std::vector<std::string> parts;                            // in file order
    std::map<std::string, std::map<std::string, Voice>> music; // part -> voice -> music
    std::vector<std::string> voices;                           // in order of first mention
    std::vector<Problem> problems;
};

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::optional<Metre> parse_metre(const std::string& raw) {
    std::string m = trim(raw);
    if (m == "C")
        return Metre{Length::of(1, 1), false, 4};
    if (m == "C|")
        return Metre{Length::of(1, 1), false, 2};
    if (m == "none" || m.empty())
        return Metre{Length{}, false};
    size_t slash = m.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    int64_t num = 0;
    // Additive metres such as 2+3/8 count their beats together.
    std::stringstream top(m.substr(0, slash));
    std::string term;
    while (std::getline(top, term, '+')) {
        term = trim(term);
        if (term.empty() || !std::all_of(term.begin(), term.end(), ::isdigit))
            return std::nullopt;
        num += std::stoll(term);
    }
    std::string bottom = trim(m.substr(slash + 1));
    if (bottom.empty() || !std::all_of(bottom.begin(), bottom.end(), ::isdigit))
        return std::nullopt;
    int64_t den = std::stoll(bottom);
    if (num <= 0 || den <= 0)
        return std::nullopt;
    return Metre{Length::of(num, den), den == 8 && num % 3 == 0 && num > 3, den};
}

std::optional<Length> parse_unit(const std::string& raw) {
    std::string u = trim(raw);
    size_t slash = u.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == u.size())
        return std::nullopt;
    std::string a = u.substr(0, slash), b = u.substr(slash + 1);
    if (!std::all_of(a.begin(), a.end(), ::isdigit) || !std::all_of(b.begin(), b.end(), ::isdigit))
        return std::nullopt;
    int64_t n = std::stoll(a), d = std::stoll(b);
    if (n <= 0 || d <= 0)
        return std::nullopt;
    return Length::of(n, d);
}

// The key's signature as a count of fifths, from a K: value such as "G",
// "Dm", "Ddor", "F#mix" or "Bb ^c" (explicit accidentals after the key).
bool parse_key(const std::string& raw, ReadState& state) {
    std::string k = trim(raw);
    state.key_extra.clear();
    if (k.empty() || k.rfind("none", 0) == 0) {
        state.fifths = 0;
        return true;
    }
    static const std::map<char, int> major{{'C', 0}, {'G', 1}, {'D', 2}, {'A', 3},
                                           {'E', 4}, {'B', 5}, {'F', -1}};
    auto tonic = major.find(k[0]);
    if (tonic == major.end())
        return false;
    int fifths = tonic->second;
    size_t i = 1;
    if (i < k.size() && k[i] == '#') {
        fifths += 7;
        ++i;
    } else if (i < k.size() && k[i] == 'b') {
        fifths -= 7;
        ++i;
    }
    std::string rest = k.substr(i);
    std::string mode;
    size_t space = rest.find(' ');
    mode = rest.substr(0, space);
    std::string lower;
    for (char c : mode)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::vector<std::pair<std::string, int>> modes{
        {"maj", 0},  {"ion", 0},  {"min", -3}, {"aeo", -3}, {"m", -3},
        {"dor", -2}, {"phr", -4}, {"lyd", 1},  {"mix", -1}, {"loc", -5}};
    if (!lower.empty()) {
        bool found = false;
        for (const auto& [name, offset] : modes) {
            if (lower.rfind(name, 0) == 0 && (name != "m" || lower == "m")) {
                fifths += offset;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    state.fifths = fifths;
    // Explicit accidentals (K:D =c) override the signature for that letter.
    if (space != std::string::npos) {
        std::stringstream extra(rest.substr(space));
        std::string word;
        while (extra >> word) {
            if (word.find('=') != std::string::npos && word[0] != '=' && word[0] != '^' &&
                word[0] != '_')
                continue; // clef=, octave= and the like
            int shift = 0;
            size_t j = 0;
            while (j < word.size() && (word[j] == '^' || word[j] == '_' || word[j] == '=')) {
                shift += word[j] == '^' ? 1 : word[j] == '_' ? -1 : 0;
                ++j;
            }
            if (j == 0 || j + 1 != word.size())
                continue;
            state.key_extra[static_cast<char>(std::toupper(static_cast<unsigned char>(word[j])))] =
                shift;
        }
    }
    return true;
}

int key_shift(const ReadState& state, char letter) {
    auto extra = state.key_extra.find(letter);
    if (extra != state.key_extra.end())
        return extra->second;
    static const std::string sharps = "FCGDAEB";
    static const std::string flats = "BEADGCF";
    if (state.fifths > 0 && static_cast<int>(sharps.find(letter)) < state.fifths)
        return 1;
    if (state.fifths < 0 && static_cast<int>(flats.find(letter)) < -state.fifths)
        return -1;
    return 0;
}

// The play order from a header P: such as "IAXAYAE", "A2B", "(AB)2C".
std::vector<std::string> expand_order(const std::string& text, size_t& i) {
    std::vector<std::string> out;
    while (i < text.size()) {
        char c = text[i];
        std::vector<std::string> group;
        if (c == '(') {
            ++i;
            group = expand_order(text, i);
            if (i < text.size() && text[i] == ')')
                ++i;
        } else if (c == ')') {
            return out;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            group.push_back(std::string(1, c));
            ++i;
        } else {
            ++i; // spaces and dots only separate
            continue;
        }
        int times = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            times = times * 10 + (text[i++] - '0');
        if (times == 0)
            times = 1;
        for (int t = 0; t < times; ++t)
            out.insert(out.end(), group.begin(), group.end());
    }
    return out;
}

// The pitch classes of a chord symbol such as "G", "Bb7", "F#m", "D/A",
// "Cdim7", root first and then the bass note (the root unless written after
// a slash), as abc2midi sounds it; nothing for a symbol that is no chord.
std::vector<int> chord_notes(const std::string& symbol) {
    static const std::map<char, int> letters{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                             {'G', 7}, {'A', 9}, {'B', 11}};
    auto pitch_class = [&](const std::string& name, size_t& i) -> std::optional<int> {
        if (i >= name.size() || !letters.count(name[i]))
            return std::nullopt;
        int pc = letters.at(name[i++]);
        if (i < name.size() && (name[i] == '#' || name[i] == 'b'))
            pc += name[i++] == '#' ? 1 : -1;
        return (pc + 12) % 12;
    };
    size_t i = 0;
    auto root = pitch_class(symbol, i);
    if (!root)
        return {};
    std::string quality = symbol.substr(i);
    std::optional<int> bass = root;
    if (size_t slash = quality.find('/'); slash != std::string::npos) {
        size_t j = slash + 1;
        bass = pitch_class(quality, j);
        if (!bass || j != quality.size())
            return {};
        quality = quality.substr(0, slash);
    }
    static const std::map<std::string, std::vector<int>> qualities{
        {"", {0, 4, 7}},         {"m", {0, 3, 7}},        {"min", {0, 3, 7}},
        {"7", {0, 4, 7, 10}},    {"m7", {0, 3, 7, 10}},   {"maj7", {0, 4, 7, 11}},
        {"M7", {0, 4, 7, 11}},   {"dim", {0, 3, 6}},      {"dim7", {0, 3, 6, 9}},
        {"aug", {0, 4, 8}},      {"+", {0, 4, 8}},        {"sus", {0, 5, 7}},
        {"sus4", {0, 5, 7}},     {"sus2", {0, 2, 7}},     {"6", {0, 4, 7, 9}},
        {"m6", {0, 3, 7, 9}},    {"9", {0, 4, 7, 10, 2}}, {"7sus4", {0, 5, 7, 10}},
        {"m7b5", {0, 3, 6, 10}},
    };
    auto found = qualities.find(quality);
    if (found == qualities.end())
        return {};
    std::vector<int> notes;
    for (int step : found->second)
        notes.push_back((*root + step) % 12);
    notes.push_back(*bass);
    return notes;
}

// Reads the notes of one music line into a voice.
class LineReader {
public:
    LineReader(const std::string& text, int line, ReadState& state, Voice& voice,
               std::vector<Problem>& problems)
        : m_text(text), m_line(line), m_state(&state), m_voice(&voice), m_problems(problems) {}

    void read();

private:
    void fail(const std::string& message) { m_problems.push_back(Problem{m_line, message}); }
    char peek(size_t ahead = 0) const {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }
    bool skip_to(char close);
    std::optional<Length> read_length();
    std::optional<int> read_pitch(bool& is_rest);
    struct Written {
        int pitch;
        bool rest;
        Length length;
    };
    std::optional<Written> read_note();
    void read_bar();
    void read_inline_field();
    void add_note(Length length, int pitch, bool rest);

    const std::string& m_text;
    int m_line;
    size_t m_pos = 0;
    ReadState* m_state;
    Voice* m_voice;
    std::vector<Problem>& m_problems;
    int m_notes = 0;
    int m_notes_before_bar = 0;
    bool m_bar_written = false; // a note or rest since the last bar line
    std::vector<int> m_bar_notes;
    // Accidentals written in the current bar, by letter and octave.
    std::map<std::pair<char, int>, int> m_bar_accidentals;
    // Tuplet in progress: notes left and the factor they are played at.
    int m_tuplet_left = 0;
    Length m_tuplet_factor = Length::of(1, 1);
    // A broken rhythm waiting for its second note.
    std::optional<Length> m_broken_next;
    size_t m_last_note = SIZE_MAX;
};

bool LineReader::skip_to(char close) {
    size_t end = m_text.find(close, m_pos + 1);
    if (end == std::string::npos) {
        fail(std::string("unclosed ") + m_text[m_pos] + " in the music line");
        m_pos = m_text.size();
        return false;
    }
    m_pos = end + 1;
    return true;
}

std::optional<Length> LineReader::read_length() {
    int64_t num = 0;
    bool has_num = false;
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
        num = num * 10 + (peek() - '0');
        has_num = true;
        ++m_pos;
    }
    if (!has_num)
        num = 1;
    int64_t den = 1;
    while (peek() == '/') {
        ++m_pos;
        if (std::isdigit(static_cast<unsigned char>(peek()))) {
            int64_t d = 0;
            while (std::isdigit(static_cast<unsigned char>(peek()))) {
                d = d * 10 + (peek() - '0');
                ++m_pos;
            }
            if (d == 0) {
                fail("a note length divided by 0");
                return std::nullopt;
            }
            den *= d;
        } else {
            den *= 2;
        }
    }
    if (num == 0) {
        fail("a note of length 0");
        return std::nullopt;
    }
    return Length::of(num, den);
}

// Reads accidentals, the letter and the octave marks; the pitch is that
// of the key and of the accidentals already written in the bar.
std::optional<int> LineReader::read_pitch(bool& is_rest) {
    int shift = 0;
    bool explicit_accidental = false;
    while (peek() == '^' || peek() == '_' || peek() == '=') {
        if (peek() == '^')
            ++shift;
        else if (peek() == '_')
            --shift;
        explicit_accidental = true;
        ++m_pos;
    }
    char c = peek();
    if (c == 'z' || c == 'x') {
        is_rest = true;
        ++m_pos;
        return 0;
    }
    static const std::map<char, int> steps{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                           {'G', 7}, {'A', 9}, {'B', 11}};
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto step = steps.find(upper);
    if (step == steps.end()) {
        fail(std::string("unexpected '") + c + "' where a note should be");
        ++m_pos;
        return std::nullopt;
    }
    int octave = std::islower(static_cast<unsigned char>(c)) ? 1 : 0;
    ++m_pos;
    while (peek() == '\'' || peek() == ',') {
        octave += peek() == '\'' ? 1 : -1;
        ++m_pos;
    }
    auto key = std::make_pair(upper, octave);
    if (explicit_accidental)
        m_bar_accidentals[key] = shift;
    auto written = m_bar_accidentals.find(key);
    int alter = written != m_bar_accidentals.end() ? written->second : key_shift(*m_state, upper);
    return 60 + 12 * octave + step->second + alter;
}

// One note or rest with its length; a fault in either is reported there.
std::optional<LineReader::Written> LineReader::read_note() {
    bool rest = false;
    auto pitch = read_pitch(rest);
    if (!pitch)
        return std::nullopt;
    auto length = read_length();
    if (!length)
        return std::nullopt;
    return Written{*pitch, rest, *length};
}

void LineReader::add_note(Length length, int pitch, bool rest) {
    if (m_tuplet_left > 0) {
        length = length * m_tuplet_factor;
        --m_tuplet_left;
    }
    if (m_broken_next) {
        length = length * *m_broken_next;
        m_broken_next.reset();
    }
    Item item;
    item.kind = rest ? Item::Rest : Item::Note;
    item.line = m_line;
    item.length = length * m_state->unit;
    item.pitch = pitch;
    m_voice->items.push_back(item);
    m_last_note = m_voice->items.size() - 1;
    m_bar_written = true;
    if (!rest)
        ++m_notes;
}

void LineReader::read_bar() {
    Item bar;
    bar.kind = Item::Bar;
    bar.line = m_line;
    size_t start = m_pos;
    while (peek() == '|' || peek() == ':' || peek() == ']' || (peek() == '[' && peek(1) == '|')) {
        ++m_pos;
    }
    std::string text = m_text.substr(start, m_pos - start);
    bar.repeat_end = text.front() == ':';
    bar.repeat_start = text.size() > 1 && text.back() == ':'; // :: is both
    if (peek() == '[' && std::isdigit(static_cast<unsigned char>(peek(1))))
        ++m_pos;
    if (std::isdigit(static_cast<unsigned char>(peek()))) {
        bar.ending = peek() - '0';
        while (std::isdigit(static_cast<unsigned char>(peek())) || peek() == ',' || peek() == '-')
            ++m_pos;
    }
    m_bar_accidentals.clear();
    m_voice->items.push_back(bar);
    // A bar line with nothing before it on the line begins no bar.
    if (m_bar_written) {
        m_bar_notes.push_back(m_notes - m_notes_before_bar);
        m_notes_before_bar = m_notes;
        m_bar_written = false;
    }
}

void LineReader::read_inline_field() {
    size_t end = m_text.find(']', m_pos);
    if (end == std::string::npos) {
        fail("unclosed inline field");
        m_pos = m_text.size();
        return;
    }
    char field = m_text[m_pos + 1];
    std::string value = m_text.substr(m_pos + 3, end - m_pos - 3);
    m_pos = end + 1;
    if (field == 'M') {
        auto metre = parse_metre(value);
        if (!metre) {
            fail("metre '" + value + "' not understood");
            return;
        }
        Item item;
        item.kind = Item::MetreChange;
        item.line = m_line;
        item.metre = *metre;
        m_voice->items.push_back(item);
    } else if (field == 'L') {
        auto unit = parse_unit(value);
        if (!unit)
            fail("note length '" + value + "' not understood");
        else
            m_state->unit = *unit;
    } else if (field == 'K') {
        if (!parse_key(value, *m_state))
            fail("key '" + value + "' not understood");
    } else if (field == 'I') {
        // [I:MIDI= gchord ...] changes a pattern from that bar on.
        std::stringstream words(value);
        std::string midi, what;
        words >> midi;
        if (midi == "MIDI" || midi == "MIDI=") {
            words >> what;
            if (what == "=")
                words >> what;
            if (what == "gchord" || what == "drum") {
                Item item;
                item.kind = what == "gchord" ? Item::Gchord : Item::Drum;
                item.line = m_line;
                std::getline(words, item.text);
                item.text = trim(item.text);
                m_voice->items.push_back(item);
            }
        }
    } else if (field == 'V') {
        fail("inline voice change [V:" + value + "] is not read by the checker: start a V: line");
    }
}

void LineReader::read() {
    size_t first_item = m_voice->items.size();
    while (m_pos < m_text.size()) {
        char c = peek();
        if (c == ' ' || c == '\t' || c == '\r' || c == '`' || c == '$' || c == '\\') {
            ++m_pos;
        } else if (c == '%') {
            break;
        } else if (c == '"') {
            size_t open = m_pos;
            if (skip_to('"')) {
                std::string symbol = m_text.substr(open + 1, m_pos - open - 2);
                // Text placed by ^ _ < > @ is an annotation, not a chord.
                std::vector<int> notes = chord_notes(symbol);
                if (!notes.empty()) {
                    Item chord;
                    chord.kind = Item::Chord;
                    chord.line = m_line;
                    chord.notes = std::move(notes);
                    chord.text = symbol;
                    m_voice->items.push_back(chord);
                }
            }
        } else if (c == '!' || c == '+') {
            skip_to(c);
        } else if (c == '{') {
            skip_to('}'); // grace notes take no time of their own
        } else if (c == '&') {
            fail("voice overlay (&) is not read by the checker: write a second voice");
            return;
        } else if (c == '[' && std::isalpha(static_cast<unsigned char>(peek(1))) &&
                   peek(2) == ':') {
            read_inline_field();
        } else if (c == '|' || c == ':' || (c == '[' && peek(1) == '|')) {
            read_bar();
        } else if (c == '[' && std::isdigit(static_cast<unsigned char>(peek(1)))) {
            // An ending without a bar line before it: mark it on a bar of
            // its own so the unfolding sees where it starts.
            Item bar;
            bar.kind = Item::Bar;
            bar.line = m_line;
            bar.ending = peek(1) - '0';
            m_pos += 2;
            m_voice->items.push_back(bar);
        } else if (c == '(') {
            if (std::isdigit(static_cast<unsigned char>(peek(1)))) {
                ++m_pos;
                int p = 0, q = 0, r = 0;
                while (std::isdigit(static_cast<unsigned char>(peek())))
                    p = p * 10 + (m_text[m_pos++] - '0');
                if (peek() == ':') {
                    ++m_pos;
                    while (std::isdigit(static_cast<unsigned char>(peek())))
                        q = q * 10 + (m_text[m_pos++] - '0');
                    if (peek() == ':') {
                        ++m_pos;
                        while (std::isdigit(static_cast<unsigned char>(peek())))
                            r = r * 10 + (m_text[m_pos++] - '0');
                    }
                }
                if (p < 2 || p > 9) {
                    fail("tuplet (" + std::to_string(p) + " not understood");
                    continue;
                }
                // The odd tuplets are taken as in simple time, the only
                // time the carols put them in.
                if (q == 0)
                    q = (p == 2 || p == 4 || p == 8) ? 3 : 2;
                m_tuplet_left = r == 0 ? p : r;
                m_tuplet_factor = Length::of(q, p);
            } else {
                ++m_pos; // a slur
            }
        } else if (c == ')' || c == '.' || c == '~' || c == 'H' || c == 'L' || c == 'M' ||
                   c == 'O' || c == 'P' || c == 'S' || c == 'T' || c == 'u' || c == 'v' ||
                   c == 'y') {
            ++m_pos;
        } else if (c == '-') {
            ++m_pos; // a tie: the note after it still takes its own syllable
        } else if (c == '>' || c == '<') {
            int n = 0;
            while (peek() == c) {
                ++n;
                ++m_pos;
            }
            if (m_last_note == SIZE_MAX || m_voice->items[m_last_note].kind == Item::Bar) {
                fail("broken rhythm with no note before it");
                continue;
            }
            Length half = Length::of(1, int64_t{1} << n);
            Length other = Length::of(2, 1) - half;
            Item& before = m_voice->items[m_last_note];
            before.length = before.length * (c == '>' ? other : half);
            m_broken_next = c == '>' ? half : other;
        } else if (c == 'Z') {
            ++m_pos;
            int bars = 0;
            while (std::isdigit(static_cast<unsigned char>(peek())))
                bars = bars * 10 + (m_text[m_pos++] - '0');
            fail("multi-bar rest Z is not read by the checker: write the bars out");
            (void)bars;
        } else if (c == '[') {
            // A chord: its length is that of its first note, times any
            // length written after the closing bracket.
            ++m_pos;
            std::optional<Length> first;
            int top = -1;
            bool any_rest = false;
            while (m_pos < m_text.size() && peek() != ']') {
                if (peek() == '"' || peek() == '!') {
                    skip_to(peek());
                    continue;
                }
                if (peek() == ' ' || peek() == '-' || peek() == '.') {
                    ++m_pos;
                    continue;
                }
                auto note = read_note();
                if (!note)
                    continue;
                if (!first)
                    first = note->length;
                any_rest = any_rest || note->rest;
                if (!note->rest)
                    top = std::max(top, note->pitch);
            }
            if (peek() != ']') {
                fail("unclosed chord");
                return;
            }
            ++m_pos;
            auto after = read_length();
            if (!after || !first) {
                if (!first)
                    fail("empty chord");
                continue;
            }
            add_note(*first * *after, top, top < 0 && any_rest);
        } else if (auto note = read_note()) {
            add_note(note->length, note->pitch, note->rest);
        }
    }
    if (m_tuplet_left > 0)
        fail("tuplet runs past the end of the line");
    if (m_bar_written)
        m_bar_notes.push_back(m_notes - m_notes_before_bar);
    if (m_voice->items.size() > first_item || m_notes > 0)
        m_voice->lines.push_back(MusicLine{m_line, m_notes, m_bar_notes, 0});
}

// The syllables of a w: line, each the place of one note.
int count_syllables(const std::string& words) {
    int count = 0;
    bool in_syllable = false;
    char before = ' '; // the last separator or ' ' at the start
    for (size_t i = 0; i < words.size(); ++i) {
        char c = words[i];
        if (c == '\\' && i + 1 < words.size()) {
            // \- is a hyphen printed inside the syllable
            if (!in_syllable) {
                ++count;
                in_syllable = true;
            }
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            in_syllable = false;
            if (before != '-')
                before = ' ';
        } else if (c == '-') {
            // A hyphen after a space or another hyphen stands for a note
            // of its own; after a syllable it only joins.
            if (!in_syllable && (before == ' ' || before == '-'))
                ++count;
            in_syllable = false;
            before = '-';
        } else if (c == '_' || c == '*') {
            ++count;
            in_syllable = false;
            before = c;
        } else if (c == '|') {
            in_syllable = false;
            before = ' ';
        } else {
            if (!in_syllable)
                ++count;
            in_syllable = true; // ~ joins words inside one syllable
        }
    }
    return count;
}

// A w: line may mark where each bar begins with '|': then each bar's
// syllables must be as many as the bar's notes, and a bar of rests takes
// none.
std::string bar_fault(const std::string& words, const MusicLine& music) {
    if (words.find('|') == std::string::npos)
        return {};
    std::vector<std::string> bars(1);
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == '\\' && i + 1 < words.size()) {
            bars.back() += words.substr(i, 2);
            ++i;
        } else if (words[i] == '|') {
            bars.emplace_back();
        } else {
            bars.back() += words[i];
        }
    }
    if (count_syllables(bars.back()) == 0 && bars.size() > 1)
        bars.pop_back(); // a closing bar line
    for (size_t b = 0; b < bars.size(); ++b) {
        const int syllables = count_syllables(bars[b]);
        const int notes = b < music.bar_notes.size() ? music.bar_notes[b] : 0;
        if (syllables > 0 && notes == 0)
            return "a syllable falls on a rest: bar " + std::to_string(b + 1) + " of line " +
                   std::to_string(music.line) + " has no note to sing it on";
        if (syllables != notes)
            return std::to_string(syllables) + " syllables under the " + std::to_string(notes) +
                   " notes of bar " + std::to_string(b + 1) + " of line " +
                   std::to_string(music.line);
    }
    return {};
}

// Ways of writing words that abc2midi plays wrong: a hold followed by a
// hyphen (it sings the syllable after it a note late); a hold right after a
// syllable joined to the one before (it joins the next word to that one);
// and an apostrophe opening a joined syllable (it drops the apostrophe).
std::string mistimed_words(const std::string& words) {
    if (words.find("_-") != std::string::npos)
        return "'_-' in words: abc2midi sings the syllable after it a note late; hold a syllable "
               "inside a word with '- _'";
    bool hyphen = false; // a hyphen since the last syllable: the next one is joined to it
    bool joined = false; // the syllable being read is joined to the one before
    bool in_syllable = false;
    size_t start = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const char c = words[i];
        if (c == '-') {
            hyphen = in_syllable || hyphen;
            in_syllable = false;
        } else if (c == '_') {
            if (in_syllable && joined)
                return "a hold right after the syllable '" + words.substr(start, i - start) +
                       "': abc2midi joins the next word to it; write a space before '_'";
            in_syllable = false;
        } else if (c == ' ' || c == '\t' || c == '*' || c == '|') {
            // Spaces and holds between a hyphen and a syllable keep it joined.
            if (in_syllable || c == '*' || c == '|')
                hyphen = false;
            in_syllable = false;
        } else {
            if (!in_syllable) {
                joined = hyphen;
                hyphen = false;
                start = i;
                if (joined && c == '\'')
                    return "a joined syllable that begins with an apostrophe ('" +
                           words.substr(i, words.find_first_of(" -_", i) - i) +
                           "'): abc2midi drops the apostrophe; put it before the hyphen";
            }
            if (c == '\\')
                ++i;
            in_syllable = true;
        }
    }
    return {};
}

Tune read_tune(const std::string& text) {
    Tune tune;
    std::map<std::string, ReadState> states;
    std::map<std::string, std::optional<Metre>> pending_metre;
    std::string part;  // "" until the body names one
    std::string voice; // "" for a tune without V: lines
    bool in_header = true;
    ReadState header_state;
    Metre header_metre{Length::of(1, 1), false};
    bool metre_set = false;
    std::string header_order;
    int header_order_line = 0;
    std::vector<Item> header_directives; // until the header's metre is in the music

    auto state_of = [&](const std::string& v) -> ReadState& {
        auto it = states.find(v);
        if (it == states.end())
            it = states.emplace(v, header_state).first;
        return it->second;
    };
    auto voice_of = [&]() -> Voice& {
        if (std::find(tune.voices.begin(), tune.voices.end(), voice) == tune.voices.end())
            tune.voices.push_back(voice);
        if (std::find(tune.parts.begin(), tune.parts.end(), part) == tune.parts.end())
            tune.parts.push_back(part);
        return tune.music[part][voice];
    };
    auto switch_voice = [&](const std::string& value) {
        std::stringstream s(value);
        s >> voice;
    };
    // The last music line of each voice, for the w: lines that follow it
    // (one for each verse sung to it).
    std::map<std::string, std::pair<std::string, size_t>> last_line;

    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        if (raw.rfind("%%", 0) == 0) {
            std::stringstream directive(raw.substr(2));
            std::string name, what;
            directive >> name >> what;
            if (name == "level") {
                // The loudness the build sets the carol to, in decibels.
                std::string rest;
                std::getline(directive, rest);
                char* end = nullptr;
                double db = std::strtod(what.c_str(), &end);
                if (what.empty() || *end != '\0' || !(db >= -40 && db <= 20) ||
                    (!trim(rest).empty() && trim(rest)[0] != '%'))
                    tune.problems.push_back(Problem{
                        line, "%%level wants decibels from -40 to 20: '" + trim(raw) + "'"});
            } else if (name == "MIDI" && (what == "gchord" || what == "drum")) {
                Item item;
                item.kind = what == "gchord" ? Item::Gchord : Item::Drum;
                item.line = line;
                std::getline(directive, item.text);
                if (size_t comment = item.text.find('%'); comment != std::string::npos)
                    item.text = item.text.substr(0, comment);
                item.text = trim(item.text);
                if (in_header)
                    header_directives.push_back(item);
                else
                    voice_of().items.push_back(item);
            }
            continue;
        }
        if (raw.empty() || raw[0] == '%')
            continue;
        bool is_field =
            raw.size() >= 2 && std::isalpha(static_cast<unsigned char>(raw[0])) && raw[1] == ':';
        if (is_field) {
            char field = raw[0];
            std::string value = raw.substr(2);
            if (size_t comment = value.find('%'); comment != std::string::npos)
                value = value.substr(0, comment);
            value = trim(value);
            if (field == 'M') {
                auto metre = parse_metre(value);
                if (!metre) {
                    tune.problems.push_back(Problem{line, "metre '" + value + "' not understood"});
                } else if (in_header) {
                    header_metre = *metre;
                    metre_set = true;
                } else {
                    Item item;
                    item.kind = Item::MetreChange;
                    item.line = line;
                    item.metre = *metre;
                    voice_of().items.push_back(item);
                }
            } else if (field == 'L') {
                auto unit = parse_unit(value);
                if (!unit) {
                    tune.problems.push_back(
                        Problem{line, "note length '" + value + "' not understood"});
                } else {
                    ReadState& s = in_header ? header_state : state_of(voice);
                    s.unit = *unit;
                    s.unit_set = true;
                }
            } else if (field == 'K') {
                ReadState& s = in_header ? header_state : state_of(voice);
                if (!parse_key(value, s))
                    tune.problems.push_back(Problem{line, "key '" + value + "' not understood"});
                if (in_header) {
                    in_header = false;
                    // Without L: the unit follows the metre, as ABC defines it.
                    if (!header_state.unit_set && metre_set && !header_metre.bar.zero() &&
                        header_metre.bar < Length::of(3, 4))
                        header_state.unit = Length::of(1, 16);
                    Item metre;
                    metre.kind = Item::MetreChange;
                    metre.line = line;
                    metre.metre = header_metre;
                    tune.music[""][""].items.push_back(metre);
                    for (const Item& directive : header_directives)
                        tune.music[""][""].items.push_back(directive);
                }
            } else if (field == 'P') {
                if (in_header) {
                    header_order = value;
                    header_order_line = line;
                } else {
                    part = value.substr(0, 1);
                    voice = tune.voices.empty() ? "" : tune.voices.front();
                    tune.music[part];
                    if (std::find(tune.parts.begin(), tune.parts.end(), part) == tune.parts.end())
                        tune.parts.push_back(part);
                }
            } else if (field == 'V' && !in_header) {
                switch_voice(value);
            } else if (field == 'w' && !in_header) {
                auto last = last_line.find(voice);
                if (last == last_line.end()) {
                    tune.problems.push_back(Problem{line, "w: line with no music line above it"});
                    continue;
                }
                MusicLine& music = tune.music[last->second.first][voice].lines[last->second.second];
                ++music.verses;
                int syllables = count_syllables(value);
                if (syllables != music.notes) {
                    tune.problems.push_back(
                        Problem{line, std::to_string(syllables) + " syllables under " +
                                          std::to_string(music.notes) + " notes of line " +
                                          std::to_string(music.line)});
                } else if (std::string fault = bar_fault(value, music); !fault.empty()) {
                    tune.problems.push_back(Problem{line, fault});
                } else if (std::string fault = mistimed_words(value); !fault.empty()) {
                    tune.problems.push_back(Problem{line, fault});
                }
            }
            continue;
        }
        if (in_header)
            continue;
        Voice& v = voice_of();
        size_t before = v.lines.size();
        LineReader reader(raw, line, state_of(voice), v, tune.problems);
        reader.read();
        Voice& now = tune.music[part][voice];
        if (now.lines.size() > before) {
            last_line[voice] = {part, now.lines.size() - 1};
        }
    }
    if (in_header)
        tune.problems.push_back(Problem{line, "no K: line: the tune has no body"});

    // A verse runs through its part: every line of the part that has notes
    // has as many w: lines under it as the others.
    for (const auto& [name, voices] : tune.music) {
        for (const auto& [who, music] : voices) {
            int verses = -1;
            for (const MusicLine& l : music.lines) {
                if (l.notes == 0)
                    continue;
                if (verses < 0) {
                    verses = l.verses;
                } else if (l.verses != verses) {
                    tune.problems.push_back(Problem{
                        l.line,
                        "line " + std::to_string(l.line) + " has " + std::to_string(l.verses) +
                            " verses of words under it, the "
                            "lines of part " +
                            (name.empty() ? "(none)" : name) + " before it " +
                            std::to_string(verses) + ": every verse must be as long as its part"});
                    break;
                }
            }
        }
    }

    if (header_order.empty()) {
        tune.order = tune.parts;
    } else {
        size_t i = 0;
        tune.order = expand_order(header_order, i);
        // Music before the first P: of the body plays first.
        if (tune.music.count(""))
            tune.order.insert(tune.order.begin(), "");
        for (const std::string& name : tune.order) {
            if (!name.empty() && !tune.music.count(name))
                tune.problems.push_back(
                    Problem{header_order_line, "part " + name + " is played but never written"});
        }
    }
    return tune;
}

// A voice's items as played: repeats taken twice, the first ending only
// the first time and the second only the second.
std::vector<Item> unfold(const std::vector<Item>& items) {
    std::vector<Item> out;
    size_t repeat_from = 0;
    size_t first_ending = SIZE_MAX;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.kind == Item::Bar && item.ending == 1 && !item.repeat_end)
            first_ending = i;
        if (item.kind == Item::Bar && item.repeat_end) {
            Item bar = item;
            bar.repeat_end = false;
            out.push_back(bar);
            size_t end = first_ending != SIZE_MAX ? first_ending : i;
            for (size_t j = repeat_from; j < end; ++j)
                out.push_back(items[j]);
            if (first_ending != SIZE_MAX) {
                Item closing;
                closing.kind = Item::Bar;
                closing.line = item.line;
                out.push_back(closing);
            }
            first_ending = SIZE_MAX;
            repeat_from = i + 1;
            continue;
        }
        if (item.kind == Item::Bar && item.repeat_start)
            repeat_from = i + 1;
        out.push_back(item);
    }
    return out;
}

struct BarSpan {
    Length length;
    Length metre;
    int line;
};

// A voice's items in the order they are played: the header's metre, then
// the parts in the order of P:, each unfolded.
std::vector<Item> played_items(const Tune& tune, const std::string& voice) {
    std::vector<Item> played;
    // The header's metre stands in the no-part, no-voice music; so do the
    // patterns set before the first V:, which every voice starts with.
    auto header = tune.music.find("");
    if (header != tune.music.end()) {
        auto v = header->second.find("");
        if (v != header->second.end() && !v->second.items.empty() &&
            v->second.items.front().kind == Item::MetreChange)
            played.push_back(v->second.items.front());
        if (v != header->second.end() && !voice.empty()) {
            for (const Item& item : v->second.items)
                if (item.kind == Item::Gchord || item.kind == Item::Drum)
                    played.push_back(item);
        }
    }
    for (const std::string& part : tune.order) {
        auto p = tune.music.find(part);
        if (p == tune.music.end())
            continue;
        auto v = p->second.find(voice);
        if (v == p->second.end())
            continue;
        std::vector<Item> unfolded = unfold(v->second.items);
        played.insert(played.end(), unfolded.begin(), unfolded.end());
    }
    return played;
}

std::string note_name(int pitch) {
    static const char* names[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    return std::string(names[pitch % 12]) + std::to_string(pitch / 12 - 1);
}

void check_voice(const Tune& tune, const std::string& voice, bool melody,
                 std::vector<Problem>& problems) {
    const std::vector<Item> played = played_items(tune, voice);
    std::string who = voice.empty() || tune.voices.size() == 1 ? "the melody"
                      : melody                                 ? "the melody (voice " + voice + ")"
                                                               : "voice " + voice;
    std::vector<BarSpan> bars;
    Length metre;
    Length fill;
    int bar_line = 0;
    int low = 1000, high = -1, low_line = 0, high_line = 0;
    for (const Item& item : played) {
        switch (item.kind) {
        case Item::MetreChange:
            metre = item.metre.bar;
            break;
        case Item::Note:
        case Item::Rest:
            if (fill.zero())
                bar_line = item.line;
            fill = fill + item.length;
            if (item.kind == Item::Note && item.pitch >= 0) {
                if (item.pitch < low) {
                    low = item.pitch;
                    low_line = item.line;
                }
                if (item.pitch > high) {
                    high = item.pitch;
                    high_line = item.line;
                }
            }
            break;
        case Item::Bar:
            if (!fill.zero())
                bars.push_back(BarSpan{fill, metre, bar_line});
            fill = Length{};
            break;
        default:
            break;
        }
    }
    if (!fill.zero())
        bars.push_back(BarSpan{fill, metre, bar_line});

    if (bars.empty())
        return;
    bool upbeat = !bars.front().metre.zero() && bars.front().length < bars.front().metre;
    // Bars are numbered as played, the parts in order and repeats unfolded;
    // an upbeat is bar 0. A part played three times is wrong three times
    // over: its line is named once.
    auto number = [&](size_t i) { return std::to_string(upbeat ? i : i + 1); };
    std::set<int> reported;
    for (size_t i = 0; i < bars.size(); ++i) {
        const BarSpan& bar = bars[i];
        if (bar.metre.zero())
            continue;
        bool first = i == 0, last = i + 1 == bars.size();
        if (first && upbeat && !last)
            continue;
        if (last && bars.size() > 1 && upbeat) {
            Length together = bars.front().length + bar.length;
            if (!(together == bar.metre)) {
                problems.push_back(
                    Problem{bar.line, "bar " + number(i) + " of " + who + " is the final bar, " +
                                          bar.length.text() + ", and with the upbeat of " +
                                          bars.front().length.text() + " makes " + together.text() +
                                          ", not one bar of " + bar.metre.text()});
            }
            continue;
        }
        if (!(bar.length == bar.metre) && reported.insert(bar.line).second) {
            std::string what = last && bar.length < bar.metre
                                   ? ": a short final bar needs an upbeat to complete it"
                                   : "";
            problems.push_back(Problem{bar.line, "bar " + number(i) + " of " + who + " lasts " +
                                                     bar.length.text() + ", the metre " +
                                                     bar.metre.text() + what});
        }
    }
    if (!melody || high < 0)
        return;
    auto name = note_name;
    if (low < LOWEST_NOTE)
        problems.push_back(Problem{low_line, who + " goes down to " + name(low) +
                                                 ", below the singable " + name(LOWEST_NOTE)});
    if (high > HIGHEST_NOTE)
        problems.push_back(Problem{high_line, who + " goes up to " + name(high) +
                                                  ", above the singable " + name(HIGHEST_NOTE)});
    if (high - low > WIDEST_SPAN)
        problems.push_back(Problem{high_line, who + " spans " + name(low) + " to " + name(high) +
                                                  ", " + std::to_string(high - low) +
                                                  " semitones, wider than a twelfth"});
}

// A pattern of %%MIDI gchord or drum: its codes, each with its length in
// units; the whole pattern fills one bar.
struct Pattern {
    std::vector<std::pair<char, int>> codes;
    int units = 0;
};

std::optional<Pattern> parse_pattern(const std::string& text, const std::string& allowed) {
    Pattern pattern;
    for (size_t i = 0; i < text.size();) {
        if (allowed.find(text[i]) == std::string::npos)
            return std::nullopt;
        char code = text[i++];
        int units = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            units = units * 10 + (text[i++] - '0');
        if (units == 0)
            units = 1;
        pattern.codes.emplace_back(code, units);
        pattern.units += units;
    }
    if (pattern.codes.empty())
        return std::nullopt;
    return pattern;
}

// The beat of a metre: the dotted quarter of a compound metre, else the
// note the metre counts in.
Length beat_of(const Metre& metre) {
    Length count = Length::of(1, metre.note);
    return metre.compound ? count * Length::of(3, 1) : count;
}

// The drums: a pattern must put its hits on the bar's own grid (a whole
// bar, its beats, or halves of them), and play notes of the General MIDI
// percussion map, which a strict General MIDI device is limited to.
void check_drums(const Tune& tune, std::vector<Problem>& problems) {
    std::set<int> checked;
    std::set<std::string> reported;
    // The pattern must fit every bar it plays in: the metre in force when
    // it is set, and each metre the tune changes to while it is in force.
    auto check_grid = [&](const std::string& text, const Pattern& pattern, const Metre& metre,
                          int line) {
        if (metre.bar.zero())
            return;
        // Each unit is a whole number of beats, or a beat halved (quartered,
        // ...), or in a compound metre a third of a beat halved.
        const Length ratio = metre.bar * Length::of(1, pattern.units) *
                             Length::of(beat_of(metre).den, beat_of(metre).num);
        auto power_of_two = [](int64_t n) { return n > 0 && (n & (n - 1)) == 0; };
        const bool divides =
            ratio.den == 1 || (ratio.num == 1 && power_of_two(ratio.den)) ||
            (metre.compound && ratio.num == 1 && ratio.den % 3 == 0 && power_of_two(ratio.den / 3));
        const int64_t counted = metre.bar.num * metre.note / metre.bar.den;
        std::string message = "drum pattern '" + text + "' divides the bar of " +
                              std::to_string(counted) + "/" + std::to_string(metre.note) +
                              " into " + std::to_string(pattern.units) +
                              ": its hits fall between the beats";
        if (!divides && reported.insert(std::to_string(line) + message).second)
            problems.push_back(Problem{line, message});
    };
    for (const std::string& voice : tune.voices) {
        Metre metre;
        std::optional<Pattern> in_force;
        std::string in_force_text;
        // A metre and a pattern changed together are checked together, at
        // the first note after them.
        int changed_at = 0;
        for (const Item& item : played_items(tune, voice)) {
            if (item.kind == Item::MetreChange) {
                metre = item.metre;
                changed_at = item.line;
                continue;
            }
            if (item.kind == Item::Note || item.kind == Item::Rest) {
                if (changed_at != 0 && in_force)
                    check_grid(in_force_text, *in_force, metre, changed_at);
                changed_at = 0;
                continue;
            }
            if (item.kind != Item::Drum)
                continue;
            std::stringstream words(item.text);
            std::string text;
            words >> text;
            auto pattern = parse_pattern(text, "dz");
            if (!pattern) {
                if (checked.insert(item.line).second)
                    problems.push_back(
                        Problem{item.line, "drum pattern '" + text + "' not understood: d and z"});
                continue;
            }
            in_force = pattern;
            in_force_text = text;
            changed_at = item.line;
            if (!checked.insert(item.line).second)
                continue;
            int hits = 0;
            for (const auto& [code, units] : pattern->codes)
                hits += code == 'd';
            std::vector<int> numbers;
            for (int n = 0; words >> n;)
                numbers.push_back(n);
            if (static_cast<int>(numbers.size()) < 2 * hits) {
                problems.push_back(Problem{item.line, "drum pattern '" + text + "' has " +
                                                          std::to_string(hits) +
                                                          " hits: it wants a note and a velocity "
                                                          "for each"});
                continue;
            }
            for (int i = 0; i < hits; ++i) {
                if (numbers[static_cast<size_t>(i)] < GM_DRUM_FIRST ||
                    numbers[static_cast<size_t>(i)] > GM_DRUM_LAST)
                    problems.push_back(Problem{
                        item.line, "drum note " + std::to_string(numbers[static_cast<size_t>(i)]) +
                                       " is outside the General MIDI percussion map (" +
                                       std::to_string(GM_DRUM_FIRST) + " to " +
                                       std::to_string(GM_DRUM_LAST) + ")"});
            }
        }
    }
}

// What the chord accompaniment and the melody sound, with their times from
// the start of the tune, as played.
struct Sounding {
    Length start, end;
    std::vector<int> notes; // the melody: one MIDI note; the accompaniment: pitch classes
    std::string chord;      // the accompaniment: the chord symbol struck
    int line = 0;
    int bar = 0;
};

struct VoiceTimes {
    std::vector<Sounding> notes;   // the voice's own notes
    std::vector<Sounding> strikes; // what its chord symbols make the accompaniment play
    struct Bar {
        Length start, end;
        Metre metre;
        int number;
    };
    std::vector<Bar> bars;
};

VoiceTimes voice_times(const Tune& tune, const std::string& voice, std::vector<Problem>& problems) {
    VoiceTimes out;
    std::vector<std::pair<Length, const Item*>> chords, patterns;
    Length t, bar_start;
    Metre metre;
    int number = 0;
    const std::vector<Item> played = played_items(tune, voice);
    for (const Item& item : played) {
        switch (item.kind) {
        case Item::Note:
            if (item.pitch >= 0)
                out.notes.push_back(
                    Sounding{t, t + item.length, {item.pitch}, "", item.line, number});
            t = t + item.length;
            break;
        case Item::Rest:
            t = t + item.length;
            break;
        case Item::MetreChange:
            metre = item.metre;
            break;
        case Item::Chord:
            chords.emplace_back(t, &item);
            break;
        case Item::Gchord:
            patterns.emplace_back(t, &item);
            break;
        case Item::Bar:
            if (bar_start < t) {
                out.bars.push_back(VoiceTimes::Bar{bar_start, t, metre, number});
                ++number;
            }
            bar_start = t;
            break;
        default:
            break;
        }
    }
    if (bar_start < t)
        out.bars.push_back(VoiceTimes::Bar{bar_start, t, metre, number});
    // Numbered as check_voice numbers them: from 1, or an upbeat as 0.
    const bool upbeat = !out.bars.empty() && !out.bars.front().metre.bar.zero() &&
                        out.bars.front().end - out.bars.front().start < out.bars.front().metre.bar;
    for (VoiceTimes::Bar& bar : out.bars)
        bar.number += upbeat ? 0 : 1;
    if (chords.empty())
        return out;
    // The accompaniment strikes at the pattern's places in each bar, with the
    // chord written last at or before each place: a chord written between
    // two of them is never heard.
    std::set<int> reported;
    for (const VoiceTimes::Bar& bar : out.bars) {
        if (bar.metre.bar.zero())
            continue;
        const Item* in_force = nullptr;
        for (const auto& [when, item] : patterns)
            if (!(bar.start < when))
                in_force = item;
        std::string text = in_force ? in_force->text : "";
        std::optional<Pattern> pattern;
        if (in_force) {
            pattern = parse_pattern(text, "fczbghijGHIJ");
            if (!pattern) {
                if (reported.insert(in_force->line).second)
                    problems.push_back(
                        Problem{in_force->line, "gchord pattern '" + text + "' not understood"});
                continue;
            }
        } else {
            // abc2midi's own: the bass on the first beat, the chord on the others.
            Length beat = beat_of(bar.metre);
            Length per = Length::of(bar.metre.bar.num * beat.den, bar.metre.bar.den * beat.num);
            pattern = parse_pattern(
                "f" + std::string(static_cast<size_t>(std::max<int64_t>(per.num / per.den, 1) - 1),
                                  'c'),
                "fc");
        }
        Length unit = bar.metre.bar * Length::of(1, pattern->units);
        Length at = bar.start;
        for (const auto& [code, units] : pattern->codes) {
            Length length = unit * Length::of(units, 1);
            if (!(at < bar.end))
                break;
            const Item* chord = nullptr;
            for (const auto& [when, item] : chords)
                if (!(at < when))
                    chord = item;
            if (chord && code != 'z') {
                const std::vector<int>& pcs = chord->notes;
                std::vector<int> sounded;
                const std::vector<int> members(pcs.begin(), pcs.end() - 1);
                if (code == 'f' || code == 'b')
                    sounded.push_back(pcs.back());
                if (code == 'c' || code == 'b')
                    sounded.insert(sounded.end(), members.begin(), members.end());
                size_t index = std::string("ghij").find(static_cast<char>(std::tolower(code)));
                if (index != std::string::npos && index < members.size())
                    sounded.push_back(members[index]);
                out.strikes.push_back(
                    Sounding{at, at + length, sounded, chord->text, chord->line, bar.number});
            }
            at = at + length;
        }
    }
    return out;
}

// A melody note a semitone from a note of the chord accompaniment sounding
// with it on a beat: the listener hears the rub at once. Each place is
// named once, with the number of times it is played.
void check_clashes(const Tune& tune, const std::vector<std::string>& voices,
                   std::vector<Problem>& problems) {
    if (voices.empty())
        return;
    std::vector<Sounding> strikes;
    for (const std::string& voice : voices) {
        VoiceTimes times = voice_times(tune, voice, problems);
        strikes.insert(strikes.end(), times.strikes.begin(), times.strikes.end());
    }
    if (strikes.empty())
        return;
    VoiceTimes melody = voice_times(tune, voices.front(), problems);
    static const char* classes[] = {"C",  "C#", "D",  "Eb", "E",  "F",
                                    "F#", "G",  "G#", "A",  "Bb", "B"};
    struct Place {
        int line;
        int bar;
        std::string what;
        int times;
    };
    std::vector<Place> places;
    size_t next_note = 0;
    for (size_t b = 0; b < melody.bars.size(); ++b) {
        const VoiceTimes::Bar& bar = melody.bars[b];
        if (bar.metre.bar.zero())
            continue;
        Length beat = beat_of(bar.metre);
        // An upbeat's beats are counted back from the bar line after it.
        bool upbeat = b == 0 && bar.end - bar.start < bar.metre.bar;
        Length first = upbeat ? bar.end - bar.metre.bar : bar.start;
        // The beats, and the places the accompaniment strikes between them:
        // a chord struck under a held melody note is heard as freshly.
        std::vector<std::pair<Length, std::string>> places_in_bar;
        int beat_number = 1;
        for (Length at = first; at < bar.end; at = at + beat, ++beat_number) {
            if (!(at < bar.start))
                places_in_bar.emplace_back(at, "beat " + std::to_string(beat_number));
        }
        for (const Sounding& strike : strikes) {
            if (strike.start < bar.start || !(strike.start < bar.end))
                continue;
            Length into = strike.start - first;
            Length beats = into * Length::of(beat.den, beat.num);
            if (beats.den == 1)
                continue; // on a beat
            int after = static_cast<int>(beats.num / beats.den) + 1;
            places_in_bar.emplace_back(strike.start,
                                       "the chord struck after beat " + std::to_string(after));
        }
        std::sort(places_in_bar.begin(), places_in_bar.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        places_in_bar.erase(
            std::unique(places_in_bar.begin(), places_in_bar.end(),
                        [](const auto& a, const auto& b) { return a.first == b.first; }),
            places_in_bar.end());
        for (const auto& [at, where] : places_in_bar) {
            while (next_note < melody.notes.size() && !(at < melody.notes[next_note].end))
                ++next_note;
            if (next_note == melody.notes.size())
                break;
            const Sounding& note = melody.notes[next_note];
            if (at < note.start)
                continue; // a rest
            const int pc = note.notes.front() % 12;
            for (const Sounding& strike : strikes) {
                if (at < strike.start || !(at < strike.end))
                    continue;
                for (int other : strike.notes) {
                    int interval = (pc - other + 12) % 12;
                    if (interval != 1 && interval != 11)
                        continue;
                    std::string what = where + ": the melody's " + note_name(note.notes.front()) +
                                       " sounds a semitone from the " + classes[other] +
                                       " of the accompaniment's " + strike.chord;
                    auto same = std::find_if(places.begin(), places.end(), [&](const Place& p) {
                        return p.line == note.line && p.what == what;
                    });
                    if (same == places.end())
                        places.push_back(Place{note.line, bar.number, what, 1});
                    else
                        ++same->times;
                }
            }
        }
    }
    for (const Place& place : places) {
        problems.push_back(Problem{
            place.line,
            "bar " + std::to_string(place.bar) + ", " + place.what +
                (place.times > 1 ? " (" + std::to_string(place.times) + " times as played)" : "")});
    }
}

// Once the melody has words, abc2midi times them wrongly after a line of
// its that has notes and no w: line (it sings the next words early): such a
// line needs its '*'s. A line of rests needs none.
void check_words_everywhere(const Tune& tune, const std::string& melody,
                            std::vector<Problem>& problems) {
    bool words = false;
    for (const auto& [name, voices] : tune.music)
        if (auto v = voices.find(melody); v != voices.end())
            for (const MusicLine& l : v->second.lines)
                words = words || l.verses > 0;
    if (!words)
        return;
    for (const auto& [name, voices] : tune.music)
        if (auto v = voices.find(melody); v != voices.end())
            for (const MusicLine& l : v->second.lines)
                if (l.notes > 0 && l.verses == 0)
                    problems.push_back(
                        Problem{l.line, "a line of the melody with notes and no w: line under it: "
                                        "abc2midi sings the words after it early; put a '*' under "
                                        "each of its notes"});
}

} // namespace

std::vector<Problem> check_abc(const std::string& text) {
    Tune tune = read_tune(text);
    std::vector<Problem> problems = tune.problems;
    std::vector<std::string> voices = tune.voices;
    // The header's own (empty) voice only carries the metre when the tune
    // names its voices.
    if (voices.size() > 1)
        voices.erase(std::remove(voices.begin(), voices.end(), std::string()), voices.end());
    for (size_t i = 0; i < voices.size(); ++i)
        check_voice(tune, voices[i], i == 0, problems);
    if (!voices.empty())
        check_words_everywhere(tune, voices.front(), problems);
    check_drums(tune, problems);
    check_clashes(tune, voices, problems);
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return problems;
}

} // namespace carolcheck
