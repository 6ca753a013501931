// The JACK backend's framing: long buffers to complete events, device
// names from port names, and where an event lands in a process cycle.
#include "mmsystem/jack/framing.h"
#include "mmsystem/jack/rings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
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

TEST(JackFraming, LongBuffersBecomeCompleteEvents) {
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

TEST(JackFraming, OverlongSysexIsDroppedAndCountedAndTheNextMessageGoes) {
    MessageFramer framer(8);
    Collect sink;
    const Bytes bytes = {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF7, 0xF0, 1, 0xF7};
    framer.feed(bytes.data(), bytes.size(), sink);
    EXPECT_EQ(sink.events, (std::vector<Bytes>{{0xF0, 1, 0xF7}}));
    EXPECT_EQ(framer.take_dropped(), 1u);
}

TEST(JackFraming, ResetForgetsAMessageInProgressAndRunningStatus) {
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

TEST(JackFraming, DeviceNamesFitTheProductNameAndStayDistinct) {
    EXPECT_EQ(jack_device_name("midi-monitor:input"), "midi-monitor:input");
    const std::string exact(31, 'a');
    EXPECT_EQ(jack_device_name(exact), exact);
    struct Case {
        const char* name;
        std::string full;
    };
    const Case longs[] = {
        {"long ASCII", "a2j:Midi Through [14] (playback): Midi Through Port-0"},
        {"same beginning, other end", "a2j:Midi Through [14] (playback): Midi Through Port-1"},
        {"32 bytes", std::string(32, 'a')},
        {"cut inside a character", std::string(25, 'x') + "\xC3\xA9\xC3\xA9 Klavier:in"},
    };
    std::set<std::string> seen;
    for (const Case& c : longs) {
        const std::string name = jack_device_name(c.full);
        EXPECT_LE(name.size(), 31u) << c.name;
        EXPECT_EQ(name, jack_device_name(c.full)) << c.name << ": the same every time";
        EXPECT_EQ(name.compare(name.size() - 5, 1, "~"), 0) << c.name << ": " << name;
        EXPECT_EQ(c.full.compare(0, name.size() - 5, name, 0, name.size() - 5), 0) << c.name;
        // No character is split: the kept part is the full name's prefix
        // and ends before a byte that begins a character.
        const size_t kept = name.size() - 5;
        EXPECT_NE(static_cast<uint8_t>(c.full[kept]) & 0xC0, 0x80) << c.name;
        EXPECT_TRUE(seen.insert(name).second) << c.name << ": " << name << " twice";
    }
}

TEST(JackFraming, CycleOffsets) {
    struct Case {
        const char* name;
        uint32_t sent, start, period, floor;
        uint32_t offset;
    };
    const Case cases[] = {
        {"sent during the previous cycle: one period later", 1000, 1200, 256, 0, 1000 + 256 - 1200},
        {"sent at the start of the previous cycle", 944, 1200, 256, 0, 0},
        {"late: at the floor", 500, 1200, 256, 7, 7},
        {"not before the event written before it", 1010, 1200, 256, 100, 100},
        {"sent during this cycle: the next one", 1200, 1200, 256, 0, 256},
        {"across the frame counter's wrap", 0xFFFFFF00u, 0xFFFFFF80u, 256, 0, 128},
        {"after the wrap", 0x10, 0xFFFFFF80u + 256, 256, 0, 144},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cycle_offset(c.sent, c.start, c.period, c.floor), c.offset) << c.name;
    }
}

TEST(JackRings, SlotRingKeepsEachWritersOrderAndRefusesWhenFull) {
    SlotRing<uint32_t> ring(8);
    for (uint32_t i = 0; i < 8; ++i) {
        ASSERT_TRUE(ring.push(i));
    }
    EXPECT_FALSE(ring.push(99));
    ASSERT_NE(ring.front(), nullptr);
    EXPECT_EQ(*ring.front(), 0u);
    ring.pop();
    EXPECT_TRUE(ring.push(8));
    for (uint32_t i = 1; i <= 8; ++i) {
        ASSERT_NE(ring.front(), nullptr);
        EXPECT_EQ(*ring.front(), i);
        ring.pop();
    }
    EXPECT_EQ(ring.front(), nullptr);
    EXPECT_FALSE(ring.front_ready());

    // Four writers at once, one reader: nothing lost, each writer in order.
    SlotRing<uint32_t> shared(1024);
    constexpr uint32_t kEach = 20000;
    std::vector<std::thread> writers;
    for (uint32_t w = 0; w < 4; ++w) {
        writers.emplace_back([&shared, w] {
            for (uint32_t i = 0; i < kEach; ++i) {
                while (!shared.push(w << 24 | i)) {
                    std::this_thread::yield();
                }
            }
        });
    }
    uint32_t next[4] = {};
    for (uint32_t taken = 0; taken < 4 * kEach;) {
        if (const uint32_t* value = shared.front()) {
            const uint32_t w = *value >> 24;
            ASSERT_EQ(*value & 0xFFFFFF, next[w]) << "writer " << w;
            ++next[w];
            shared.pop();
            ++taken;
        }
    }
    for (auto& t : writers) {
        t.join();
    }
}

TEST(JackRings, ByteRingRecordsWrapAndAreTakenWhole) {
    ByteRing ring(16);
    const uint8_t head[4] = {1, 2, 3, 4};
    const uint8_t body[6] = {5, 6, 7, 8, 9, 10};
    uint8_t out[10];
    for (int round = 0; round < 5; ++round) { // wraps the 16 bytes several times
        ASSERT_TRUE(ring.write(head, 4, body, 6)) << round;
        EXPECT_FALSE(ring.write(head, 4, body, 6)) << round << ": no room for a second";
        EXPECT_EQ(ring.filled(), 10u);
        ring.read(out, 10);
        EXPECT_EQ(Bytes(out, out + 10), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << round;
    }
    ASSERT_TRUE(ring.write(body, 6));
    ring.unwrite(6);
    EXPECT_EQ(ring.filled(), 0u);
    EXPECT_EQ(ring.room(), 16u);
}

} // namespace
} // namespace win16::mmsystem
