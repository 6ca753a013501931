// The port library's arithmetic, without devices: filter bits, size codes,
// note tracking, sysex buffer filling and the clock's tick steps.
#include "ports/port_logic.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

struct FilterCase {
    BYTE status;
    int bit;
};

TEST(PortFilter, EveryStatusHasItsBit) {
    const FilterCase cases[] = {
        {0x80, 0},  {0x8F, 0},  {0x90, 1},  {0x9A, 1},  {0xA0, 2},  {0xB5, 3},  {0xC0, 4},
        {0xD3, 5},  {0xEF, 6},  {0xF0, 7},  {0xF1, 8},  {0xF2, 9},  {0xF3, 10}, {0xF4, 11},
        {0xF5, 12}, {0xF6, 13}, {0xF8, 14}, {0xF9, 15}, {0xFA, 16}, {0xFB, 17}, {0xFC, 18},
        {0xFD, 19}, {0xFE, 20}, {0xFF, 21}, {0xF7, -1}, {0x00, -1}, {0x40, -1},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "status 0x" << std::hex << int{c.status});
        EXPECT_EQ(port_filter_bit(c.status), c.bit);
        if (c.bit >= 0) {
            EXPECT_TRUE(port_is_filtered(DWORD{1} << c.bit, c.status));
            EXPECT_FALSE(port_is_filtered(~(DWORD{1} << c.bit), c.status));
        }
    }
}

TEST(PortFilter, TempoAndEndOfExclusivePassEveryMask) {
    EXPECT_FALSE(port_is_filtered(0xFFFFFFFF, 0xF7));
    EXPECT_FALSE(port_is_filtered(0xFFFFFFFF, MIDIEVENT_TEMPO));
    // Bits 22 to 31 mean nothing: no status is dropped by them alone.
    for (int status = 0; status < 256; ++status) {
        EXPECT_FALSE(port_is_filtered(0xFFC00000, static_cast<BYTE>(status))) << status;
    }
}

TEST(PortSizes, CodesGiveSizesAndLargeCodesStayInSixteenBits) {
    const std::array<DWORD, 16> expected = {64,    128,   256,   512,   1024,  2048,  4096,  8192,
                                            16384, 32768, 32768, 32768, 32768, 32768, 32768, 32768};
    for (unsigned code = 0; code < 16; ++code) {
        EXPECT_EQ(port_size_from_code(code << PORTFLAG_SYSEX_SIZE_SHIFT, PORTFLAG_SYSEX_SIZE_SHIFT),
                  expected[code])
            << code;
        EXPECT_EQ(port_size_from_code(code << PORTFLAG_QUEUE_SIZE_SHIFT, PORTFLAG_QUEUE_SIZE_SHIFT),
                  expected[code])
            << code;
    }
    // The framework's flags: 32 buffers of 512 bytes, 512 events.
    EXPECT_EQ(port_size_from_code(0x00013320, PORTFLAG_SYSEX_SIZE_SHIFT), 512u);
    EXPECT_EQ(port_size_from_code(0x00013320, PORTFLAG_QUEUE_SIZE_SHIFT), 512u);
}

TEST(PortRing, IndexesRunToCapacityInclusive) {
    EXPECT_EQ(port_ring_next(0, 64), 1);
    EXPECT_EQ(port_ring_next(63, 64), 64);
    EXPECT_EQ(port_ring_next(64, 64), 0);
}

TEST(PortNotes, NoteOnSetsAndNoteOffOrZeroVelocityClears) {
    std::array<std::atomic<WORD>, 128> table{};
    struct Step {
        DWORD message;
        BYTE key;
        WORD expected;
    };
    const Step steps[] = {
        {0x00403C90, 60, 0x0001},  // note on, channel 0
        {0x00403C99, 60, 0x0201},  // channel 9
        {0x00003C90, 60, 0x0200},  // velocity 0 is a note off
        {0x00403C89, 60, 0x0000},  // note off, channel 9
        {0x00407FB0, 127, 0x0000}, // a controller changes nothing
        {0x0040BC90, 60, 0x0001},  // the key is taken modulo 128
    };
    for (const Step& s : steps) {
        port_track_note(table.data(), s.message);
        EXPECT_EQ(table[s.key].load(), s.expected) << std::hex << s.message;
    }
}

