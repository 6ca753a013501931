// The software synthesizer: FluidSynth playing a General MIDI SoundFont,
// heard through the program's own SDL audio device.
//
// Messages reach the synthesizer at once, from whichever thread sends them
// (FluidSynth's API is thread-safe); SDL's audio thread renders in small
// blocks, so a note sounds within one block of being sent.
//
// An open synthesizer with nothing sounding would still render silence
// through SDL's audio thread all session long. After a few seconds without
// a sounding voice the audio stream is closed; the next message reopens it.
// The message itself has already changed the synthesizer's state, so its
// notes sound as soon as the stream runs again (one reopen later), none
// lost. The stream is opened and closed by a thread of the synthesizer's
// own: the audio callback cannot close its own device, and a message may
// come at interrupt time, where it only rings that thread.
#include "mmsystem/fluidsynth/synth.h"

#include "mmsystem/doorbell.h"
#include "mmsystem/fluidsynth/limiter.h"
#include "mmsystem/fluidsynth/soundfont.h"
#include "mmsystem/registry.h"
#include "mmsystem/settings.h"

#include <SDL.h>
#include <fluidsynth.h>

#include <atomic>
#include <charconv>
#include <dlfcn.h>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace win16::mmsystem {

namespace {

constexpr const char* kProductName = "Yuledays Synthesizer";
constexpr int kSampleRate = 44100;
// The audio thread renders blocks of 1024 frames: 23 ms at 44.1 kHz from a
// message to its sound. Every block costs the audio thread a wake-up, and at
// 256 frames (5.8 ms) those cost as much again as a third of the rendering
// itself; WIN.INI [MIDI] BlockFrames chooses another size (64 to 8192), for
// playing by hand through MIDI thru, say.
constexpr Uint16 kDefaultBlockFrames = 1024;
constexpr long kMinBlockFrames = 64;
constexpr long kMaxBlockFrames = 8192;
// FluidSynth's own default (0.2) is quiet next to other programs; this
// leaves headroom for the carols' several voices without clipping.
constexpr double kDefaultGain = 0.4;
// How long the stream runs with no voice sounding before it closes.
constexpr unsigned kDefaultIdleMs = 3000;

// FluidSynth loads a SoundFont's samples in OpenMP tasks, on as many
// threads as the machine has cores, and those threads then spin for a while
// waiting for more work: loading TimGM6mb that way took 30 to 40 ms of time
// and ten times that of CPU on 15 cores, against 13 ms on one thread. The
// loading thread asks OpenMP for one thread. (OpenMP is FluidSynth's
// dependency, not ours: looked up, and left alone when it is not there.)
void load_on_one_thread() {
    using SetThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) {
        set(1);
    }
}

// A FluidSynth synthesizer with the settings it was made from, which must
// outlive it: the synthesizer goes first, on destruction and on assignment.
class FluidSynthesizer {
public:
    FluidSynthesizer() = default;
    FluidSynthesizer(FluidSynthesizer&&) noexcept = default;
    FluidSynthesizer& operator=(FluidSynthesizer&& other) noexcept {
        m_synth.reset();
        m_settings = std::move(other.m_settings);
        m_synth = std::move(other.m_synth);
        return *this;
    }

    // The synthesizer at that rate and gain with the SoundFont loaded; an
    // empty one, holding nothing, when FluidSynth or the SoundFont fails.
    static FluidSynthesizer make(const std::string& soundfont, int sample_rate, double gain) {
        load_on_one_thread();
        FluidSynthesizer made;
        made.m_settings.reset(new_fluid_settings());
        if (!made.m_settings) {
            return {};
        }
        fluid_settings_setnum(made.m_settings.get(), "synth.sample-rate", sample_rate);
        fluid_settings_setnum(made.m_settings.get(), "synth.gain", gain);
        made.m_synth.reset(new_fluid_synth(made.m_settings.get()));
        if (!made.m_synth ||
            fluid_synth_sfload(made.m_synth.get(), soundfont.c_str(), 1) == FLUID_FAILED) {
            return {};
        }
        return made;
    }

    fluid_synth_t* get() const { return m_synth.get(); }
    explicit operator bool() const { return m_synth != nullptr; }

private:
    struct DeleteSettings {
        void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
    };
    struct DeleteSynth {
        void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
    };
    std::unique_ptr<fluid_settings_t, DeleteSettings> m_settings;
    std::unique_ptr<fluid_synth_t, DeleteSynth> m_synth;
};

