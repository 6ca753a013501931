// The handle's memory blocks and its file, for the reading and the writing
// halves alike.
#include "framework/smf/smf_handle.h"

void* smf_alloc(DWORD size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!h) {
        return nullptr;
    }
    void* p = GlobalLock(h);
    if (p == nullptr) {
        GlobalFree(h);
    }
    return p;
}

void smf_free(void* block) {
    if (block == nullptr) {
        return;
    }
    HGLOBAL h = GlobalHandle(block);
    if (h) {
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

bool smf_is_live(const SmfRecord* record) {
    // A stale pointer whose block has gone, or now serves something else,
    // is no handle.
    return record != nullptr && static_cast<bool>(GlobalHandle(record)) &&
           (record->mode == 'r' || record->mode == 'w');
}

bool smf_seek(SmfRecord* smf, DWORD position) {
    if (smf->hFile == HFILE_ERROR || position > 0x7FFFFFFFu) {
        return false;
    }
    if (_llseek(smf->hFile, static_cast<LONG>(position), 0) != static_cast<LONG>(position)) {
        smf->filePos = SMF_FILE_POS_UNKNOWN;
        return false;
    }
    smf->filePos = position;
    return true;
}
