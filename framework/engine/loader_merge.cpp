#include "framework/engine/loader_merge.h"

#include <array>
#include <utility>

namespace {

// One track being merged: its next event and its end. Absolute times are
// 32-bit and wrap as the deltas add up, exactly as times of the file would.
// The merge picks the earliest of the tracks' next events with a loser
// tree: each track's next event is a leaf, each inner node keeps the loser
// of the match played there, and after a track moves on only the matches
// on its path to the root are played again. An entry is the event's time
// above the track's slot (its position in the list, the tie-breaker), so
// one comparison of two numbers orders entries; a track that has ended is
// the largest number there is. Every replay takes the same steps, with
// nothing to guess for the processor.
using Entry = uint64_t;
constexpr Entry ENDED = ~Entry{0};

constexpr Entry entry(DWORD time, WORD slot) {
    return (uint64_t{time} << 16) | slot;
}
constexpr DWORD time_of(Entry e) {
    return static_cast<DWORD>(e >> 16);
}
constexpr WORD slot_of(Entry e) {
    return static_cast<WORD>(e & 0xFFFF);
}

// The entry of the event after the current one is kept ready, so that the
// matches of a new entry can start as soon as its track has won, while the
// entry after it is worked out beside them.
struct Source {
    const MidiEvent* current; // the event the track's leaf holds
    const MidiEvent* end;
    Entry ahead; // the entry of the event after current, or ENDED
};

struct LoserTree {
    WORD leaves; // a power of two, at least the number of tracks
    Entry losers[LOADER_MAX_TRACKS];
    Entry winner;

    void build(const Entry* first) {
        Entry winners[2 * LOADER_MAX_TRACKS];
        for (WORD i = 0; i < leaves; ++i) {
            winners[leaves + i] = first[i];
        }
        for (WORD n = static_cast<WORD>(leaves - 1); n >= 1; --n) {
            const Entry a = winners[2 * n];
            const Entry b = winners[2 * n + 1];
            losers[n] = a < b ? b : a;
            winners[n] = a < b ? a : b;
        }
        winner = leaves > 1 ? winners[1] : first[0];
    }

