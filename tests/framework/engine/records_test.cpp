// The shared records: every field present, in order, with its width; the
// port id's checksum; and the guard of a locked global block.
#include "framework/engine/core.h"
#include "shared/global_locked.h"
#include "shared/records.h"

#include <win16/kernel.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

struct Field {
    const char* name;
    size_t offset;
    size_t size;
};

#define FIELD(type, name)                                                                          \
    Field {                                                                                        \
#name, offsetof(type, name), sizeof(type::name)                                            \
    }

// Fields follow one another in the listed order, each of its width.
void expect_layout(const std::vector<Field>& fields, const std::vector<size_t>& widths) {
    ASSERT_EQ(fields.size(), widths.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].size, widths[i]) << fields[i].name;
        if (i > 0) {
            EXPECT_GT(fields[i].offset, fields[i - 1].offset) << fields[i].name << " out of order";
        }
    }
}

constexpr size_t kPtr = sizeof(void*);

TEST(Records, MidiEventIsEightPackedBytes) {
    expect_layout({FIELD(MidiEvent, delta), FIELD(MidiEvent, status), FIELD(MidiEvent, data1),
                   FIELD(MidiEvent, data2), FIELD(MidiEvent, data3)},
                  {4, 1, 1, 1, 1});
    EXPECT_EQ(offsetof(MidiEvent, data3), 7u);
    const MidiEvent tempo{0, MIDIEVENT_TEMPO, 0x07, 0xA1, 0x20};
    EXPECT_EQ(MIDIEVENT_TEMPO_OF(tempo), 500000u);
}

TEST(Records, SeqTrackFields) {
    expect_layout({FIELD(SeqTrack, events), FIELD(SeqTrack, eventCount),
                   FIELD(SeqTrack, pendingEvents), FIELD(SeqTrack, pendingCount),
                   FIELD(SeqTrack, nextEvent), FIELD(SeqTrack, portId), FIELD(SeqTrack, portName)},
                  {kPtr, 4, kPtr, 4, 4, 2, 32});
}

TEST(Records, DllBlockFields) {
    expect_layout({FIELD(DllBlock, hwndTask),
                   FIELD(DllBlock, dllVersion),
                   FIELD(DllBlock, initOk),
                   FIELD(DllBlock, hInstance),
                   FIELD(DllBlock, seqDevices),
                   FIELD(DllBlock, midiOutPresent),
                   FIELD(DllBlock, logPixelsX),
                   FIELD(DllBlock, thruInAvailable),
                   FIELD(DllBlock, outputDeviceCount),
                   FIELD(DllBlock, inputDeviceCount),
                   FIELD(DllBlock, seqPortCount),
                   FIELD(DllBlock, mapperPresent),
                   FIELD(DllBlock, hSync),
                   FIELD(DllBlock, seqPorts),
                   FIELD(DllBlock, seqTracks),
                   FIELD(DllBlock, hThruIn),
                   FIELD(DllBlock, outputSequence),
                   FIELD(DllBlock, thruOutIndex),
                   FIELD(DllBlock, thruInDevice),
                   FIELD(DllBlock, thruOutId),
                   FIELD(DllBlock, localOn),
                   FIELD(DllBlock, thruOn),
                   FIELD(DllBlock, hwndMidi),
                   FIELD(DllBlock, locked),
                   FIELD(DllBlock, portsOpen),
                   FIELD(DllBlock, playing),
                   FIELD(DllBlock, resolution),
                   FIELD(DllBlock, paused),
                   FIELD(DllBlock, currentFile),
                   FIELD(DllBlock, fanfareEvents),
                   FIELD(DllBlock, fanfareNext),
                   FIELD(DllBlock, hwndAboutOk),
                   FIELD(DllBlock, playNotifyWindow),
                   FIELD(DllBlock, numColors),
                   FIELD(DllBlock, hAboutDib),
                   FIELD(DllBlock, hAboutPalette),
                   FIELD(DllBlock, initDone),
                   FIELD(DllBlock, registeredMessage)},
                  {2,    2,  2, 2, 20, 2, 2, 2, 2, 2, 2, 2, kPtr, 10 * kPtr, 10 * sizeof(SeqTrack),
                   kPtr, 46, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 4,    262,       kPtr,
                   4,    2,  2, 4, 2,  2, 2, 2});
    static_assert(sizeof(DllBlock::seqDevices[0]) == 2 && DllBlock{}.seqDevices[0] - 1 < 0,
                  "sequence devices are signed: -1 is the MIDI Mapper");
}

TEST(Records, AppBlockFieldsFitTheCalendarsBlock) {
    expect_layout(
        {FIELD(AppBlock, dllBlock), FIELD(AppBlock, flags), FIELD(AppBlock, hwndMain),
         FIELD(AppBlock, hMenu), FIELD(AppBlock, hwndToolbar), FIELD(AppBlock, hwndDlgToolbar),
         FIELD(AppBlock, hwndActive), FIELD(AppBlock, errorText), FIELD(AppBlock, outSeqIndex),
         FIELD(AppBlock, outSeqId), FIELD(AppBlock, programDir), FIELD(AppBlock, helpFile)},
        {kPtr, 2, 2, 2, 2, 2, 2, 152, 2, 2, 260, 260});
    EXPECT_LE(sizeof(AppBlock), APPBLOCK_SIZE_YULECAL);
    EXPECT_EQ(APPBLOCK_SIZE_YULECAL, 5820u);
}

