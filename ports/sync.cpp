// The sync clock: a periodic timer turned into musical ticks at the current
// tempo and resolution, dispatching the linked output ports' queued events
// when their time comes.
#include "ports/port_internal.h"

#include <win16/user.h>

// ---- the busy bit ----------------------------------------------------------------
// The tick step holds busy for its whole run; a timer call that finds it set
// does nothing. Task code that changes what the step walks (the output
// list, a port's ring or sysex buffers, the step arithmetic) takes the same
// bit, so it never changes them under a running step, and a step never sees
// them half changed.

void sync_lock(SyncRecord* sync) {
    WORD state = sync->syncState.load();
    for (;;) {
        if (state & SYNC_BUSY) {
            std::this_thread::yield();
            state = sync->syncState.load();
            continue;
        }
        if (sync->syncState.compare_exchange_weak(state, static_cast<WORD>(state | SYNC_BUSY))) {
            return;
        }
    }
}

void sync_unlock(SyncRecord* sync) {
    sync->syncState.fetch_and(static_cast<WORD>(~SYNC_BUSY));
}

static void clear_state(SyncRecord* sync, WORD bits) {
    sync->syncState.fetch_and(static_cast<WORD>(~bits));
}

static void set_state(SyncRecord* sync, WORD bits) {
    sync->syncState.fetch_or(bits);
}

// ---- the output list -----------------------------------------------------------------

static WORD output_count(const SyncRecord* sync) {
    WORD count = 0;
    while (sync->outputs[count]) {
        ++count;
    }
    return count;
}

bool sync_add_output(SyncRecord* sync, MidiOutRecord* port) {
    const WORD count = output_count(sync);
    const DWORD oldSize = (count + 1u) * sizeof(MidiOutRecord*);
    auto* grown = static_cast<MidiOutRecord**>(
        port_realloc(sync->outputs, oldSize, oldSize + sizeof(MidiOutRecord*)));
    if (!grown) {
        return false;
    }
    grown[count] = port;
    grown[count + 1] = nullptr;
    sync->outputs = grown;
    return true;
}

void sync_remove_output(SyncRecord* sync, MidiOutRecord* port) {
    WORD i = 0;
    while (sync->outputs[i] && sync->outputs[i] != port) {
        ++i;
    }
    if (!sync->outputs[i]) {
        return;
    }
    // Every later entry, the terminating NULL included, moves down one.
    do {
        sync->outputs[i] = sync->outputs[i + 1];
    } while (sync->outputs[i++]);
}

// ---- transport messages ----------------------------------------------------------------

// Timing clock, Start and Stop go to ports that asked for them (flag bit 17)
// and do not filter them; a mode-1 clock follows the transport, never sends it.
static bool wants_transport(const SyncRecord* sync, const MidiOutRecord* port, BYTE status) {
    return sync->mode != SYNCMODE_FOLLOW_TRANSPORT && (port->flags.load() & PORTFLAG_SYNC) &&
           !port_is_filtered(port->filters.load(), status);
}

static void send_transport(SyncRecord* sync, BYTE status) {
    for (MidiOutRecord** entry = sync->outputs; *entry; ++entry) {
        if (wants_transport(sync, *entry, status)) {
            midiOutShortMsg((*entry)->hMidiOut, status);
        }
    }
}

// ---- the tick step -----------------------------------------------------------------------

static void post(HWND hwnd, UINT message, void* record) {
    PostMessage(hwnd, message, 0, reinterpret_cast<LPARAM>(record));
}

