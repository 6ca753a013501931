#include "calendar/words.h"

#include "framework/smf/smf_bytes.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace words {

namespace {

constexpr char MAGIC[4] = {'Z', 'W', 'R', 'D'};
constexpr uint16_t VERSION = 1;
// While reading: the syllable came after a '\\' mark.
constexpr uint8_t PARAGRAPH = 0x80;

struct TextEvent {
    uint32_t tick;
    uint8_t type; // 1 text, 5 lyric
    std::string text;
};

struct Track {
    std::vector<TextEvent> texts;
    // Note-on time -> the first note-off after it, per channel and key.
    std::multimap<uint32_t, uint32_t> notes;
    // Quarter notes of a bar, times four, from its first time signature; 0
    // without one.
    uint32_t bar_quarters = 0;
};

// Windows-1252 of the code points above 0x7F that it has, 0 for the rest.
uint8_t cp1252_of(uint32_t code) {
    if (code >= 0xA0 && code <= 0xFF)
        return uint8_t(code);
    static const struct {
        uint32_t code;
        uint8_t byte;
    } HIGH_CODES[] = {{0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84},
                      {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88},
                      {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
                      {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93},
                      {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
                      {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
                      {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
    for (const auto& h : HIGH_CODES)
        if (h.code == code)
            return h.byte;
    return 0;
}

// Text that is valid UTF-8 becomes Windows-1252 ('?' for what it lacks);
// any other bytes are taken as Windows-1252 already, as most karaoke files
// are written.
std::string system_text(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size();) {
        const uint8_t b = uint8_t(in[i]);
        if (b < 0x80) {
            out += char(b);
            ++i;
            continue;
        }
        int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0)
            return in;
        uint32_t code = b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            if (i + size_t(k) >= in.size())
                return in;
            const uint8_t c = uint8_t(in[i + size_t(k)]);
            if ((c & 0xC0) != 0x80)
                return in;
            code = (code << 6) | (c & 0x3F);
        }
        const uint8_t mapped = cp1252_of(code);
        out += mapped ? char(mapped) : '?';
        i += size_t(extra) + 1;
    }
    return out;
}

bool read_track(const uint8_t* data, size_t size, Track* track) {
    size_t at = 0;
    uint32_t tick = 0;
    uint8_t status = 0;
    std::map<std::pair<int, int>, uint32_t> sounding;
    while (at < size) {
        DWORD delta = 0;
        if (!read_vlq(data, size, &at, &delta))
            return false;
        tick += delta;
        if (at >= size)
            return false;
        uint8_t first = data[at];
        if (first == 0xFF) {
            if (at + 1 >= size)
                return false;
            const uint8_t type = data[at + 1];
            at += 2;
            DWORD length = 0;
            if (!read_vlq(data, size, &at, &length) || length > size - at)
                return false;
            if (type == 0x58 && length >= 2 && track->bar_quarters == 0 && data[at + 1] < 8)
                track->bar_quarters = uint32_t(data[at]) * 16 >> data[at + 1];
            if (type == 0x01 || type == 0x05)
                track->texts.push_back(TextEvent{
                    tick, type, std::string(reinterpret_cast<const char*>(data + at), length)});
            at += length;
            if (type == 0x2F)
                break;
            continue;
        }
        if (first == 0xF0 || first == 0xF7) {
            ++at;
            DWORD length = 0;
            if (!read_vlq(data, size, &at, &length) || length > size - at)
                return false;
            at += length;
            status = 0;
            continue;
        }
        if (first & 0x80) {
            status = first;
            ++at;
        }
        if (status == 0)
            return false;
        const int n = smf_data_bytes(status);
        if (size - at < size_t(n))
            return false;
        const int kind = status & 0xF0;
        if (kind == 0x90 || kind == 0x80) {
            const std::pair<int, int> key{status & 0x0F, data[at]};
            if (kind == 0x90 && data[at + 1] > 0) {
                sounding[key] = tick;
            } else if (auto it = sounding.find(key); it != sounding.end()) {
                track->notes.emplace(it->second, tick);
                sounding.erase(it);
            }
        }
        at += size_t(n);
    }
    return true;
}

bool is_marked(const TextEvent& e) {
    return !e.text.empty() && (e.text[0] == '/' || e.text[0] == '\\');
}

// Which events of which track are the words, as the comment of
// read_smf_words says.
const Track* words_track(const std::vector<Track>& tracks, uint8_t* type) {
    const Track* best = nullptr;
    size_t best_count = 0;
    for (uint8_t wanted : {uint8_t(0x05), uint8_t(0x01)}) {
        for (const Track& t : tracks) {
            size_t count = 0;
            for (const TextEvent& e : t.texts)
                count += e.type == wanted && (wanted == 0x05 || is_marked(e));
            if (count > best_count) {
                best = &t;
                best_count = count;
            }
        }
        if (best) {
            *type = wanted;
            return best;
        }
    }
    return nullptr;
}

} // namespace

bool read_smf_words(const uint8_t* data, size_t size, Words* out, std::string* error,
                    const std::vector<std::string>* not_words) {
    *out = Words{};
    DWORD header_length = 0;
    WORD format = 0, count = 0, division = 0;
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0 ||
        !read_be32(data, size, 4, &header_length) || header_length < 6 ||
        !read_be16(data, size, 8, &format) || !read_be16(data, size, 10, &count) ||
        !read_be16(data, size, 12, &division)) {
        *error = "not a Standard MIDI File: no MThd chunk";
        return false;
    }
    (void)format;
    // Ticks of a time-code division are not quarter notes; the words keep
    // the file's ticks all the same.
    out->resolution = (division & 0x8000) ? 0 : division;
    std::vector<Track> tracks;
    size_t at = 8 + size_t(header_length);
    while (tracks.size() < count && at < size) {
        DWORD length = 0;
        if (size - at < 8 || !read_be32(data, size, at + 4, &length) || length > size - at - 8) {
            *error = "not a Standard MIDI File: track chunk " + std::to_string(tracks.size() + 1) +
                     " runs past the end of the file";
            return false;
        }
        if (std::memcmp(data + at, "MTrk", 4) == 0) {
            Track track;
            if (!read_track(data + at + 8, length, &track)) {
                *error = "not a Standard MIDI File: track " + std::to_string(tracks.size() + 1) +
                         " has a malformed event";
                return false;
            }
            tracks.push_back(std::move(track));
        }
        at += 8 + size_t(length);
    }

    uint8_t type = 0;
    const Track* lyrics = words_track(tracks, &type);
    bool started = type == 0x05; // text events before the first mark are titles
    uint8_t pending = LINE_START | VERSE_START;
    for (const Track& t : tracks) {
        for (const TextEvent& e : t.texts) {
            const bool excluded = not_words && std::find(not_words->begin(), not_words->end(),
                                                         e.text) != not_words->end();
            const bool syllable = &t == lyrics && e.type == type && (started || is_marked(e)) &&
                                  !(e.text.size() > 0 && e.text[0] == '@') && !excluded;
            if (!syllable) {
                if (!e.text.empty())
                    out->texts.push_back(system_text(e.text));
                continue;
            }
            started = true;
            std::string text = e.text;
            if (!text.empty() && text[0] == '\\') {
                pending |= LINE_START | PARAGRAPH;
                text.erase(0, 1);
            } else if (!text.empty() && text[0] == '/') {
                pending |= LINE_START;
                text.erase(0, 1);
            }
            // A lyric event may end its line with a line break instead.
            bool breaks = false;
            while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
                text.pop_back();
                breaks = true;
            }
            if (!text.empty() && text.find_first_not_of(' ') != std::string::npos) {
                Syllable s;
                s.tick = e.tick;
                s.flags = out->syllables.empty() ? uint8_t(LINE_START | VERSE_START) : pending;
                s.text = system_text(text);
                if ((s.flags & LINE_START) && !s.text.empty() && s.text[0] != ' ')
                    s.text.insert(0, " ");
                auto note = lyrics->notes.find(e.tick);
                s.end = note != lyrics->notes.end() ? note->second : e.tick;
                out->syllables.push_back(std::move(s));
                pending = 0;
            }
            if (breaks)
                pending |= LINE_START;
        }
    }
    // A bar, from the first time signature (four quarters without one).
    uint32_t quarters = 16;
    for (const Track& t : tracks)
        if (t.bar_quarters) {
            quarters = t.bar_quarters;
            break;
        }
    const uint32_t bar = uint32_t(out->resolution) * quarters / 4;
    for (size_t i = 1; i < out->syllables.size(); ++i) {
        Syllable& s = out->syllables[i];
        const Syllable& before = out->syllables[i - 1];
        const bool known = before.end > before.tick;
        if ((s.flags & LINE_START) &&
            (known ? s.tick >= before.end + bar : (s.flags & PARAGRAPH) != 0))
            s.flags |= VERSE_START;
        s.flags &= uint8_t(~PARAGRAPH);
    }
    return true;
}

