// How loud the synthesizer plays each carol and the fanfare: every song is
// rendered offline through a synthesizer set up as the device is (its
// gain, its message handling), as fast as the machine goes, once for each
// SoundFont, and for each the peak of the rendered samples and the
// integrated loudness of the music are printed, with the spread of the
// loudness over all songs. A peak of 1.0 or more clips when the sound is
// turned into 16-bit samples; the device's limiter then holds it under
// full scale, which the last column shows.
//
//   bench_carol_peaks [--wav DIR] [--soundfont FILE]... [carol folder] [fanfare.mff]
//
// Without --soundfont the SoundFonts of Debian's timgm6mb-soundfont and
// fluid-soundfont-gm are measured, those of the two that are installed.
// --wav writes every rendering as DIR/SONG-SOUNDFONT.wav (32-bit float),
// for measuring with other tools.
//
// The loudness is that of ITU-R BS.1770 (K-weighted, gated over 400 ms
// blocks), in LUFS, counted from the first note to the last event of the
// song: the silence before and the release after it do not lower it.
//
// The carol folder holds NNNNN.mff with NNNNN.count beside it (the build's
// calendar/resources/carols); carols play at 120 ticks per quarter note,
// the fanfare at 96.
#include "mmsystem/fluidsynth/limiter.h"
#include "mmsystem/fluidsynth/synth.h"
#include "shared/records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTailSeconds = 3.0; // release and reverb after the last event
constexpr double kPi = 3.14159265358979323846;

// One second-order section, transposed direct form II.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    double run(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Integrated loudness after ITU-R BS.1770-4 for a stereo signal: the
// K-weighting filter (a high shelf and a high pass, designed for any
// sample rate), mean squares over 400 ms blocks that overlap by 75 %, an
// absolute gate at -70 LUFS and a relative gate 10 LU under the mean of
// the blocks that pass the first.
class LoudnessMeter {
public:
    explicit LoudnessMeter(int rate) : m_step(rate / 10) {
        Biquad shelf;
        {
            const double f0 = 1681.974450955533, gain_db = 3.999843853973347,
                         q = 0.7071752369554196;
            const double k = std::tan(kPi * f0 / rate);
            const double vh = std::pow(10.0, gain_db / 20);
            const double vb = std::pow(vh, 0.4996667741545416);
            const double a0 = 1 + k / q + k * k;
            shelf.b0 = (vh + vb * k / q + k * k) / a0;
            shelf.b1 = 2 * (k * k - vh) / a0;
            shelf.b2 = (vh - vb * k / q + k * k) / a0;
            shelf.a1 = 2 * (k * k - 1) / a0;
            shelf.a2 = (1 - k / q + k * k) / a0;
        }
        Biquad high_pass;
        {
            const double f0 = 38.13547087602444, q = 0.5003270373238773;
            const double k = std::tan(kPi * f0 / rate);
            const double a0 = 1 + k / q + k * k;
            high_pass.b0 = 1;
            high_pass.b1 = -2;
            high_pass.b2 = 1;
            high_pass.a1 = 2 * (k * k - 1) / a0;
            high_pass.a2 = (1 - k / q + k * k) / a0;
        }
        for (auto& channel : m_filters) {
            channel = {shelf, high_pass};
        }
    }

    // Interleaved stereo; counted only while `counting`, though the filters
    // always run so that they are settled when counting starts.
    void add(const float* stereo, int frames, bool counting) {
        for (int i = 0; i < frames; ++i) {
            double sum = 0;
            for (int c = 0; c < 2; ++c) {
                auto& f = m_filters[static_cast<size_t>(c)];
                const double y = f[1].run(f[0].run(stereo[2 * i + c]));
                sum += y * y;
            }
            if (!counting) {
                continue;
            }
            m_square += sum;
            if (++m_filled == m_step) {
                m_steps.push_back(m_square / m_step);
                m_square = 0;
                m_filled = 0;
            }
        }
    }

    // LUFS; -inf for a signal that never passes the absolute gate.
    double integrated() const {
        std::vector<double> blocks; // mean square of each 400 ms block
        for (size_t i = 3; i < m_steps.size(); ++i) {
            blocks.push_back((m_steps[i - 3] + m_steps[i - 2] + m_steps[i - 1] + m_steps[i]) / 4);
        }
        auto loudness = [](double power) { return -0.691 + 10 * std::log10(power); };
        auto gated_mean = [&](double gate) {
            double sum = 0;
            size_t n = 0;
            for (double power : blocks) {
                if (power > 0 && loudness(power) > gate) {
                    sum += power;
                    ++n;
                }
            }
            return n == 0 ? 0.0 : sum / static_cast<double>(n);
        };
        const double absolute = gated_mean(-70);
        if (absolute <= 0) {
            return -INFINITY;
        }
        const double relative = gated_mean(loudness(absolute) - 10);
        return relative <= 0 ? -INFINITY : loudness(relative);
    }

private:
    std::array<std::array<Biquad, 2>, 2> m_filters; // per channel: shelf, high pass
    int m_step;                                     // frames in 100 ms
    int m_filled = 0;
    double m_square = 0;
    std::vector<double> m_steps; // mean square of each 100 ms
};

