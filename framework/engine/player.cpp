#include "framework/engine/player.h"

#include "framework/engine/mff.h"
#include "framework/engine/pictures_calls.h"
#include "framework/engine/player_imports.h"
#include "ports/zymport.h"

#include <win16/user.h>

// Sequence position the fanfare plays on, for the end step's last feed.
// The host task and the clients share it as they share the DllBlock.
static WORD g_fanfare_port = 0;

static WORD sequence_count(const DllBlock* block) {
    return block->seqPortCount <= SEQ_MAX_PORTS ? block->seqPortCount : SEQ_MAX_PORTS;
}

static DWORD feed(MidiOutRecord* port, const MidiEvent* events, DWORD count, DWORD* next) {
    DWORD fed = 0;
    while (*next < count) {
        if (MIDIOUT(port, &events[*next]) != 0) {
            break; // the queue is full; the refill report brings the rest
        }
        ++*next;
        ++fed;
    }
    return fed;
}

extern "C" DWORD FEEDPORT(MidiOutRecord* port, SeqTrack* track) {
    if (!track || !track->events) {
        return 0;
    }
    return feed(port, track->events, track->eventCount, &track->nextEvent);
}

static DWORD feed_fanfare(DllBlock* block, MidiOutRecord* port) {
    if (!block->fanfareEvents) {
        return 0;
    }
    return feed(port, block->fanfareEvents, MFF_FANFARE_EVENTS, &block->fanfareNext);
}

static void arm(DllBlock* block) {
    // Before anything is fed: an armed clock keeps sysex bytes in the
    // queues, in time order with the other events.
    if (block->hSync) {
        block->hSync->syncState.fetch_or(SYNC_ARMED);
    }
}

extern "C" void MFFPLAY(DllBlock* block, HWND notify, WORD fanfare, WORD portIndex) {
    if (block->playing) {
        return;
    }
    arm(block);
    const WORD count = sequence_count(block);
    if (fanfare) {
        block->fanfareNext = 0;
        for (WORD k = 0; k < count; ++k) {
            FLUSHMIDIOUT(block->seqPorts[k]);
        }
        g_fanfare_port = portIndex;
        if (portIndex < count) {
            feed_fanfare(block, block->seqPorts[portIndex]);
        }
        SETRESOLUTION(block->hSync, MFF_FANFARE_RESOLUTION);
        STARTSYNC(block->hSync);
        block->paused = 0;
        block->playNotifyWindow = HWND{};
        return;
    }
    block->playNotifyWindow = notify;
    if (block->paused) {
        RESTARTSYNC(block->hSync);
    } else {
        for (WORD k = 0; k < count; ++k) {
            SeqTrack& track = block->seqTracks[k];
            track.nextEvent = 0;
            FLUSHMIDIOUT(block->seqPorts[k]);
            FEEDPORT(block->seqPorts[k], &track);
        }
        SETRESOLUTION(block->hSync, block->resolution);
        STARTSYNC(block->hSync);
    }
    block->playing = 1;
}

extern "C" void MFFPAUSE(DllBlock* block) {
    if (!block->playing) {
        return;
    }
    // Silencing: every sounding note is turned off and the device reset,
    // which lifts the sustain pedals too.
    PAUSESYNC(block->hSync, 1);
    block->paused = 1;
    block->playing = 0;
}

extern "C" void PROCESSTOGGLEPLAY(AppBlock* app) {
    DllBlock* block = app->dllBlock;
    if (block->playing) {
        MFFPAUSE(block);
    } else {
        MFFPLAY(block, block->playNotifyWindow, 0, 0);
    }
    player_update_transport(app);
}

extern "C" void PROCESSREWIND(AppBlock* app) {
    DllBlock* block = app->dllBlock;
    if (block->playing) {
        MFFPAUSE(block);
    }
    block->paused = 0;
    player_update_transport(app);
}

void mff_refill(DllBlock* block, MidiOutRecord* port) {
    if (!port) {
        return;
    }
    if (block->hwndAboutOk) {
        feed_fanfare(block, port);
        return;
    }
    FEEDPORT(port, static_cast<SeqTrack*>(port->clientData));
}

// A port that refused a sysex byte for want of a free buffer may have had
// too few events queued for a refill report to follow, and so drained with
// part of its track unfed. Feeding once more tells that from the real end.
static bool feed_unfinished(DllBlock* block) {
    bool fed = false;
    if (block->hwndAboutOk) {
        if (g_fanfare_port < sequence_count(block)) {
            fed = feed_fanfare(block, block->seqPorts[g_fanfare_port]) > 0;
        }
    } else {
        for (WORD k = 0; k < sequence_count(block); ++k) {
            fed = FEEDPORT(block->seqPorts[k], &block->seqTracks[k]) > 0 || fed;
        }
    }
    return fed;
}

// A report posted before the clock was stopped and started again for
// another song may arrive while that song's queues are full: it is not the
// end of anything.
static bool queues_empty(const DllBlock* block) {
    for (WORD k = 0; k < sequence_count(block); ++k) {
        const MidiOutRecord* port = block->seqPorts[k];
        if (port && port->queueCount.load(std::memory_order_acquire) > 0) {
            return false;
        }
    }
    return true;
}

void mff_song_end(DllBlock* block, SyncRecord* sync) {
    if (!sync || sync != block->hSync || !queues_empty(block)) {
        return;
    }
    if (feed_unfinished(block)) {
        // Not the end after all: clear the clock's end report so that it
        // reports again when these events have played.
        RESTARTSYNC(sync);
        return;
    }
    if (block->hwndAboutOk) {
        ENABLEABOUT(&block->hwndAboutOk);
        block->hwndAboutOk = HWND{};
        PAUSESYNC(sync, 0);
        LOCKTHEDLL(block, 0);
        return;
    }
    if (!block->playing) {
        return; // paused or stopped while the report was on its way
    }
    MFFPAUSE(block);
    block->paused = 0;
    if (block->playNotifyWindow) {
        PostMessage(block->playNotifyWindow, ZYM_SONGDONE, 0, 0);
    } else {
        MFFPLAY(block, HWND{}, 0, 0);
    }
}

void mff_stop_all(DllBlock* block) {
    if (!block->hSync) {
        return;
    }
    // A fanfare runs with playing 0, so the clock is paused whatever the
    // state says; silencing a stopped clock's ports is harmless.
    PAUSESYNC(block->hSync, 1);
    block->playing = 0;
}