// Ticks this step advances a mode-1 clock by; 0 and the end of the step
// when it holds. The clock follows an external MIDI clock: it runs ahead at
// most to one tick short of the next clock boundary and then holds.
static bool mode_one_advance(SyncRecord* sync, WORD state, DWORD tempo, DWORD& advance) {
    const DWORD position = sync->position.load(std::memory_order_relaxed);
    if (state & SYNC_HOLD) {
        const TickAdvance step = sync_tick_advance(sync->stepNumerator, sync->stepRemainder, tempo);
        sync->stepRemainder = step.remainder;
        sync->heldTicks += step.ticks;
        return false;
    }
    if (state & SYNC_CLOCK_ARRIVED) {
        sync->stepRemainder = 0;
        clear_state(sync, SYNC_CLOCK_ARRIVED);
        const DWORD boundary = sync->lastClockPosition + sync->ticksPerClock;
        advance = boundary - position;
        sync->lastClockPosition = boundary;
        return true;
    }
    const TickAdvance step = sync_tick_advance(sync->stepNumerator, sync->stepRemainder, tempo);
    sync->stepRemainder = step.remainder;
    sync->heldTicks += step.ticks;
    if (position - sync->lastClockPosition + step.ticks < sync->ticksPerClock) {
        advance = step.ticks;
    } else {
        // With no ticks per clock (a resolution below 24) there is no
        // boundary ahead: hold where the clock is rather than step back.
        const DWORD boundary = sync->lastClockPosition + sync->ticksPerClock;
        advance = boundary > position ? boundary - 1 - position : 0;
        set_state(sync, SYNC_HOLD);
    }
    return true;
}

static void dispatch_port(SyncRecord* sync, MidiOutRecord* port, DWORD position) {
    DWORD elapsed = position - port->lastTime;
    while (port->queueCount.load(std::memory_order_acquire) > 0) {
        const WORD read = port->queueRead.load(std::memory_order_relaxed);
        const MidiEvent event = port->queue[read];
        if (event.delta > elapsed) {
            break;
        }
        const DWORD filters = port->filters.load(std::memory_order_relaxed);
        const bool sysexByte = event.status == MIDIEVENT_SYSEX;
        // Short messages wait behind sysex still with the device, so that
        // nothing overtakes a long message on the wire.
        if (!sysexByte && (port->flags.load(std::memory_order_acquire) & PORTFLAG_SYSEX_OUT)) {
            break;
        }
        // A sysex byte with every buffer away waits for one to come back.
        if (sysexByte && !port_is_filtered(filters, event.status) && port->sysexTotal > 0 &&
            port->sysexFree.load(std::memory_order_acquire) == 0) {
            break;
        }
        port->lastTime += event.delta;
        elapsed -= event.delta;
        if (event.status == MIDIEVENT_TEMPO) {
            // Applied from the next step on; a tempo of 0 means nothing.
            if (const DWORD tempo = MIDIEVENT_TEMPO_OF(event)) {
                sync->tempo.store(tempo * 256, std::memory_order_relaxed);
            }
        } else if (port_is_filtered(filters, event.status)) {
            // dropped
        } else if (sysexByte) {
            port_out_sysex_byte(port, event.data1);
        } else {
            port_out_send_short(port, port_short_message(event));
        }
        port->queueRead.store(port_ring_next(read, port->queueCapacity), std::memory_order_release);
        // At a quarter of the capacity the client still has three quarters
        // of a queue of time to refill.
        if (port->queueCount.fetch_sub(1, std::memory_order_acq_rel) == port->queueCapacity / 4) {
            post(port->hwndClient, WM_PORT_REFILL, port);
        }
    }
}

// One period of the clock, with busy held; false when the clock stopped
// counting during it (it paused or a mode-1 clock holds).
static bool sync_period(SyncRecord* sync) {
    const WORD state = sync->syncState.load();
    if (!(state & SYNC_RUNNING)) {
        return false;
    }
    const DWORD tempo = sync->tempo.load(std::memory_order_relaxed);
    DWORD advance = 0;
    if (sync->mode == SYNCMODE_FOLLOW_TRANSPORT) {
        if (!mode_one_advance(sync, state, tempo, advance)) {
            return true;
        }
    } else {
        const TickAdvance step = sync_tick_advance(sync->stepNumerator, sync->stepRemainder, tempo);
        advance = step.ticks;
        sync->stepRemainder = step.remainder;
        sync->clockTicks += advance;
    }

    const DWORD position = sync->position.load(std::memory_order_relaxed) + advance;
    sync->position.store(position, std::memory_order_relaxed);
    sync->beatTicks += advance;
    const WORD resolution = sync->resolution.load(std::memory_order_relaxed);
    if (sync->beatTicks >= resolution) {
        post(sync->hwndClient, WM_SYNC_BEAT, sync);
        sync->beatTicks -= resolution;
    }

    DWORD clocks = 0;
    if (sync->mode != SYNCMODE_FOLLOW_TRANSPORT) {
        // Below 24 ticks per quarter note there is no whole tick per timing
        // clock: no clocks are sent, and none are owed later.
        if (sync->ticksPerClock) {
            clocks = sync->clockTicks / sync->ticksPerClock;
            sync->clockTicks %= sync->ticksPerClock;
        } else {
            sync->clockTicks = 0;
        }
    }

    bool allEmpty = true;
    for (MidiOutRecord** entry = sync->outputs; *entry; ++entry) {
        MidiOutRecord* port = *entry;
        if (clocks && wants_transport(sync, port, 0xF8)) {
            for (DWORD i = 0; i < clocks; ++i) {
                midiOutShortMsg(port->hMidiOut, 0xF8);
            }
        }
        if (port->queueCount.load(std::memory_order_acquire) == 0) {
            continue;
        }
        allEmpty = false;
        dispatch_port(sync, port, position);
    }

    if (allEmpty && sync->pendingSysex.load() == 0 &&
        !(sync->syncState.load() & SYNC_DONE_POSTED)) {
        set_state(sync, SYNC_DONE_POSTED);
        post(sync->hwndClient, WM_SYNC_DONE, sync);
    }
    return true;
}

