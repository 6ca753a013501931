// Splitting a device's byte stream into messages.
#include "mmsystem/midi_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using win16::mmsystem::InputEvents;
using win16::mmsystem::InputParser;
using win16::mmsystem::ShortMessage;

// Writes what the parser reports as text: "90 3C 64", "stray 40",
// "sx F0", "end", "cut".
class Transcript final : public InputEvents {
public:
    void short_message(const ShortMessage& m) override {
        const uint8_t bytes[3] = {m.status, m.data1, m.data2};
        std::string text;
        for (int i = 0; i < m.length; ++i) {
            text += i ? " " : "";
            text += hex(bytes[i]);
        }
        lines.push_back(text);
    }
    void stray_byte(uint8_t b) override { lines.push_back("stray " + hex(b)); }
    void sysex_byte(uint8_t b) override { lines.push_back("sx " + hex(b)); }
    void sysex_end(bool complete) override { lines.push_back(complete ? "end" : "cut"); }

    std::vector<std::string> lines;

private:
    static std::string hex(uint8_t b) {
        char text[3];
        std::snprintf(text, sizeof text, "%02X", b);
        return text;
    }
};

struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> expected;
};

TEST(InputParser, SplitsTheStreamIntoMessages) {
    const Case cases[] = {
        {"note on", {0x90, 0x3C, 0x64}, {"90 3C 64"}},
        {"running status", {0x90, 0x3C, 0x64, 0x3E, 0x00}, {"90 3C 64", "90 3E 00"}},
        {"two-byte messages", {0xC2, 0x05, 0x06, 0xD0, 0x40}, {"C2 05", "C2 06", "D0 40"}},
        {"real-time inside a message", {0x90, 0x3C, 0xF8, 0x64}, {"F8", "90 3C 64"}},
        {"data with no status", {0x40, 0x41}, {"stray 40", "stray 41"}},
        {"truncated message is dropped by the next status",
         {0x90, 0x3C, 0xB0, 0x07, 0x64},
         {"B0 07 64"}},
        {"system common ends running status",
         {0x90, 0x3C, 0x64, 0xF3, 0x02, 0x3E},
         {"90 3C 64", "F3 02", "stray 3E"}},
        {"song position", {0xF2, 0x01, 0x02}, {"F2 01 02"}},
        {"tune request", {0xF6}, {"F6"}},
        {"system exclusive", {0xF0, 0x7E, 0xF7}, {"sx F0", "sx 7E", "sx F7", "end"}},
        {"real-time inside system exclusive",
         {0xF0, 0x01, 0xFE, 0x02, 0xF7},
         {"sx F0", "sx 01", "FE", "sx 02", "sx F7", "end"}},
        {"system exclusive cut off by a status",
         {0xF0, 0x01, 0x90, 0x3C, 0x64},
         {"sx F0", "sx 01", "cut", "90 3C 64"}},
        {"system exclusive cut off by another one",
         {0xF0, 0x01, 0xF0, 0xF7},
         {"sx F0", "sx 01", "cut", "sx F0", "sx F7", "end"}},
        {"end of exclusive alone", {0xF7}, {"stray F7"}},
        {"no running status after system exclusive",
         {0x90, 0x3C, 0x64, 0xF0, 0xF7, 0x3E},
         {"90 3C 64", "sx F0", "sx F7", "end", "stray 3E"}},
    };
    for (const Case& c : cases) {
        InputParser parser;
        Transcript transcript;
        for (uint8_t b : c.bytes) {
            parser.feed(b, transcript);
        }
        EXPECT_EQ(transcript.lines, c.expected) << c.name;
    }
}

TEST(RunningStatus, ExpandsPackedShortMessages) {
    struct Step {
        uint32_t packed;
        bool ok;
        std::vector<uint8_t> bytes;
    };
    const Step steps[] = {
        {0x40, false, {}}, // nothing to run on yet
        {0x00643C90, true, {0x90, 0x3C, 0x64}},
        {0x00003E, true, {0x90, 0x3E, 0x00}},   // data bytes only
        {0x00FF3C90, true, {0x90, 0x3C, 0x7F}}, // data bytes keep 7 bits
        {0xF8, true, {0xF8}},                   // real-time keeps running status
        {0x0040, true, {0x90, 0x40, 0x00}},
        {0x01F1, true, {0xF1, 0x01}}, // system common cancels it
        {0x40, false, {}},
        {0xF0, false, {}},
        {0xF7, false, {}},
        {0x00003C80, true, {0x80, 0x3C, 0x00}},
    };
    win16::mmsystem::RunningStatus running;
    for (const Step& step : steps) {
        ShortMessage m;
        ASSERT_EQ(running.expand(step.packed, m), step.ok) << std::hex << step.packed;
        if (step.ok) {
            const uint8_t all[3] = {m.status, m.data1, m.data2};
            EXPECT_EQ(std::vector<uint8_t>(all, all + m.length), step.bytes)
                << std::hex << step.packed;
        }
    }
}

} // namespace