void forward_log(int level, const char* message, void*) {
    const char* kind = level <= FLUID_ERR ? "error" : level == FLUID_WARN ? "warning" : "info";
    midi_debug(std::string("FluidSynth ") + kind + ": " + message);
}

double configured_gain() {
    const std::string text = midi_setting("Gain");
    double gain = kDefaultGain;
    if (!text.empty()) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), gain);
        if (error != std::errc() || end != text.data() + text.size() || gain < 0 || gain > 10) {
            midi_debug("synthesizer: WIN.INI [MIDI] Gain=" + text +
                       " is not a number from 0 to 10; using the default");
            gain = kDefaultGain;
        }
    }
    return gain;
}

Uint16 configured_block_frames() {
    const std::string text = midi_setting("BlockFrames");
    long frames = kDefaultBlockFrames;
    if (!text.empty()) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
        if (error != std::errc() || end != text.data() + text.size() || frames < kMinBlockFrames ||
            frames > kMaxBlockFrames) {
            midi_debug("synthesizer: WIN.INI [MIDI] BlockFrames=" + text +
                       " is not a number from 64 to 8192; using the default");
            frames = kDefaultBlockFrames;
        }
    }
    return static_cast<Uint16>(frames);
}

// Splits a long buffer into what it holds: system-exclusive messages go to
// the synthesizer's SysEx handler whole, any other message as it is.
class LongSplitter final : public InputEvents {
public:
    explicit LongSplitter(fluid_synth_t* synth) : m_synth(synth) {}
    void short_message(const ShortMessage& message) override;
    void stray_byte(uint8_t) override {}
    void sysex_byte(uint8_t byte) override { m_sysex.push_back(static_cast<char>(byte)); }
    void sysex_end(bool complete) override {
        if (complete && m_sysex.size() >= 2) {
            fluid_synth_sysex(m_synth, m_sysex.data() + 1, static_cast<int>(m_sysex.size() - 2),
                              nullptr, nullptr, nullptr, 0);
        }
        m_sysex.clear();
    }

private:
    fluid_synth_t* m_synth;
    std::vector<char> m_sysex;
};

void apply(fluid_synth_t* synth, const ShortMessage& m) {
    const int channel = m.status & 0x0F;
    switch (m.status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, m.data1);
        break;
    case 0x90:
        if (m.data2 == 0) {
            fluid_synth_noteoff(synth, channel, m.data1);
        } else {
            fluid_synth_noteon(synth, channel, m.data1, m.data2);
        }
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, m.data1, m.data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, m.data1, m.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, m.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, m.data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth, channel, m.data1 | (m.data2 << 7));
        break;
    default:
        if (m.status == 0xFF) {
            fluid_synth_system_reset(synth);
        }
        break;
    }
}

void LongSplitter::short_message(const ShortMessage& message) {
    apply(m_synth, message);
}

void split_long(fluid_synth_t* synth, const uint8_t* data, size_t size) {
    LongSplitter splitter(synth);
    InputParser parser;
    for (size_t i = 0; i < size; ++i) {
        parser.feed(data[i], splitter);
    }
}

class Synthesizer {
public:
    explicit Synthesizer(std::string soundfont) : m_soundfont(std::move(soundfont)) {}

    MMRESULT open() {
        std::lock_guard lock(m_mutex);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            midi_debug(std::string("synthesizer: no audio: ") + SDL_GetError());
            return MMSYSERR_NOTENABLED;
        }
        SDL_AudioSpec have{};
        m_audio = open_stream(kSampleRate, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE, have);
        if (m_audio == 0) {
            midi_debug(std::string("synthesizer: cannot open an audio device: ") + SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return MMSYSERR_ALLOCATED;
        }
        if (!load(have.freq)) {
            SDL_CloseAudioDevice(m_audio);
            m_audio = 0;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return MMSYSERR_ERROR;
        }
        m_silent_frames.store(0);
        m_streaming.store(true);
        SDL_PauseAudioDevice(m_audio, 0);
        m_stop.store(false);
        // The first note after an open is noted in the debug output (the
        // start-up benchmark waits for it).
        m_first_note_wanted.store(midi_debug_enabled());
        m_keeper = std::thread([this] { keep_stream(); });
        return MMSYSERR_NOERROR;
    }