void sync_tick(SyncRecord* sync, DWORD periods) {
    const WORD state = sync->syncState.fetch_or(SYNC_BUSY);
    if (state & SYNC_BUSY) {
        // Task code (or a step still under way) holds the clock: the
        // periods are owed, so the position keeps to real time.
        if (state & SYNC_RUNNING) {
            sync->owedPeriods.fetch_add(periods);
        }
        return;
    }
    if (!(state & SYNC_RUNNING)) {
        sync->owedPeriods.store(0);
        sync_unlock(sync);
        return;
    }
    // Every period since the last step is counted, each as its own step,
    // so that tempo changes, beats and refills fall where they would have;
    // the events that came due meanwhile go out now, in their order. After
    // a very long stall the rest is left for the following calls, so that
    // one call stays short.
    const DWORD due = periods + sync->owedPeriods.exchange(0);
    const DWORD batch = due < SYNC_MAX_CATCH_UP ? due : SYNC_MAX_CATCH_UP;
    DWORD done = 0;
    while (done < batch && sync_period(sync)) {
        ++done;
    }
    if (done == batch && due > batch) {
        sync->owedPeriods.fetch_add(due - batch);
    }
    sync_unlock(sync);
}

extern "C" void SYNCTIMER(UINT, UINT, DWORD_PTR user, DWORD_PTR periods, DWORD_PTR) {
    if (user) {
        // A caller that passes no count means one period.
        sync_tick(reinterpret_cast<SyncRecord*>(user), periods ? static_cast<DWORD>(periods) : 1);
    }
}

// ---- opening and closing ------------------------------------------------------------------

static WORD kill_timer(SyncRecord* sync) {
    WORD result = 0;
    if (sync->timerId) {
        result = static_cast<WORD>(timeKillEvent(sync->timerId));
        sync->timerId = 0;
    }
    return result;
}

static bool start_timer(SyncRecord* sync) {
    if (!sync->timerId) {
        sync->timerId = timeSetEvent(sync->period, sync->period, &SYNCTIMER,
                                     reinterpret_cast<DWORD_PTR>(sync), TIME_PERIODIC);
    }
    return sync->timerId != 0;
}

// A stopped internal clock counts nothing, so its timer does not run: an
// open, idle clock costs no wake-ups. A mode-1 clock keeps its timer, since
// Start from the linked input sets it running at interrupt time.
static bool timer_runs_while_stopped(const SyncRecord* sync) {
    return sync->mode == SYNCMODE_FOLLOW_TRANSPORT;
}

static WORD stop_timer(SyncRecord* sync) {
    WORD result = kill_timer(sync);
    if (sync->periodBegun) {
        result = static_cast<WORD>(result + timeEndPeriod(sync->period));
        sync->periodBegun = 0;
    }
    return result;
}

