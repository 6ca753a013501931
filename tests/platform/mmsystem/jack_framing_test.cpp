// The JACK backend's framing: long buffers to complete events, device
// names from port names, and where an event lands in a process cycle.
#include "mmsystem/jack/framing.h"
#include "mmsystem/jack/rings.h"
#include "mmsystem/message_framer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace win16::mmsystem {
namespace {

using Bytes = std::vector<uint8_t>;

// Names of up to 31 bytes come back unchanged. Longer ones become a prefix of the full name, then
// "~" and four more bytes, so a 31-byte result keeps at most 26 bytes of the original.
TEST(JackFraming, DeviceNamesFitTheProductNameAndStayDistinct) {
    EXPECT_EQ(jack_device_name("midi-monitor:input"), "midi-monitor:input");
    // The longest name that fits: szPname holds 32 characters, the last being the terminating
    // zero.
    const std::string exact(31, 'a');
    EXPECT_EQ(jack_device_name(exact), exact);
    struct Case {
        const char* name;
        std::string full;
    };
    // The first two names differ only in their last character, far past the cut, so only the bytes
    // after "~" can tell them apart. In the last, a cut at 26 would fall between 0xC3 and 0xA9, so
    // at most the 25 x's before it may stay.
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

// The offset is sent + period - start in 32-bit wrapping arithmetic, raised to the floor when it
// is below that or negative. 1000 + 256 - 1200 gives 56, while 500 + 256 - 1200 is -444 and gives
// the floor, 7. Across the wrap, 0xFFFFFF00 + 256 is 0, and 0 - 0xFFFFFF80 is 128. A result equal
// to the period lies past this cycle's last frame, 255.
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
    // All eight slots hold values, and the refused 99 must leave no trace: the reads below find 1
    // to 8 only.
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
                // The writer's number goes in the top byte and its count in the low 24 bits, which
                // 20000 fits. With 80000 values for 1024 slots, a full ring is expected, so a
                // refused push is tried again.
                while (!shared.push(w << 24 | i)) {
                    std::this_thread::yield();
                }
            }
        });
    }
    uint32_t next[4] = {};
    for (uint32_t taken = 0; taken < 4 * kEach;) {
        if (const uint32_t* value = shared.front()) {
            // The value is read before pop(), which gives the slot back to the writers.
            const uint32_t w = *value >> 24;
            ASSERT_EQ(*value & 0xFFFFFF, next[w]) << "writer " << w;
            ++next[w];
            shared.pop();
            ++taken;
        }
    }
    // The threads use the ring by reference, so they must end before it goes out of scope.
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
        // Six bytes are free, enough for the head alone, yet nothing of the record may go in:
        // filled() stays at 10.
        EXPECT_FALSE(ring.write(head, 4, body, 6)) << round << ": no room for a second";
        EXPECT_EQ(ring.filled(), 10u);
        ring.read(out, 10);
        EXPECT_EQ(Bytes(out, out + 10), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << round;
    }
    ASSERT_TRUE(ring.write(body, 6));
    // Takes back the last six bytes written before anything reads them, leaving the full capacity
    // free again.
    ring.unwrite(6);
    EXPECT_EQ(ring.filled(), 0u);
    EXPECT_EQ(ring.room(), 16u);
}

} // namespace
} // namespace win16::mmsystem