struct Song {
    std::string name;
    std::vector<MidiEvent> events;
    int resolution;
};

struct Result {
    double seconds = 0;
    float peak = 0;         // of the synthesizer's own output
    float limited_peak = 0; // after the device's limiter
    double lufs = 0;
};

double db(double value) {
    return 20 * std::log10(std::max(value, 1e-9));
}

std::vector<MidiEvent> read_events(const std::filesystem::path& file, size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::vector<MidiEvent> events(count);
    in.read(reinterpret_cast<char*>(events.data()),
            static_cast<std::streamsize>(count * sizeof(MidiEvent)));
    events.resize(static_cast<size_t>(in.gcount()) / sizeof(MidiEvent));
    return events;
}

// A 32-bit float stereo WAV file of the samples, unclipped.
void write_wav(const std::filesystem::path& file, const std::vector<float>& samples) {
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(samples.size() * sizeof(float));
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3); // IEEE float
    u16(2);
    u32(kRate);
    u32(kRate * 2 * sizeof(float));
    u16(2 * sizeof(float));
    u16(32);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

Result render(win16::mmsystem::OfflineSynth& synth, const Song& song, std::vector<float>* keep) {
    Result result;
    LoudnessMeter meter(kRate);
    win16::mmsystem::Limiter limiter(kRate);
    std::vector<float> block;
    bool counting = false;
    double tempo = 500000;
    double due = 0;      // in frames, of the next event
    double rendered = 0; // frames rendered so far
    auto render_until = [&](double frame) {
        const int frames = static_cast<int>(std::floor(frame - rendered));
        if (frames <= 0) {
            return;
        }
        block.resize(static_cast<size_t>(frames) * 2);
        synth.render(block.data(), frames);
        for (float sample : block) {
            result.peak = std::max(result.peak, std::fabs(sample));
        }
        meter.add(block.data(), frames, counting);
        if (keep) {
            keep->insert(keep->end(), block.begin(), block.end());
        }
        // The device limits blocks of 1024 frames or fewer.
        for (int at = 0; at < frames; at += 1024) {
            const int n = std::min(1024, frames - at);
            float* part = block.data() + static_cast<size_t>(at) * 2;
            limiter.process(part, n * 2, n);
            for (int i = 0; i < n * 2; ++i) {
                result.limited_peak = std::max(result.limited_peak, std::fabs(part[i]));
            }
        }
        rendered += frames;
    };
    std::vector<uint8_t> sysex;
    for (const MidiEvent& event : song.events) {
        due += event.delta * tempo / song.resolution * kRate / 1e6;
        render_until(due);
        if (event.status == MIDIEVENT_TEMPO) {
            if (const DWORD value = MIDIEVENT_TEMPO_OF(event)) {
                tempo = value;
            }
        } else if (event.status == MIDIEVENT_SYSEX) {
            sysex.push_back(event.data1);
            if (event.data1 == 0xF7) {
                synth.send_long(sysex.data(), sysex.size());
                sysex.clear();
            }
        } else {
            counting = counting || ((event.status & 0xF0) == 0x90 && event.data2 > 0);
            const win16::mmsystem::ShortMessage message{
                event.status, event.data1, event.data2,
                win16::mmsystem::message_length(event.status)};
            synth.send_short(message);
        }
    }
    counting = false;
    render_until(due + kTailSeconds * kRate);
    result.seconds = rendered / kRate;
    result.lufs = meter.integrated();
    return result;
}