    void close() {
        m_stop.store(true);
        m_bell.ring();
        m_keeper.join();
        std::lock_guard lock(m_mutex);
        if (m_audio != 0) {
            SDL_CloseAudioDevice(m_audio);
            m_audio = 0;
        }
        m_streaming.store(false);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // The next client starts from a synthesizer in its power-on state.
        fluid_synth_system_reset(m_fluid.get());
    }

    void send_short(const ShortMessage& message) {
        apply(m_fluid.get(), message);
        wake_stream();
        if (m_first_note_wanted.load(std::memory_order_relaxed) &&
            (message.status & 0xF0) == 0x90 && message.data2 != 0 &&
            m_first_note_wanted.exchange(false)) {
            // Said by the keeper thread: this may be interrupt time.
            m_first_note_due.store(true);
            m_bell.ring();
        }
    }

    void send_long(const uint8_t* data, size_t size) {
        split_long(m_fluid.get(), data, size);
        wake_stream();
    }

    void reset() {
        // Note-offs leave voices that the sustain pedal holds; cut every
        // voice and lift the pedals.
        fluid_synth_all_sounds_off(m_fluid.get(), -1);
        for (int channel = 0; channel < 16; ++channel) {
            fluid_synth_cc(m_fluid.get(), channel, 64, 0);
        }
    }

    void set_idle_ms(unsigned ms) { m_idle_ms.store(ms); }
    bool streaming() const { return m_streaming.load(); }

private:
    SDL_AudioDeviceID open_stream(int rate, int allowed_changes, SDL_AudioSpec& have) {
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = configured_block_frames();
        want.callback = &Synthesizer::render;
        want.userdata = this;
        return SDL_OpenAudioDevice(nullptr, 0, &want, &have, allowed_changes);
    }

    // Any thread, interrupt time too: the stream is wanted again.
    void wake_stream() {
        // Read after the message changed the synthesizer: a closing stream
        // has cleared `streaming` before it counts the voices, so either it
        // sees this message's voices or this sees it closing.
        if (!m_streaming.load()) {
            m_wanted.store(true);
            m_bell.ring();
        }
    }

    void keep_stream() {
        for (;;) {
            const uint32_t seen = m_bell.count();
            if (m_stop.load()) {
                return;
            }
            {
                std::lock_guard lock(m_mutex);
                if (m_wanted.exchange(false)) {
                    reopen_locked();
                } else if (m_idle.exchange(false)) {
                    close_if_silent_locked();
                }
            }
            if (m_first_note_due.exchange(false)) {
                midi_debug("synthesizer: first note since opening");
            }
            m_bell.wait(seen);
        }
    }

    void reopen_locked() {
        if (m_audio != 0) {
            return;
        }
        // At the rate the synthesizer was loaded for: SDL converts if the
        // device differs, and the synthesizer keeps its state.
        SDL_AudioSpec have{};
        m_audio = open_stream(m_rate, 0, have);
        if (m_audio == 0) {
            midi_debug(std::string("synthesizer: cannot reopen the audio device: ") +
                       SDL_GetError());
            return;
        }
        m_silent_frames.store(0);
        m_streaming.store(true);
        SDL_PauseAudioDevice(m_audio, 0);
    }

    void close_if_silent_locked() {
        if (m_audio == 0) {
            return;
        }
        m_streaming.store(false);
        if (m_wanted.load() || fluid_synth_get_active_voice_count(m_fluid.get()) > 0) {
            m_streaming.store(true);
            m_silent_frames.store(0);
            return;
        }
        SDL_CloseAudioDevice(m_audio);
        m_audio = 0;
        midi_debug("synthesizer: nothing sounds; audio stream closed until the next message");
    }

    // The SoundFont is loaded at the first open and kept for the session.
    bool load(int sample_rate) {
        if (m_fluid && m_rate == sample_rate) {
            return true;
        }
        m_fluid = FluidSynthesizer();
        m_fluid = FluidSynthesizer::make(m_soundfont, sample_rate, configured_gain());
        if (!m_fluid) {
            midi_debug("synthesizer: cannot load the SoundFont \"" + m_soundfont + "\"");
            return false;
        }
        m_rate = sample_rate;
        m_limiter = Limiter(sample_rate);
        // Reading the SoundFont leaves megabytes of parsing buffers freed in
        // this thread's heap; they go back to the system rather than stay
        // resident for the session.
        malloc_trim(0);
        midi_debug("synthesizer: SoundFont \"" + m_soundfont + "\" at " +
                   std::to_string(sample_rate) + " Hz");
        return true;
    }

