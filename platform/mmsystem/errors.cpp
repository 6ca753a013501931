// Texts of the MIDI result codes, for midiOutGetErrorText.
#include "win16/mmsystem.h"

#include <cstring>

namespace {

const char* error_text(MMRESULT code) {
    switch (code) {
    case MMSYSERR_NOERROR:
        return "The operation completed successfully.";
    case MMSYSERR_ERROR:
        return "Unspecified error.";
    case MMSYSERR_BADDEVICEID:
        return "The device number is out of range.";
    case MMSYSERR_NOTENABLED:
        return "The driver failed to enable.";
    case MMSYSERR_ALLOCATED:
        return "The device is already in use by another program.";
    case MMSYSERR_INVALHANDLE:
        return "The device handle is invalid.";
    case MMSYSERR_NODRIVER:
        return "No device driver is present.";
    case MMSYSERR_NOMEM:
        return "Not enough memory.";
    case MMSYSERR_NOTSUPPORTED:
        return "The function is not supported.";
    case MMSYSERR_BADERRNUM:
        return "The error number is out of range.";
    case MMSYSERR_INVALFLAG:
        return "An invalid flag was passed.";
    case MMSYSERR_INVALPARAM:
        return "An invalid parameter was passed.";
    case MIDIERR_UNPREPARED:
        return "The header is not prepared.";
    case MIDIERR_STILLPLAYING:
        return "Buffers are still in the queue.";
    case MIDIERR_NOMAP:
        return "No MIDI map is set up.";
    case MIDIERR_NOTREADY:
        return "The MIDI device is busy.";
    case MIDIERR_NODEVICE:
        return "The MIDI Mapper's device is not present.";
    case MIDIERR_INVALIDSETUP:
        return "The MIDI setup is invalid.";
    default:
        return nullptr;
    }
}

} // namespace

extern "C" MMRESULT midiOutGetErrorText(MMRESULT uError, LPSTR lpText, UINT uSize) {
    if (lpText == nullptr || uSize == 0) {
        return MMSYSERR_INVALPARAM;
    }
    const char* text = error_text(uError);
    if (text == nullptr) {
        lpText[0] = '\0';
        return MMSYSERR_BADERRNUM;
    }
    std::strncpy(lpText, text, uSize - 1);
    lpText[uSize - 1] = '\0';
    return MMSYSERR_NOERROR;
}