Words rescaled(const Words& words, uint16_t resolution) {
    Words out = words;
    if (words.resolution == 0 || words.resolution == resolution)
        return out;
    auto scale = [&](uint32_t t) {
        return uint32_t((uint64_t(t) * resolution + words.resolution / 2) / words.resolution);
    };
    for (Syllable& s : out.syllables) {
        s.tick = scale(s.tick);
        s.end = scale(s.end);
    }
    out.resolution = resolution;
    return out;
}

std::vector<uint8_t> encode(const Words& words) {
    std::vector<uint8_t> out(MAGIC, MAGIC + 4);
    auto put16 = [&](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(VERSION);
    put16(words.resolution);
    put32(uint32_t(words.syllables.size()));
    for (const Syllable& s : words.syllables) {
        put32(s.tick);
        put32(s.end);
        out.push_back(s.flags);
        const size_t n = std::min<size_t>(s.text.size(), 255);
        out.push_back(uint8_t(n));
        out.insert(out.end(), s.text.begin(), s.text.begin() + long(n));
    }
    return out;
}

bool decode(const uint8_t* data, size_t size, Words* out) {
    *out = Words{};
    size_t at = 0;
    auto get16 = [&](uint32_t* v) {
        if (size - at < 2)
            return false;
        *v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8;
        at += 2;
        return true;
    };
    auto get32 = [&](uint32_t* v) {
        uint32_t lo = 0, hi = 0;
        if (!get16(&lo) || !get16(&hi))
            return false;
        *v = lo | hi << 16;
        return true;
    };
    uint32_t version = 0, resolution = 0, count = 0;
    if (data == nullptr || size < 4 || std::memcmp(data, MAGIC, 4) != 0)
        return false;
    at = 4;
    if (!get16(&version) || version != VERSION || !get16(&resolution) || !get32(&count))
        return false;
    // Each syllable takes ten bytes at least: no count can ask for more.
    if (count > (size - at) / 10)
        return false;
    out->resolution = uint16_t(resolution);
    out->syllables.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Syllable s;
        if (!get32(&s.tick) || !get32(&s.end) || size - at < 2)
            return false;
        s.flags = data[at];
        const size_t n = data[at + 1];
        at += 2;
        if (size - at < n)
            return false;
        s.text.assign(reinterpret_cast<const char*>(data + at), n);
        at += n;
        if (i == 0)
            s.flags |= LINE_START | VERSE_START;
        out->syllables.push_back(std::move(s));
    }
    return at == size;
}