    // The winner's track has a new next entry. Depth is the tree's (leaves
    // is 1 << Depth), known when compiled, so the matches up the path are
    // unrolled.
    template <int Depth> [[gnu::always_inline]] void replay(Entry next) {
        unsigned n = ((1u << Depth) + slot_of(winner)) / 2u;
        for (int level = 0; level < Depth; ++level, n /= 2) {
            const Entry held = losers[n];
            losers[n] = held < next ? next : held;
            next = held < next ? held : next;
        }
        winner = next;
    }
};

// One merge in progress: a tree over the tracks' stretches, writing into
// its part of the song.
struct Stream {
    LoserTree tree;
    Source sources[LOADER_MAX_TRACKS];
    MidiEvent* out;
    DWORD capacity;
    DWORD written = 0;
    DWORD last = 0; // the time of the event written last (scaled)
};

// The stretch [from, to) of each track, from[i]'s absolute time in at[i].
void start_stream(Stream& stream, const LoaderTracks& tracks, WORD count, const DWORD* from,
                  const DWORD* to, const DWORD* at) {
    Entry first[LOADER_MAX_TRACKS];
    LoserTree& tree = stream.tree;
    tree.leaves = 1;
    while (tree.leaves < count) {
        tree.leaves = static_cast<WORD>(tree.leaves * 2);
    }
    for (WORD slot = 0; slot < tree.leaves; ++slot) {
        first[slot] = ENDED;
        if (slot >= count) {
            continue;
        }
        const MidiEvent* const events = tracks.tracks[slot].events;
        Source& source = stream.sources[slot];
        source = {events + from[slot], events + to[slot], ENDED};
        if (from[slot] < to[slot]) {
            first[slot] = entry(at[slot], slot);
        }
        if (from[slot] + 1 < to[slot]) {
            source.ahead = entry(at[slot] + events[from[slot] + 1].delta, slot);
        }
    }
    tree.build(first);
}

// Where a stream stands while it merges, kept apart from the stream in
// locals: the events it writes could otherwise be the counts it keeps, for
// all the compiler knows, and every step would read them back.
struct Cursor {
    MidiEvent* out;
    DWORD written;
    DWORD capacity;
    DWORD last;
};

Cursor cursor_of(const Stream& stream) {
    return {stream.out, stream.written, stream.capacity, stream.last};
}

void keep(Stream& stream, const Cursor& cursor) {
    stream.written = cursor.written;
    stream.last = cursor.last;
}

[[gnu::always_inline]] inline bool done(const LoserTree& tree, const Cursor& cursor) {
    return tree.winner == ENDED || cursor.written == cursor.capacity;
}

// Writes the stream's next event.
template <int Depth, bool Scaled>
[[gnu::always_inline]] inline void step(LoserTree& tree, Source* sources, Cursor& cursor,
                                        const LoaderTracks& tracks) {
    const WORD slot = slot_of(tree.winner);
    const DWORD at = time_of(tree.winner);
    Source& source = sources[slot];
    const Entry ahead = source.ahead;
    tree.replay<Depth>(ahead);
    // Scaling the absolute time, not the delta, keeps rounding from adding
    // up along the track.
    const DWORD time =
        Scaled ? static_cast<DWORD>(uint64_t{at} * tracks.ticksOut / tracks.ticksIn) : at;
    MidiEvent event = *source.current;
    event.delta = time - cursor.last;
    cursor.out[cursor.written] = event;
    cursor.last = time;
    ++cursor.written;
    ++source.current;
    const MidiEvent* const after = source.current + 1;
    source.ahead =
        ahead != ENDED && after < source.end ? entry(time_of(ahead) + after->delta, slot) : ENDED;
}

template <int Depth, bool Scaled> void merge_stream(Stream& stream, const LoaderTracks& tracks) {
    Cursor cursor = cursor_of(stream);
    while (!done(stream.tree, cursor)) {
        step<Depth, Scaled>(stream.tree, stream.sources, cursor, tracks);
    }
    keep(stream, cursor);
}

// Two streams side by side: each step of one waits on its own tree's
// matches, so the processor works on the other's meanwhile.
template <int Depth, bool Scaled>
void merge_streams(Stream& early, Stream& late, const LoaderTracks& tracks) {
    Cursor a = cursor_of(early);
    Cursor b = cursor_of(late);
    while (!done(early.tree, a) && !done(late.tree, b)) {
        step<Depth, Scaled>(early.tree, early.sources, a, tracks);
        step<Depth, Scaled>(late.tree, late.sources, b, tracks);
    }
    keep(early, a);
    keep(late, b);
    merge_stream<Depth, Scaled>(early, tracks);
    merge_stream<Depth, Scaled>(late, tracks);
}

using MergeOne = void (*)(Stream&, const LoaderTracks&);
using MergeTwo = void (*)(Stream&, Stream&, const LoaderTracks&);

template <bool Scaled, int... Depths>
constexpr std::array<MergeOne, sizeof...(Depths)> one_table(std::integer_sequence<int, Depths...>) {
    return {merge_stream<Depths, Scaled>...};
}
template <bool Scaled, int... Depths>
constexpr std::array<MergeTwo, sizeof...(Depths)> two_table(std::integer_sequence<int, Depths...>) {
    return {merge_streams<Depths, Scaled>...};
}

// Depths 0 to 8: up to 256 leaves.
constexpr auto MERGE_ONE = one_table<false>(std::make_integer_sequence<int, 9>{});
constexpr auto MERGE_ONE_SCALED = one_table<true>(std::make_integer_sequence<int, 9>{});
constexpr auto MERGE_TWO = two_table<false>(std::make_integer_sequence<int, 9>{});
constexpr auto MERGE_TWO_SCALED = two_table<true>(std::make_integer_sequence<int, 9>{});
static_assert(LOADER_MAX_TRACKS == 1 << (MERGE_ONE.size() - 1));

// Songs shorter than this are merged in one stream.
constexpr DWORD SPLIT_MIN_EVENTS = 1 << 16;

// Where to cut the song in two by time, so that the two halves merge side by
// side: a time near the middle of the longest track; each track splits at
// its first event at or after it. False when a cut does not pay, or when a
// track's times would pass 32 bits (the merge orders 32-bit times, which
// then wrap, and a cut by time would order them otherwise).
bool split_by_time(const LoaderTracks& tracks, WORD count, DWORD total, DWORD* cut, DWORD* cutAt) {
    WORD longest = 0;
    for (WORD i = 1; i < count; ++i) {
        if (tracks.tracks[i].count > tracks.tracks[longest].count) {
            longest = i;
        }
    }
    uint64_t middle = 0;
    const LoaderTrack& pick = tracks.tracks[longest];
    for (DWORD e = 0; e <= pick.count / 2; ++e) {
        middle += pick.events[e].delta;
    }
    DWORD early = 0;
    for (WORD i = 0; i < count; ++i) {
        const LoaderTrack& track = tracks.tracks[i];
        uint64_t time = 0;
        cut[i] = track.count;
        cutAt[i] = 0;
        for (DWORD e = 0; e < track.count; ++e) {
            time += track.events[e].delta;
            if (time >= middle && cut[i] == track.count) {
                cut[i] = e;
                cutAt[i] = static_cast<DWORD>(time);
            }
        }
        if (time > 0xFFFFFFFFu) {
            return false;
        }
        early += cut[i];
    }
    return early >= total / 8 && total - early >= total / 8;
}

} // namespace

