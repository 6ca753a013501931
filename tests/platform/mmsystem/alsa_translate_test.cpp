// The ALSA sequencer's events to and from MIDI messages, and how long
// buffers become the messages the sequencer is sent, without a sequencer
// (there is none where the tests run).
#include "mmsystem/alsa/translate.h"
#include "mmsystem/message_framer.h"

#include <gtest/gtest.h>

#include <vector>

namespace win16::mmsystem {
namespace {

using Bytes = std::vector<uint8_t>;

struct Case {
    const char* name;
    Bytes message;
    snd_seq_event_type_t type;
    int channel; // -1: none
    int a;       // note or controller parameter
    int b;       // velocity or controller value
};

// Which fields an event type keeps its data in.
bool is_note(snd_seq_event_type_t type) {
    return type == SND_SEQ_EVENT_NOTEON || type == SND_SEQ_EVENT_NOTEOFF ||
           type == SND_SEQ_EVENT_KEYPRESS;
}

const Case kCases[] = {
    {"note on", {0x93, 60, 100}, SND_SEQ_EVENT_NOTEON, 3, 60, 100},
    {"note on of velocity 0 stays one", {0x90, 60, 0}, SND_SEQ_EVENT_NOTEON, 0, 60, 0},
    {"note off keeps its velocity", {0x8F, 61, 64}, SND_SEQ_EVENT_NOTEOFF, 15, 61, 64},
    {"key pressure", {0xA2, 62, 33}, SND_SEQ_EVENT_KEYPRESS, 2, 62, 33},
    {"controller", {0xB1, 7, 127}, SND_SEQ_EVENT_CONTROLLER, 1, 7, 127},
    {"local control off", {0xB0, 122, 0}, SND_SEQ_EVENT_CONTROLLER, 0, 122, 0},
    {"program change", {0xC9, 5}, SND_SEQ_EVENT_PGMCHANGE, 9, 0, 5},
    {"channel pressure", {0xD4, 90}, SND_SEQ_EVENT_CHANPRESS, 4, 0, 90},
    {"pitch bend centre", {0xE0, 0x00, 0x40}, SND_SEQ_EVENT_PITCHBEND, 0, 0, 0},
    {"pitch bend lowest", {0xE5, 0x00, 0x00}, SND_SEQ_EVENT_PITCHBEND, 5, 0, -8192},
    {"pitch bend highest", {0xE5, 0x7F, 0x7F}, SND_SEQ_EVENT_PITCHBEND, 5, 0, 8191},
    {"quarter frame", {0xF1, 0x35}, SND_SEQ_EVENT_QFRAME, -1, 0, 0x35},
    {"song position", {0xF2, 0x01, 0x02}, SND_SEQ_EVENT_SONGPOS, -1, 0, 0x101},
    {"song select", {0xF3, 9}, SND_SEQ_EVENT_SONGSEL, -1, 0, 9},
    {"tune request", {0xF6}, SND_SEQ_EVENT_TUNE_REQUEST, -1, 0, 0},
    {"clock", {0xF8}, SND_SEQ_EVENT_CLOCK, -1, 0, 0},
    {"start", {0xFA}, SND_SEQ_EVENT_START, -1, 0, 0},
    {"continue", {0xFB}, SND_SEQ_EVENT_CONTINUE, -1, 0, 0},
    {"stop", {0xFC}, SND_SEQ_EVENT_STOP, -1, 0, 0},
    {"active sensing", {0xFE}, SND_SEQ_EVENT_SENSING, -1, 0, 0},
    {"system reset", {0xFF}, SND_SEQ_EVENT_RESET, -1, 0, 0},
};

TEST(AlsaTranslate, MessagesBecomeEventsAndBack) {
    for (const Case& c : kCases) {
        snd_seq_event_t event;
        ASSERT_TRUE(seq_event_from_message(c.message.data(), c.message.size(), event)) << c.name;
        EXPECT_EQ(event.type, c.type) << c.name;
        EXPECT_FALSE(snd_seq_ev_is_variable(&event)) << c.name;
        if (is_note(c.type)) {
            EXPECT_EQ(event.data.note.channel, c.channel) << c.name;
            EXPECT_EQ(event.data.note.note, c.a) << c.name;
            EXPECT_EQ(event.data.note.velocity, c.b) << c.name;
        } else {
            if (c.channel >= 0) {
                EXPECT_EQ(event.data.control.channel, c.channel) << c.name;
            }
            EXPECT_EQ(event.data.control.param, static_cast<unsigned>(c.a)) << c.name;
            EXPECT_EQ(event.data.control.value, c.b) << c.name;
        }
        uint8_t back[3] = {};
        const size_t size = message_from_seq_event(event, back);
        EXPECT_EQ(Bytes(back, back + size), c.message) << c.name << ": back again";
    }
}

TEST(AlsaTranslate, BytesWithoutAnEventAreRefused) {
    const Bytes refused[] = {
        {},
        {0xF4},
        {0xF5},
        {0xF9},
        {0xFD},
        {0xF7},
        {0x90, 60},
        {0xC0},
        {0x40},          // a data byte alone
        {0xB0, 7, 1, 2}, // one byte too many
    };
    for (const Bytes& bytes : refused) {
        snd_seq_event_t event;
        EXPECT_FALSE(seq_event_from_message(bytes.data(), bytes.size(), event))
            << testing::PrintToString(bytes);
    }
}

TEST(AlsaTranslate, EventsFromPeersOutOfRangeStayMidi) {
    struct Incoming {
        const char* name;
        snd_seq_event_t event;
        Bytes message;
    };
    auto control = [](snd_seq_event_type_t type, unsigned channel, unsigned param, int value) {
        snd_seq_event_t e;
        snd_seq_ev_clear(&e);
        e.type = type;
        e.data.control.channel = static_cast<unsigned char>(channel);
        e.data.control.param = param;
        e.data.control.value = value;
        return e;
    };
    const Incoming cases[] = {
        {"a bend past the top is the top",
         control(SND_SEQ_EVENT_PITCHBEND, 0, 0, 9000),
         {0xE0, 0x7F, 0x7F}},
        {"a bend past the bottom is the bottom",
         control(SND_SEQ_EVENT_PITCHBEND, 0, 0, -9000),
         {0xE0, 0x00, 0x00}},
        {"controller values keep seven bits",
         control(SND_SEQ_EVENT_CONTROLLER, 17, 300, 200),
         {0xB1, 300 & 0x7F, 200 & 0x7F}},
        {"no MIDI message: a port subscription",
         control(SND_SEQ_EVENT_PORT_SUBSCRIBED, 0, 0, 0),
         {}},
    };
    for (const Incoming& c : cases) {
        uint8_t out[3] = {};
        const size_t size = message_from_seq_event(c.event, out);
        EXPECT_EQ(Bytes(out, out + size), c.message) << c.name;
    }
}

TEST(AlsaTranslate, SysexIsOneVariableEventOfTheWholeMessage) {
    Bytes bytes = {0xF0, 0x7D};
    bytes.resize(2000, 0x22);
    bytes.push_back(0xF7);
    snd_seq_event_t event;
    seq_event_from_sysex(bytes.data(), bytes.size(), event);
    EXPECT_EQ(event.type, SND_SEQ_EVENT_SYSEX);
    EXPECT_TRUE(snd_seq_ev_is_variable(&event));
    EXPECT_EQ(event.data.ext.len, bytes.size());
    EXPECT_EQ(event.data.ext.ptr, bytes.data());
    uint8_t out[3];
    EXPECT_EQ(message_from_seq_event(event, out), 0u);
}

// What the ALSA backend sends for a stream of long buffers: each message
// whole, running status expanded, a sysex message cut by the port library
// into buffers as one event.
TEST(AlsaTranslate, LongBuffersBecomeWholeEvents) {
    struct Sent final : EventSink {
        void event(const uint8_t* bytes, size_t size) override {
            snd_seq_event_t e;
            if (size > 0 && bytes[0] == 0xF0) {
                seq_event_from_sysex(bytes, size, e);
                const auto* data = static_cast<const uint8_t*>(e.data.ext.ptr);
                events.push_back({e.type, Bytes(data, data + e.data.ext.len)});
            } else if (seq_event_from_message(bytes, size, e)) {
                uint8_t back[3];
                events.push_back({e.type, Bytes(back, back + message_from_seq_event(e, back))});
            }
        }
        std::vector<std::pair<int, Bytes>> events;
    } sent;
    MessageFramer framer;
    const std::vector<Bytes> buffers = {
        {0xF0, 0x41, 0x10}, {0x42, 0x12}, {0x7F, 0xF7, 0xB0, 7, 100, 10, 64}, {0xF8}};
    for (const Bytes& b : buffers) {
        framer.feed(b.data(), b.size(), sent);
    }
    const std::vector<std::pair<int, Bytes>> expected = {
        {SND_SEQ_EVENT_SYSEX, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x7F, 0xF7}},
        {SND_SEQ_EVENT_CONTROLLER, {0xB0, 7, 100}},
        {SND_SEQ_EVENT_CONTROLLER, {0xB0, 10, 64}},
        {SND_SEQ_EVENT_CLOCK, {0xF8}},
    };
    EXPECT_EQ(sent.events, expected);
}

} // namespace
} // namespace win16::mmsystem
