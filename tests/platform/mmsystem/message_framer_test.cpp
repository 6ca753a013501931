// Long buffers to whole messages, for the devices that take messages (the
// ALSA sequencer, JACK): running status, real-time bytes, system-exclusive
// messages across buffers.
#include "mmsystem/message_framer.h"

#include <gtest/gtest.h>

#include <vector>

namespace win16::mmsystem {
namespace {

using Bytes = std::vector<uint8_t>;

class Collect final : public EventSink {
public:
    void event(const uint8_t* bytes, size_t size) override {
        events.emplace_back(bytes, bytes + size);
    }
    std::vector<Bytes> events;
};

struct FramingCase {
    const char* name;
    std::vector<Bytes> buffers; // as midiOutLongMsg gets them, one after another
    std::vector<Bytes> events;
    size_t dropped;
};

TEST(MessageFramer, LongBuffersBecomeCompleteEvents) {
    const Bytes big = [] {
        Bytes b = {0xF0, 0x7D};
        b.resize(600, 0x11);
        b.push_back(0xF7);
        return b;
    }();
    const FramingCase cases[] = {
        {"one short message", {{0x90, 60, 100}}, {{0x90, 60, 100}}, 0},
        {"running status expanded",
         {{0x90, 60, 100, 62, 90, 64, 0}},
         {{0x90, 60, 100}, {0x90, 62, 90}, {0x90, 64, 0}},
         0},
        {"two-byte messages run on too", {{0xC1, 5, 7}}, {{0xC1, 5}, {0xC1, 7}}, 0},
        {"sysex in one buffer",
         {{0xF0, 0x7E, 0x00, 0x09, 0xF7}},
         {{0xF0, 0x7E, 0x00, 0x09, 0xF7}},
         0},
        {"sysex cut into three buffers is one event",
         {{0xF0, 1, 2}, {3, 4}, {5, 0xF7}},
         {{0xF0, 1, 2, 3, 4, 5, 0xF7}},
         0},
        {"a 600-byte message in a 512 and an 88 byte buffer",
         {Bytes(big.begin(), big.begin() + 512), Bytes(big.begin() + 512, big.end())},
         {big},
         0},
        {"real-time byte inside sysex leaves on its own",
         {{0xF0, 1, 0xF8, 2, 0xF7}},
         {{0xF8}, {0xF0, 1, 2, 0xF7}},
         0},
        {"sysex cut off by a status byte is dropped",
         {{0xF0, 1, 2, 0x90, 60, 1}},
         {{0x90, 60, 1}},
         1},
        {"stray data byte is dropped", {{0x40, 0x90, 60, 1}}, {{0x90, 60, 1}}, 1},
        {"system common cancels running status",
         {{0x90, 60, 1, 0xF3, 2, 61, 1}},
         {{0x90, 60, 1}, {0xF3, 2}},
         2},
        {"short messages after sysex in the same buffer",
         {{0xF0, 0x41, 0xF7, 0xB0, 7, 100, 10, 64}},
         {{0xF0, 0x41, 0xF7}, {0xB0, 7, 100}, {0xB0, 10, 64}},
         0},
    };
    for (const FramingCase& c : cases) {
        MessageFramer framer;
        Collect sink;
        for (const Bytes& buffer : c.buffers) {
            framer.feed(buffer.data(), buffer.size(), sink);
        }
        EXPECT_EQ(sink.events, c.events) << c.name;
        EXPECT_EQ(framer.take_dropped(), c.dropped) << c.name;
        EXPECT_EQ(framer.take_dropped(), 0u) << c.name;
    }
}

TEST(MessageFramer, OverlongSysexIsDroppedAndCountedAndTheNextMessageGoes) {
    MessageFramer framer(8);
    Collect sink;
    const Bytes bytes = {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF7, 0xF0, 1, 0xF7};
    framer.feed(bytes.data(), bytes.size(), sink);
    EXPECT_EQ(sink.events, (std::vector<Bytes>{{0xF0, 1, 0xF7}}));
    EXPECT_EQ(framer.take_dropped(), 1u);
}

TEST(MessageFramer, ResetForgetsAMessageInProgressAndRunningStatus) {
    MessageFramer framer;
    Collect sink;
    const Bytes before = {0xF0, 1, 2, 0x90};
    framer.feed(before.data(), before.size(), sink);
    framer.reset();
    const Bytes after = {60, 1, 0xF7, 0x80, 60, 0};
    framer.feed(after.data(), after.size(), sink);
    EXPECT_EQ(sink.events, (std::vector<Bytes>{{0x80, 60, 0}}));
    EXPECT_EQ(framer.take_dropped(), 4u); // the cut-off sysex; 60, 1 and 0xF7 without a status
}

} // namespace
} // namespace win16::mmsystem