    static void render(void* userdata, Uint8* stream, int length) {
        auto* self = static_cast<Synthesizer*>(userdata);
        const int frames = length / static_cast<int>(2 * sizeof(float));
        auto* samples = reinterpret_cast<float*>(stream);
        fluid_synth_write_float(self->m_fluid.get(), frames, samples, 0, 2, samples, 1, 2);
        self->m_limiter.process(samples, frames * 2, frames);
        if (fluid_synth_get_active_voice_count(self->m_fluid.get()) > 0) {
            self->m_silent_frames.store(0, std::memory_order_relaxed);
            return;
        }
        const uint64_t silent = self->m_silent_frames.fetch_add(static_cast<uint64_t>(frames)) +
                                static_cast<uint64_t>(frames);
        const uint64_t limit =
            uint64_t{self->m_idle_ms.load()} * static_cast<uint64_t>(self->m_rate) / 1000;
        if (silent >= limit && silent - static_cast<uint64_t>(frames) < limit) {
            self->m_idle.store(true);
            self->m_bell.ring();
        }
    }

    const std::string m_soundfont;
    std::mutex m_mutex; // opening and closing the stream
    FluidSynthesizer m_fluid;
    int m_rate = 0;
    Limiter m_limiter{kSampleRate}; // the audio thread's alone
    SDL_AudioDeviceID m_audio = 0;
    std::atomic<bool> m_streaming{false};
    std::atomic<bool> m_wanted{false};
    std::atomic<bool> m_idle{false};
    std::atomic<uint64_t> m_silent_frames{0};
    std::atomic<unsigned> m_idle_ms{kDefaultIdleMs};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_first_note_wanted{false};
    std::atomic<bool> m_first_note_due{false};
    Doorbell m_bell;
    std::thread m_keeper;
};

Synthesizer* g_synth = nullptr;

Synthesizer& synth_of(void* context) {
    return *static_cast<Synthesizer*>(context);
}

const OutputDriver kDriver = {
    [](void* c) { return synth_of(c).open(); },
    [](void* c) { synth_of(c).close(); },
    [](void* c, const ShortMessage& m) { synth_of(c).send_short(m); },
    [](void* c, const uint8_t* data, size_t size) {
        synth_of(c).send_long(data, size);
        return true;
    },
    [](void* c) { synth_of(c).reset(); },
};

} // namespace

void set_synth_idle_ms(unsigned ms) {
    if (g_synth) {
        g_synth->set_idle_ms(ms);
    }
}

bool synth_streaming() {
    return g_synth && g_synth->streaming();
}

struct OfflineSynth::Impl {
    std::string soundfont;
    double gain = 0;
    FluidSynthesizer fluid;
};

OfflineSynth::OfflineSynth(int sample_rate) : m(std::make_unique<Impl>()) {
    const auto soundfont = find_soundfont();
    if (!soundfont) {
        return;
    }
    m->soundfont = *soundfont;
    m->gain = configured_gain();
    m->fluid = FluidSynthesizer::make(*soundfont, sample_rate, m->gain);
}

OfflineSynth::~OfflineSynth() = default;

bool OfflineSynth::ok() const {
    return m->fluid.get() != nullptr;
}

const std::string& OfflineSynth::soundfont() const {
    return m->soundfont;
}

double OfflineSynth::gain() const {
    return m->gain;
}

void OfflineSynth::send_short(const ShortMessage& message) {
    apply(m->fluid.get(), message);
}

void OfflineSynth::send_long(const uint8_t* data, size_t size) {
    split_long(m->fluid.get(), data, size);
}

void OfflineSynth::render(float* stereo, int frames) {
    fluid_synth_write_float(m->fluid.get(), frames, stereo, 0, 2, stereo, 1, 2);
}

void discover_synth_devices(DeviceRegistry& registry) {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
        fluid_set_log_function(level, level <= FLUID_WARN ? forward_log : nullptr, nullptr);
    }
    const auto soundfont = find_soundfont();
    if (!soundfont) {
        return;
    }
    // Lives for the session, as the registry's record does.
    static Synthesizer* synth = new Synthesizer(*soundfont);
    g_synth = synth;
    OutputDevice device;
    device.name = kProductName;
    device.technology = MOD_SYNTH;
    device.voices = 16;
    device.notes = 256;
    device.channel_mask = 0xFFFF;
    device.driver = &kDriver;
    device.context = synth;
    registry.add_output(std::move(device));
}

} // namespace win16::mmsystem