TEST(Records, MessageNumbers) {
    EXPECT_STREQ(ZYM_REGISTERED_MESSAGE_NAME, "Quavix Systems Registered Window Message");
    EXPECT_EQ((std::vector<UINT>{REGMSG_SEQCHANGED, REGMSG_LOCK, REGMSG_FILEDIALOG}),
              (std::vector<UINT>{1, 2, 3}));
    EXPECT_EQ((std::vector<UINT>{TASKMSG_OPENOUT, TASKMSG_CLOSEOUT, TASKMSG_TOGGLETHRU,
                                 ZYM_SONGDONE, TASKMSG_TERMINATE}),
              (std::vector<UINT>{WM_USER + 152, WM_USER + 153, WM_USER + 154, WM_USER + 155,
                                 WM_USER + 199}));
}

TEST(PortId, ChecksumOfSignedBytes) {
    struct Case {
        const char* text;
        DWORD sum;
    };
    const Case cases[] = {
        {"abc", 294},         {"", 0},    {"\xE9", static_cast<DWORD>(-23)},
        {"a\xE9", 97u - 23u}, {"{", 123}, {"xxx`", 456},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(STRCHKSUM(c.text), c.sum) << '"' << c.text << '"';
    }
    EXPECT_EQ(STRCHKSUM(nullptr), 0u);
}

TEST(PortId, CompareStringsAndSynthTable) {
    EXPECT_EQ(COMPARESTRINGS("GS", "GS"), 1);
    EXPECT_EQ(COMPARESTRINGS("", ""), 0);
    EXPECT_EQ(COMPARESTRINGS("GS", "GS2"), 0);
    EXPECT_EQ(COMPARESTRINGS("GS", "gs"), 0);
    BYTE table[3][SYNTH_ENTRY_SIZE] = {{'G', 'M'}, {'G', 'S'}, {'G', 'S'}};
    EXPECT_EQ(FINDSYNTHSUBSCRIPT(&table[0][0], "GS", 99, 3), 1);
    EXPECT_EQ(FINDSYNTHSUBSCRIPT(&table[0][0], "XG", 99, 3), 99);
    EXPECT_EQ(FINDSYNTHSUBSCRIPT(&table[0][0], "GM", 99, 0), 99);
    EXPECT_EQ(FINDSYNTHSUBSCRIPT(&table[0][0], "GM", 99, 0xFFFF), 99) << "a count below 0";
}

UINT lock_count(HGLOBAL block) {
    return GlobalFlags(block) & GMEM_LOCKCOUNT;
}

// The guard leaves the block as it found it on every way out of its scope,
// and holds nothing (unlocking nothing) when there is nothing to lock.
TEST(GlobalLocked, UnlocksOnEveryPathAndOnlyWhatItLocked) {
    const HGLOBAL block = GlobalAlloc(GHND, 4 * sizeof(WORD));
    ASSERT_TRUE(block);
    const auto write = [&](bool early) {
        GlobalLocked<WORD> words{block};
        EXPECT_EQ(lock_count(block), 1u);
        words[1] = 7;
        if (early) {
            return;
        }
        words[2] = 9;
    };
    write(true);
    EXPECT_EQ(lock_count(block), 0u);
    write(false);
    EXPECT_EQ(lock_count(block), 0u);
    {
        GlobalLocked<WORD> words{block};
        EXPECT_EQ(words[1], 7);
        EXPECT_EQ(words[2], 9);
        EXPECT_EQ(words.handle(), block);
    }

    // A lock the caller holds itself stays held.
    ASSERT_NE(GlobalLock(block), nullptr);
    { GlobalLocked<WORD> words{block}; }
    EXPECT_EQ(lock_count(block), 1u);
    GlobalUnlock(block);

    // reset moves the lock from one block to another, and to none.
    const HGLOBAL other = GlobalAlloc(GHND, 16);
    ASSERT_TRUE(other);
    {
        GlobalLocked<BYTE> bytes{block};
        bytes.reset(other);
        EXPECT_EQ(lock_count(block), 0u);
        EXPECT_EQ(lock_count(other), 1u);
        bytes.reset();
        EXPECT_FALSE(bytes);
        EXPECT_EQ(lock_count(other), 0u);
    }

    // No block, and a discarded block whose lock is refused.
    const HGLOBAL discarded = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_TRUE(discarded);
    for (HGLOBAL none : {HGLOBAL{}, discarded}) {
        GlobalLocked<BYTE> bytes{none};
        EXPECT_FALSE(bytes);
        EXPECT_EQ(bytes.get(), nullptr);
    }
    EXPECT_EQ(lock_count(discarded), 0u);
    GlobalFree(discarded);
    GlobalFree(other);
    GlobalFree(block);
}

} // namespace