std::vector<Song> load_songs(const std::filesystem::path& carols,
                             const std::filesystem::path& fanfare) {
    std::vector<Song> songs;
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(carols)) {
        for (const auto& entry : std::filesystem::directory_iterator(carols)) {
            if (entry.path().extension() == ".mff") {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        auto count_file = file;
        count_file.replace_extension(".count");
        size_t count = 0;
        std::ifstream(count_file) >> count;
        if (count == 0) {
            std::fprintf(stderr, "%s: no event count beside it\n", file.c_str());
            continue;
        }
        songs.push_back(Song{file.stem().string(), read_events(file, count), 120});
    }
    if (std::filesystem::exists(fanfare)) {
        songs.push_back(Song{"fanfare", read_events(fanfare, 269), 96});
    } else {
        std::fprintf(stderr, "%s: no fanfare\n", fanfare.c_str());
    }
    return songs;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> soundfonts;
    std::vector<std::string> places;
    std::filesystem::path wav_dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--soundfont") == 0 && i + 1 < argc) {
            soundfonts.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc) {
            wav_dir = argv[++i];
        } else {
            places.push_back(argv[i]);
        }
    }
    if (soundfonts.empty()) {
        for (const char* file :
             {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
            if (std::filesystem::exists(file)) {
                soundfonts.push_back(file);
            }
        }
    }
    const std::vector<Song> songs = load_songs(places.size() > 0 ? places[0] : ZYM_CAROL_DIR,
                                               places.size() > 1 ? places[1] : ZYM_FANFARE_FILE);
    if (songs.empty() || soundfonts.empty()) {
        std::fprintf(stderr, "nothing to render (songs: %zu, SoundFonts: %zu)\n", songs.size(),
                     soundfonts.size());
        return 1;
    }
    if (!wav_dir.empty()) {
        std::filesystem::create_directories(wav_dir);
    }

    // Per SoundFont, per song.
    std::vector<std::vector<Result>> results;
    double safe_gain = 0;
    for (const std::string& soundfont : soundfonts) {
        setenv("ZYM_SOUNDFONT", soundfont.c_str(), 1);
        win16::mmsystem::OfflineSynth probe(kRate);
        if (!probe.ok() || probe.soundfont() != soundfont) {
            std::fprintf(stderr, "%s: not loaded (a WIN.INI [MIDI] SoundFont wins over it?)\n",
                         soundfont.c_str());
            return 1;
        }
        const double gain = probe.gain();
        std::printf("SoundFont %s, gain %.2f, %d Hz\n", soundfont.c_str(), gain, kRate);
        std::printf("%-10s %8s %9s %9s %9s\n", "song", "seconds", "peak dB", "limited", "LUFS");
        results.emplace_back();
        size_t loudest = 0;
        for (const Song& song : songs) {
            // A fresh synthesizer for each song, as each starts after a reset.
            win16::mmsystem::OfflineSynth synth(kRate);
            std::vector<float> samples;
            const Result r = render(synth, song, wav_dir.empty() ? nullptr : &samples);
            if (!wav_dir.empty()) {
                write_wav(wav_dir / (song.name + "-" +
                                     std::filesystem::path(soundfont).stem().string() + ".wav"),
                          samples);
            }
            std::printf("%-10s %8.1f %9.2f %9.2f %9.2f%s\n", song.name.c_str(), r.seconds,
                        db(r.peak), db(r.limited_peak), r.lufs, r.peak >= 1.0f ? "  CLIPS" : "");
            if (!results.back().empty() && r.peak > results.back()[loudest].peak) {
                loudest = results.back().size();
            }
            results.back().push_back(r);
        }
        const auto& rs = results.back();
        auto [quiet, loud] = std::minmax_element(
            rs.begin(), rs.end(), [](const Result& a, const Result& b) { return a.lufs < b.lufs; });
        std::printf("loudness from %.2f (%s) to %.2f LUFS (%s): spread %.2f dB\n", quiet->lufs,
                    songs[static_cast<size_t>(quiet - rs.begin())].name.c_str(), loud->lufs,
                    songs[static_cast<size_t>(loud - rs.begin())].name.c_str(),
                    loud->lufs - quiet->lufs);
        // The gain at which the loudest peak reaches -1 dBFS: below it the
        // limiter never acts on these songs.
        const double at = gain * std::pow(10.0, (-1 - db(rs[loudest].peak)) / 20);
        std::printf("highest peak %.2f dBFS (%s); peaks stay under -1 dBFS up to gain %.2f\n\n",
                    db(rs[loudest].peak), songs[loudest].name.c_str(), at);
        safe_gain = safe_gain == 0 ? at : std::min(safe_gain, at);
    }
    // Over every SoundFont at once: the figure that album play hears.
    double high = 0;
    for (const auto& rs : results) {
        double l = INFINITY, h = -INFINITY;
        for (const Result& r : rs) {
            l = std::min(l, r.lufs);
            h = std::max(h, r.lufs);
        }
        high = std::max(high, h - l);
    }
    std::printf("widest spread over the SoundFonts: %.2f dB; gain without limiting: up to %.2f\n",
                high, safe_gain);
    return 0;
}
