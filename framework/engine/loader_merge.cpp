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

// The merge loop proper, for a tree of 1 << Depth leaves.
template <int Depth, bool Scaled>
DWORD merge_events(LoserTree& tree, Source* sources, const LoaderTracks& tracks, MidiEvent* out,
                   DWORD capacity) {
    DWORD written = 0;
    DWORD last = 0;
    while (tree.winner != ENDED && written < capacity) {
        const WORD slot = slot_of(tree.winner);
        const DWORD at = time_of(tree.winner);
        Source& source = sources[slot];
        const Entry ahead = source.ahead;
        tree.replay<Depth>(ahead);
        // Scaling the absolute time, not the delta, keeps rounding from
        // adding up along the track.
        const DWORD time =
            Scaled ? static_cast<DWORD>(uint64_t{at} * tracks.ticksOut / tracks.ticksIn) : at;
        out[written] = *source.current;
        out[written].delta = time - last;
        last = time;
        ++written;
        ++source.current;
        const MidiEvent* const after = source.current + 1;
        source.ahead = ahead != ENDED && after < source.end
                           ? entry(time_of(ahead) + after->delta, slot)
                           : ENDED;
    }
    return written;
}

using MergeFn = DWORD (*)(LoserTree&, Source*, const LoaderTracks&, MidiEvent*, DWORD);

template <bool Scaled, int... Depths>
constexpr std::array<MergeFn, sizeof...(Depths)>
merge_table(std::integer_sequence<int, Depths...>) {
    return {merge_events<Depths, Scaled>...};
}

// Depths 0 to 8: up to 256 leaves.
constexpr auto MERGE_PLAIN = merge_table<false>(std::make_integer_sequence<int, 9>{});
constexpr auto MERGE_SCALED = merge_table<true>(std::make_integer_sequence<int, 9>{});
static_assert(LOADER_MAX_TRACKS == 1 << (MERGE_PLAIN.size() - 1));

} // namespace

DWORD loader_merge(const LoaderTracks& tracks, MidiEvent* out, DWORD capacity) {
    Source sources[LOADER_MAX_TRACKS];
    Entry first[LOADER_MAX_TRACKS];
    const WORD count = tracks.count <= LOADER_MAX_TRACKS ? tracks.count : LOADER_MAX_TRACKS;
    if (count == 0) {
        return 0;
    }
    LoserTree tree;
    tree.leaves = 1;
    while (tree.leaves < count) {
        tree.leaves = static_cast<WORD>(tree.leaves * 2);
    }
    for (WORD slot = 0; slot < tree.leaves; ++slot) {
        first[slot] = ENDED;
        if (slot >= count) {
            continue;
        }
        const LoaderTrack& track = tracks.tracks[slot];
        Source& source = sources[slot];
        source = {track.events, track.events + track.count, ENDED};
        if (track.count > 0) {
            first[slot] = entry(track.events[0].delta, slot);
        }
        if (track.count > 1) {
            source.ahead = entry(track.events[0].delta + track.events[1].delta, slot);
        }
    }
    tree.build(first);
    const bool scaled = tracks.ticksIn != 0 && tracks.ticksOut != tracks.ticksIn;
    int depth = 0;
    while ((1 << depth) < tree.leaves) {
        ++depth;
    }
    return (scaled ? MERGE_SCALED : MERGE_PLAIN)[depth](tree, sources, tracks, out, capacity);
}