DWORD loader_merge(const LoaderTracks& tracks, MidiEvent* out, DWORD capacity) {
    const WORD count = tracks.count <= LOADER_MAX_TRACKS ? tracks.count : LOADER_MAX_TRACKS;
    if (count == 0) {
        return 0;
    }
    const bool scaled = tracks.ticksIn != 0 && tracks.ticksOut != tracks.ticksIn;
    int depth = 0;
    while ((1 << depth) < count) {
        ++depth;
    }
    uint64_t total = 0;
    DWORD from[LOADER_MAX_TRACKS] = {};
    DWORD to[LOADER_MAX_TRACKS];
    DWORD at[LOADER_MAX_TRACKS];
    for (WORD i = 0; i < count; ++i) {
        total += tracks.tracks[i].count;
        to[i] = tracks.tracks[i].count;
        at[i] = tracks.tracks[i].count > 0 ? tracks.tracks[i].events[0].delta : 0;
    }
    DWORD cut[LOADER_MAX_TRACKS];
    DWORD cutAt[LOADER_MAX_TRACKS];
    if (count > 1 && total >= SPLIT_MIN_EVENTS && total <= capacity &&
        split_by_time(tracks, count, static_cast<DWORD>(total), cut, cutAt)) {
        DWORD early = 0;
        for (WORD i = 0; i < count; ++i) {
            early += cut[i];
        }
        Stream first;
        Stream second;
        first.out = out;
        first.capacity = early;
        second.out = out + early;
        second.capacity = static_cast<DWORD>(total) - early;
        start_stream(first, tracks, count, from, cut, at);
        start_stream(second, tracks, count, cut, to, cutAt);
        (scaled ? MERGE_TWO_SCALED : MERGE_TWO)[depth](first, second, tracks);
        // The second stream's first delta counted from 0; it follows the
        // first stream's last event.
        if (second.written > 0) {
            out[early].delta -= first.last;
        }
        return first.written + second.written;
    }
    Stream whole;
    whole.out = out;
    whole.capacity = capacity;
    start_stream(whole, tracks, count, from, to, at);
    (scaled ? MERGE_ONE_SCALED : MERGE_ONE)[depth](whole, tracks);
    return whole.written;
}