TEST(PortSysex, BufferCompletesWhenFullOrClosed) {
    std::vector<char> data(4);
    MIDIHDR header{};
    header.lpData = data.data();
    header.dwBufferLength = 4;
    EXPECT_FALSE(port_sysex_store(&header, 0xF0));
    EXPECT_FALSE(port_sysex_store(&header, 0x7E));
    EXPECT_TRUE(port_sysex_store(&header, 0xF7));
    EXPECT_EQ(header.dwBytesRecorded, 3u);
    EXPECT_EQ(header.lpData, data.data() + 3);
    port_sysex_rewind(&header);
    EXPECT_EQ(header.lpData, data.data());
    EXPECT_EQ(header.dwBytesRecorded, 0u);
    for (BYTE b : {0xF0, 0x01, 0x02}) {
        EXPECT_FALSE(port_sysex_store(&header, b));
    }
    EXPECT_TRUE(port_sysex_store(&header, 0x03));
}

// Period 10 ms, 480 ticks per quarter note, 500000 microseconds per quarter
// note: 9.6 ticks per period, carried exactly.
TEST(SyncTicks, FivePeriodsAdvanceNineTenNineTenTen) {
    const uint64_t numerator = sync_step_numerator(SYNCMODE_INTERNAL, 10, 480);
    const DWORD tempo = 500000 * 256;
    EXPECT_EQ(numerator, 1228800000u);
    EXPECT_EQ(tempo, 128000000u);
    uint64_t remainder = 0;
    std::vector<DWORD> ticks;
    for (int i = 0; i < 5; ++i) {
        const TickAdvance step = sync_tick_advance(numerator, remainder, tempo);
        ticks.push_back(step.ticks);
        remainder = step.remainder;
    }
    EXPECT_EQ(ticks, (std::vector<DWORD>{9, 10, 9, 10, 10}));
}

struct RateCase {
    WORD period;
    WORD resolution;
    DWORD tempo;
    int periods;
    DWORD ticks;
};

TEST(SyncTicks, LongRunsKeepExactTime) {
    const RateCase cases[] = {
        {10, 480, 500000, 100, 960},    // a second at 120 bpm
        {10, 960, 500000, 1000, 19200}, // the largest resolution
        {100, 960, 500000, 10, 1920},   // a period far past 16777 / resolution
        {10, 96, 16777215, 1000, 57},   // the slowest tempo an event can carry
        {1, 24, 1, 3, 72000},           // one microsecond per quarter note
        {10, 7, 500000, 300, 42},       // a resolution below 24
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.period << " ms, " << c.resolution << " ppq, " << c.tempo << " us");
        const uint64_t numerator = sync_step_numerator(SYNCMODE_INTERNAL, c.period, c.resolution);
        uint64_t remainder = 0;
        DWORD total = 0;
        for (int i = 0; i < c.periods; ++i) {
            const TickAdvance step = sync_tick_advance(numerator, remainder, c.tempo * 256);
            total += step.ticks;
            remainder = step.remainder;
        }
        EXPECT_EQ(total, c.ticks);
    }
}

TEST(SyncTicks, TimeCodeModesCountQuarterFrames) {
    EXPECT_EQ(sync_step_numerator(SYNCMODE_SMPTE30, 500, 480), 480u * 2133333u);
    EXPECT_EQ(sync_step_numerator(SYNCMODE_SMPTE30DROP, 500, 480), 480u * 2135467u);
    EXPECT_EQ(sync_step_numerator(SYNCMODE_SMPTE25, 500, 480), 480u * 2560000u);
    EXPECT_EQ(sync_step_numerator(SYNCMODE_SMPTE24, 500, 960), 960ull * 2666667u);
}

TEST(SyncTicks, SysexTransmissionTime) {
    // 100 bytes at 120 quarter notes a minute and 480 ticks per quarter.
    EXPECT_EQ(sync_transmission_ticks(100, 480, 500000 * 256), 30u);
    // Large buffers at the largest resolution do not overflow.
    EXPECT_EQ(sync_transmission_ticks(32768, 960, 500000 * 256), 20132u);
    EXPECT_EQ(sync_transmission_ticks(10, 480, 0), 0u);
}

} // namespace
