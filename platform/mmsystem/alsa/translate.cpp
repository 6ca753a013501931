#include "mmsystem/alsa/translate.h"

#include <algorithm>

namespace win16::mmsystem {

namespace {

struct Simple {
    uint8_t status;
    snd_seq_event_type_t type;
};

// Messages of one byte, and the tune request, carry no data.
constexpr Simple kSimple[] = {
    {0xF6, SND_SEQ_EVENT_TUNE_REQUEST}, {0xF8, SND_SEQ_EVENT_CLOCK}, {0xFA, SND_SEQ_EVENT_START},
    {0xFB, SND_SEQ_EVENT_CONTINUE},     {0xFC, SND_SEQ_EVENT_STOP},  {0xFE, SND_SEQ_EVENT_SENSING},
    {0xFF, SND_SEQ_EVENT_RESET},
};

int fourteen_bits(uint8_t lsb, uint8_t msb) {
    return (lsb & 0x7F) | (msb & 0x7F) << 7;
}

} // namespace

bool seq_event_from_message(const uint8_t* bytes, size_t size, snd_seq_event_t& event) {
    snd_seq_ev_clear(&event);
    if (size == 0 || message_length(bytes[0]) != static_cast<int>(size)) {
        return false;
    }
    const uint8_t status = bytes[0];
    const uint8_t d1 = size > 1 ? bytes[1] & 0x7F : 0;
    const uint8_t d2 = size > 2 ? bytes[2] & 0x7F : 0;
    const auto channel = static_cast<uint8_t>(status & 0x0F);
    switch (status & 0xF0) {
    case 0x80:
        snd_seq_ev_set_noteoff(&event, channel, d1, d2);
        return true;
    case 0x90:
        snd_seq_ev_set_noteon(&event, channel, d1, d2);
        return true;
    case 0xA0:
        snd_seq_ev_set_keypress(&event, channel, d1, d2);
        return true;
    case 0xB0:
        snd_seq_ev_set_controller(&event, channel, d1, d2);
        return true;
    case 0xC0:
        snd_seq_ev_set_pgmchange(&event, channel, d1);
        return true;
    case 0xD0:
        snd_seq_ev_set_chanpress(&event, channel, d1);
        return true;
    case 0xE0:
        snd_seq_ev_set_pitchbend(&event, channel, fourteen_bits(d1, d2) - 8192);
        return true;
    default:
        break;
    }
    switch (status) {
    case 0xF1:
        event.type = SND_SEQ_EVENT_QFRAME;
        event.data.control.value = d1;
        return true;
    case 0xF2:
        event.type = SND_SEQ_EVENT_SONGPOS;
        event.data.control.value = fourteen_bits(d1, d2);
        return true;
    case 0xF3:
        event.type = SND_SEQ_EVENT_SONGSEL;
        event.data.control.value = d1;
        return true;
    default:
        break;
    }
    for (const Simple& s : kSimple) {
        if (s.status == status) {
            event.type = s.type;
            return true;
        }
    }
    return false;
}

void seq_event_from_sysex(const uint8_t* bytes, size_t size, snd_seq_event_t& event) {
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_sysex(&event, static_cast<unsigned>(size), const_cast<uint8_t*>(bytes));
}

size_t message_from_seq_event(const snd_seq_event_t& event, uint8_t out[3]) {
    const auto channel = static_cast<uint8_t>(event.data.note.channel & 0x0F);
    const auto control_channel = static_cast<uint8_t>(event.data.control.channel & 0x0F);
    const auto value7 = static_cast<uint8_t>(event.data.control.value & 0x7F);
    auto three = [out](uint8_t a, uint8_t b, uint8_t c) {
        out[0] = a;
        out[1] = b & 0x7F;
        out[2] = c & 0x7F;
        return size_t{3};
    };
    auto two = [out](uint8_t a, uint8_t b) {
        out[0] = a;
        out[1] = b & 0x7F;
        return size_t{2};
    };
    switch (event.type) {
    case SND_SEQ_EVENT_NOTEOFF:
        return three(0x80 | channel, event.data.note.note, event.data.note.velocity);
    case SND_SEQ_EVENT_NOTEON:
        return three(0x90 | channel, event.data.note.note, event.data.note.velocity);
    case SND_SEQ_EVENT_KEYPRESS:
        return three(0xA0 | channel, event.data.note.note, event.data.note.velocity);
    case SND_SEQ_EVENT_CONTROLLER:
        return three(0xB0 | control_channel, static_cast<uint8_t>(event.data.control.param),
                     value7);
    case SND_SEQ_EVENT_PGMCHANGE:
        return two(0xC0 | control_channel, value7);
    case SND_SEQ_EVENT_CHANPRESS:
        return two(0xD0 | control_channel, value7);
    case SND_SEQ_EVENT_PITCHBEND: {
        const int bend = std::clamp(event.data.control.value, -8192, 8191) + 8192;
        return three(0xE0 | control_channel, static_cast<uint8_t>(bend & 0x7F),
                     static_cast<uint8_t>(bend >> 7));
    }
    case SND_SEQ_EVENT_QFRAME:
        return two(0xF1, value7);
    case SND_SEQ_EVENT_SONGPOS: {
        const int position = std::clamp(event.data.control.value, 0, 0x3FFF);
        return three(0xF2, static_cast<uint8_t>(position & 0x7F),
                     static_cast<uint8_t>(position >> 7));
    }
    case SND_SEQ_EVENT_SONGSEL:
        return two(0xF3, value7);
    default:
        break;
    }
    for (const Simple& s : kSimple) {
        if (s.type == event.type) {
            out[0] = s.status;
            return 1;
        }
    }
    return 0;
}

} // namespace win16::mmsystem