extern "C" WORD OPENSYNC(SyncRecord** variable, HWND hwndClient, WORD mode, WORD period) {
    if (!variable) {
        return MMSYSERR_INVALPARAM;
    }
    SyncRecord* sync = *variable;
    if (sync && port_block_alive(sync)) {
        stop_timer(sync);
        // A step that was under way when the timer stopped ends first.
        sync_lock(sync);
        sync_unlock(sync);
    } else {
        sync = port_alloc_record<SyncRecord>();
        *variable = sync;
        if (!sync) {
            return MMSYSERR_NOMEM;
        }
        sync->outputs =
            static_cast<MidiOutRecord**>(port_alloc(PORTMEM_RECORD, sizeof(MidiOutRecord*)));
        if (!sync->outputs) {
            port_free_record(sync);
            *variable = nullptr;
            return MMSYSERR_NOMEM;
        }
    }
    // Modes above the time-code ones have no meaning; the clock stays open
    // and stopped, for the caller to close.
    if (mode != SYNC_KEEP && mode > SYNCMODE_SMPTE24) {
        return TIMERR_NOCANDO;
    }
    sync->hwndClient = hwndClient;
    if (mode != SYNC_KEEP) {
        sync->mode = mode;
    }
    if (period != SYNC_KEEP) {
        sync->period = period;
    }
    sync->syncState.store(0);
    sync->pendingSysex.store(0);
    sync->timerId = 0;
    SETRESOLUTION(sync, 480);
    SETTEMPO(sync, 500000);

    if (sync->mode >= SYNCMODE_SMPTE30) {
        // Nothing advances a time-code clock; its period is that of the
        // quarter frames it would count.
        sync->period = SYNC_TIMECODE_PERIOD;
        sync->periodBegun = timeBeginPeriod(sync->period) == TIMERR_NOERROR;
        return MMSYSERR_NOERROR;
    }

    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof(caps)) != TIMERR_NOERROR) {
        return TIMERR_NOCANDO;
    }
    if (sync->period < caps.wPeriodMin) {
        sync->period = caps.wPeriodMin;
        sync->stepNumerator =
            sync_step_numerator(sync->mode, sync->period, sync->resolution.load());
    }
    if (timeBeginPeriod(sync->period) != TIMERR_NOERROR) {
        return TIMERR_NOCANDO;
    }
    sync->periodBegun = 1;
    // The timer is started here all the same, so that a clock that could
    // never run is refused now; a stopped internal clock lets it go again.
    if (!start_timer(sync)) {
        return TIMERR_NOCANDO;
    }
    if (!timer_runs_while_stopped(sync)) {
        kill_timer(sync);
    }
    return MMSYSERR_NOERROR;
}

extern "C" WORD CLOSESYNC(SyncRecord** variable) {
    if (!variable || !*variable) {
        return MMSYSERR_NOERROR;
    }
    SyncRecord* sync = *variable;
    const WORD result = stop_timer(sync);
    // A step that was under way when the timer stopped ends first.
    sync_lock(sync);
    for (MidiOutRecord* port = g_openOutputs; port; port = port->nextOpen) {
        if (port->syncRecord.load() == sync) {
            port->syncRecord.store(nullptr);
            port_wait_callbacks(port);
        }
    }
    for (MidiInRecord* port = g_openInputs; port; port = port->nextOpen) {
        if (port->syncRecord.load() == sync) {
            port->syncRecord.store(nullptr);
            port_wait_callbacks(port);
        }
    }
    sync->linkedInput.store(nullptr);
    FREEGLOBALMEM(sync->outputs);
    sync->outputs = nullptr;
    port_free_record(sync);
    *variable = nullptr;
    return result;
}

// ---- transport ----------------------------------------------------------------------------

extern "C" void STARTSYNC(SyncRecord* sync) {
    if (!sync) {
        return;
    }
    sync_lock(sync);
    sync->position.store(0);
    sync->stepRemainder = 0;
    sync->clockTicks = 0;
    sync->beatTicks = 0;
    sync->heldTicks = 0;
    sync->lastClockPosition = 0;
    for (MidiOutRecord** entry = sync->outputs; *entry; ++entry) {
        (*entry)->lastTime = 0;
    }
    sync_unlock(sync);
    RESTARTSYNC(sync);
    if (sync->mode == SYNCMODE_INTERNAL) {
        // What is due at the start goes out with Start, not a period later.
        sync_lock(sync);
        if (sync->syncState.load() & SYNC_RUNNING) {
            const DWORD position = sync->position.load(std::memory_order_relaxed);
            for (MidiOutRecord** entry = sync->outputs; *entry; ++entry) {
                dispatch_port(sync, *entry, position);
            }
        }
        sync_unlock(sync);
    }
}

