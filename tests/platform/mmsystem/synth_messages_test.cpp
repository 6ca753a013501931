// What the synthesizer makes of the messages it is sent, heard offline:
// each short message reaches the channel it names as the right call, and a
// long buffer is split into its short messages and whole system-exclusive
// messages, a broken one dropped.
#include "mmsystem/fluidsynth/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using win16::mmsystem::OfflineSynth;
using win16::mmsystem::ShortMessage;

constexpr int kRate = 22050;

ShortMessage msg(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0) {
    return {status, data1, data2, 3};
}

// Left channel of `ms` milliseconds.
std::vector<float> render(OfflineSynth& synth, int ms) {
    const int frames = kRate * ms / 1000;
    std::vector<float> stereo(static_cast<size_t>(frames) * 2);
    synth.render(stereo.data(), frames);
    std::vector<float> left(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        left[static_cast<size_t>(i)] = stereo[static_cast<size_t>(i) * 2];
    return left;
}

double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

// Rising zero crossings per second: the pitch, near enough to compare.
double crossings_per_second(const std::vector<float>& samples) {
    int n = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        n += samples[i - 1] < 0 && samples[i] >= 0;
    return n * 1000.0 / (double(samples.size()) * 1000.0 / kRate);
}

class SynthMessages : public ::testing::Test {
protected:
    void SetUp() override {
        if (!synth.ok())
            GTEST_SKIP() << "no SoundFont here (timgm6mb-soundfont provides one)";
    }
    // A reset synthesizer, quiet, with an organ on channels 1 and 2: it
    // holds its level while the key is down and stops at once when it is
    // let go.
    void restart() {
        synth.send_short(msg(0xFF));
        synth.send_short(msg(0xC0, 19));
        synth.send_short(msg(0xC1, 19));
        render(synth, 2000);
    }
    // Whether what was sent sounds once it has had time to sound or to die
    // away.
    void expect_sounding(bool sounds, const char* name) {
        render(synth, 1500);
        const double level = rms(render(synth, 200));
        if (sounds)
            EXPECT_GT(level, 1e-3) << name;
        else
            EXPECT_LT(level, 1e-5) << name;
    }
    OfflineSynth synth{kRate};
};

TEST_F(SynthMessages, ShortMessagesReachTheirChannelAsTheRightCall) {
    struct Case {
        const char* name;
        std::vector<ShortMessage> sent;
        bool sounds;
    };
    const Case cases[] = {
        {"note on", {msg(0x90, 60, 100)}, true},
        {"note on, another channel", {msg(0x91, 60, 100)}, true},
        {"note off", {msg(0x90, 60, 100), msg(0x80, 60, 64)}, false},
        {"note on at velocity 0 lets go", {msg(0x90, 60, 100), msg(0x90, 60, 0)}, false},
        {"note off on another channel leaves it", {msg(0x90, 60, 100), msg(0x81, 60, 64)}, true},
        {"volume 0, then a note", {msg(0xB0, 7, 0), msg(0x90, 60, 100)}, false},
        {"volume 0 on channel 2 only", {msg(0xB1, 7, 0), msg(0x90, 60, 100)}, true},
        {"all notes off", {msg(0x90, 60, 100), msg(0xB0, 123, 0)}, false},
        {"system reset", {msg(0x90, 60, 100), msg(0xFF)}, false},
    };
    for (const Case& c : cases) {
        restart();
        for (const ShortMessage& m : c.sent)
            synth.send_short(m);
        expect_sounding(c.sounds, c.name);
    }
}

TEST_F(SynthMessages, PitchBendTakesItsLowSevenBitsFirst) {
    const auto pitch_of = [&](std::initializer_list<ShortMessage> sent) {
        restart();
        for (const ShortMessage& m : sent)
            synth.send_short(m);
        render(synth, 300);
        return crossings_per_second(render(synth, 1000));
    };
    const double c4 = pitch_of({msg(0x90, 60, 100)});
    const double c_sharp = pitch_of({msg(0x90, 61, 100)});
    // 0x3000: half the default range of two semitones up. Read the other
    // way round, 0x0060 would bend almost two semitones down.
    const double bent = pitch_of({msg(0xE0, 0x00, 0x60), msg(0x90, 60, 100)});
    ASSERT_GT(c4, 100.0);
    ASSERT_GT(c_sharp / c4, 1.03); // a semitone, 1.059, shows
    // Up by about a semitone: the organ's partials move a little with the
    // key, so within 3 %.
    EXPECT_NEAR(bent / c4, c_sharp / c4, 0.03) << c4 << " " << c_sharp << " " << bent;
}

TEST_F(SynthMessages, LongBuffersAreSplitIntoTheirMessages) {
    struct Case {
        const char* name;
        std::vector<uint8_t> buffer;
        bool sounds;
    };
    const Case cases[] = {
        {"a note in a long buffer", {0x90, 60, 100}, true},
        {"running status lets it go", {0x90, 60, 100, 60, 0}, false},
        {"volume 0, then a note", {0xB0, 7, 0, 0x90, 60, 100}, false},
        // General MIDI System On resets the controllers, volume with them:
        // heard only when the synthesizer gets the message whole.
        {"a whole system-exclusive message between them",
         {0xB0, 7, 0, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x90, 60, 100},
         true},
        // Cut after a byte more than System On has: not sent at all, even
        // though what it starts with would reset the controllers.
        {"a system-exclusive message cut short by a status is dropped",
         {0xB0, 7, 0, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x00, 0x90, 60, 100},
         false},
        {"the note after a cut message still plays",
         {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x90, 60, 100},
         true},
        {"real-time bytes inside a system-exclusive message",
         {0xB0, 7, 0, 0xF0, 0x7E, 0xF8, 0x7F, 0x09, 0x01, 0xF7, 0x90, 60, 100},
         true},
    };
    for (const Case& c : cases) {
        restart();
        synth.send_long(c.buffer.data(), c.buffer.size());
        expect_sounding(c.sounds, c.name);
    }
}

} // namespace
