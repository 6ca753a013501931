// Where an open device reports: a function called at interrupt time, a
// window that gets the notification posted, or nobody.
#pragma once

#include "win16/mmsystem.h"

namespace win16::mmsystem {

class Notifier {
public:
    // MMSYSERR_INVALFLAG for a callback kind Win16 does not offer for MIDI,
    // MMSYSERR_INVALPARAM for a missing function or a window that does not
    // exist.
    static MMRESULT make(DWORD_PTR callback, DWORD_PTR instance, DWORD flags, Notifier& out);

    // Callback functions get (handle, message, instance, param1, param2);
    // windows get wParam = the handle and lParam = param1, as in Win16.
    void notify(HANDLE device, UINT message, DWORD_PTR param1, DWORD_PTR param2) const;

private:
    DWORD m_kind = CALLBACK_NULL;
    DWORD_PTR m_callback = 0;
    DWORD_PTR m_instance = 0;
};

} // namespace win16::mmsystem