extern "C" void RESTARTSYNC(SyncRecord* sync) {
    if (!sync) {
        return;
    }
    set_state(sync, SYNC_ARMED);
    clear_state(sync, SYNC_DONE_POSTED);
    // Periods owed from before the clock last stopped are not counted.
    sync->owedPeriods.store(0);
    if (sync->mode != SYNCMODE_FOLLOW_TRANSPORT) {
        // Start goes out before the clock runs, so no timing clock precedes it.
        send_transport(sync, 0xFA);
        set_state(sync, SYNC_RUNNING);
        if (sync->mode == SYNCMODE_INTERNAL && sync->periodBegun && !start_timer(sync)) {
            OutputDebugString("sync clock: the timer could not be started\n");
        }
    } else {
        if (sync->syncState.load() & SYNC_WAS_RUNNING) {
            set_state(sync, SYNC_RUNNING);
        }
        clear_state(sync, SYNC_WAS_RUNNING);
    }
}

extern "C" void PAUSESYNC(SyncRecord* sync, WORD silence) {
    if (!sync) {
        return;
    }
    sync_lock(sync);
    if (sync->syncState.load() & SYNC_RUNNING) {
        set_state(sync, SYNC_WAS_RUNNING);
    } else {
        clear_state(sync, SYNC_WAS_RUNNING);
    }
    clear_state(sync, SYNC_ARMED | SYNC_RUNNING);
    if (!timer_runs_while_stopped(sync)) {
        kill_timer(sync);
    }
    if (silence) {
        for (MidiOutRecord** entry = sync->outputs; *entry; ++entry) {
            if (wants_transport(sync, *entry, 0xFC)) {
                midiOutShortMsg((*entry)->hMidiOut, 0xFC);
            }
            port_out_silence(*entry);
        }
    }
    sync_unlock(sync);
}

extern "C" void STOPSYNC(SyncRecord* sync) {
    if (!sync) {
        return;
    }
    sync_lock(sync);
    sync->syncState.store(SYNC_BUSY);
    if (!timer_runs_while_stopped(sync)) {
        kill_timer(sync);
    }
    for (MidiOutRecord** entry = sync->outputs; *entry; ++entry) {
        if (wants_transport(sync, *entry, 0xFC)) {
            midiOutShortMsg((*entry)->hMidiOut, 0xFC);
        }
        port_out_flush(*entry);
        port_out_silence(*entry);
    }
    sync_unlock(sync);
}

// ---- tempo and resolution -------------------------------------------------------------------

extern "C" WORD SETTEMPO(SyncRecord* sync, DWORD microsecondsPerQuarter) {
    // The clock keeps tempo * 256 in 32 bits: 24 bits of tempo, as events carry.
    if (!sync || microsecondsPerQuarter == 0 || microsecondsPerQuarter > 0xFFFFFF) {
        return TIMERR_NOCANDO;
    }
    sync->tempo.store(microsecondsPerQuarter * 256);
    if (sync->syncState.load() & SYNC_RUNNING) {
        if (MidiInRecord* input = sync->linkedInput.load()) {
            port_in_record_tempo(input, sync, microsecondsPerQuarter);
        }
    }
    return MMSYSERR_NOERROR;
}

extern "C" DWORD GETTEMPO(SyncRecord* sync) {
    return sync ? sync->tempo.load() / 256 : 0;
}

extern "C" void SETRESOLUTION(SyncRecord* sync, WORD ticksPerQuarter) {
    // No ticks per quarter note would count nothing and post a beat every
    // period; the resolution stays as it is, as it does above 960.
    if (!sync || ticksPerQuarter > SYNC_MAX_RESOLUTION || ticksPerQuarter == 0) {
        return;
    }
    sync_lock(sync);
    sync->resolution.store(ticksPerQuarter);
    sync->ticksPerClock = ticksPerQuarter / 24;
    if (sync->mode <= SYNCMODE_SMPTE24) {
        sync->stepNumerator = sync_step_numerator(sync->mode, sync->period, ticksPerQuarter);
    }
    sync_unlock(sync);
}

extern "C" WORD GETRESOLUTION(SyncRecord* sync) {
    return sync ? sync->resolution.load() : 0;
}
