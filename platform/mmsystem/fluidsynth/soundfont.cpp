#include "mmsystem/fluidsynth/soundfont.h"

#include "mmsystem/settings.h"

#include <fluidsynth.h>

namespace win16::mmsystem {

namespace {

const char* const kSystemSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

} // namespace

std::vector<std::string> soundfont_candidates() {
    std::vector<std::string> list;
    if (std::string named = midi_setting("SoundFont"); !named.empty()) {
        list.push_back(named);
    }
    if (std::string named = environment("ZYM_SOUNDFONT"); !named.empty()) {
        list.push_back(named);
    }
    list.insert(list.end(), std::begin(kSystemSoundFonts), std::end(kSystemSoundFonts));
    return list;
}

std::optional<std::string> find_soundfont() {
    const std::vector<std::string> candidates = soundfont_candidates();
    const size_t named = candidates.size() - std::size(kSystemSoundFonts);
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (fluid_is_soundfont(candidates[i].c_str())) {
            return candidates[i];
        }
        if (i < named) {
            midi_debug("synthesizer: \"" + candidates[i] + "\" is not a SoundFont file");
        }
    }
    midi_debug("synthesizer: no General MIDI SoundFont found; the Debian packages "
               "timgm6mb-soundfont, fluid-soundfont-gm and musescore-general-soundfont "
               "provide one (or name a file in WIN.INI [MIDI] SoundFont or $ZYM_SOUNDFONT)");
    return std::nullopt;
}

} // namespace win16::mmsystem