int line_end(const Words& words, int first) {
    int i = first + 1;
    const int n = int(words.syllables.size());
    while (i < n && !(words.syllables[size_t(i)].flags & LINE_START))
        ++i;
    return i;
}

std::string line_text(const Words& words, int first, int last) {
    std::string text;
    for (int i = first; i < last; ++i)
        text += words.syllables[size_t(i)].text;
    size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

View view_at(const Words& words, uint32_t tick) {
    const auto& s = words.syllables;
    const int n = int(s.size());
    if (n == 0)
        return {};
    // The last syllable already sung.
    auto after = std::upper_bound(s.begin(), s.end(), tick,
                                  [](uint32_t t, const Syllable& x) { return t < x.tick; });
    const int k = int(after - s.begin()) - 1;
    if (k < 0)
        return View{0, -1, -1};
    const bool last_of_verse = k + 1 == n || (s[size_t(k) + 1].flags & VERSE_START);
    // A syllable whose note is unknown (end == tick) is lit until the next.
    if (last_of_verse && s[size_t(k)].end > s[size_t(k)].tick && tick >= s[size_t(k)].end) {
        if (k + 1 == n)
            return {};
        return View{k + 1, -1, -1};
    }
    int line = k;
    while (line > 0 && !(s[size_t(line)].flags & LINE_START))
        --line;
    const int next = line_end(words, line);
    return View{line, k, next < n ? next : -1};
}

} // namespace words
