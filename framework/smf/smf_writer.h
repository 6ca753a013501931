// The writing half of the Standard MIDI File code, as the operations that
// take either kind of handle (OPENSMF, SUSPENDSMF, CLOSESMF) call it.
#pragma once

#include "framework/smf/smf.h"

// The writing side of OPENSMF, SUSPENDSMF and CLOSESMF. A refused open
// gives its reason through *why.
int16_t smf_open_writer(LPSMFRECORD* record, LPCSTR name, const WORD* format, SmfOpenError* why);
void smf_close_writer(SmfRecord* smf);
bool smf_reopen_writer(SmfRecord* smf);
// Puts what the handle has buffered into the file.
void smf_flush_writer(SmfRecord* smf);
