// The sync clock on the virtual clock: tick arithmetic, beats and timing
// clocks, the dispatch of queued events, refill and done messages,
// transport, sysex waits, and the mode-1 and time-code modes.
#include "port_session.h"

#include "mmsystem/deferred.h"

namespace port_test {
namespace {

constexpr DWORD kQueued = 0x00003320;      // 512 events, sysex off
constexpr DWORD kQueuedClock = 0x00023320; // and timing clock / Start / Stop
constexpr DWORD kQueuedSysex = 0x00013320; // 512 events, 32 sysex buffers of 512

MidiEvent ev(DWORD delta, BYTE status, BYTE d1 = 0, BYTE d2 = 0) {
    return MidiEvent{delta, status, d1, d2, 0};
}

MidiEvent tempo_event(DWORD delta, DWORD microseconds) {
    return MidiEvent{delta, MIDIEVENT_TEMPO, static_cast<BYTE>(microseconds >> 16),
                     static_cast<BYTE>(microseconds >> 8), static_cast<BYTE>(microseconds)};
}

class Clock : public PortSession {
protected:
    void SetUp() override {
        PortSession::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        WORD result = 1;
        run([&] { result = OPENSYNC(&sync, client(), SYNCMODE_INTERNAL, 10); });
        ASSERT_EQ(result, 0);
        ASSERT_NE(sync, nullptr);
    }
    void TearDown() override {
        run([&] {
            for (MidiOutRecord*& port : ports) {
                CLOSEMIDIOUT(&port);
            }
            CLOSESYNC(&sync);
        });
        PortSession::TearDown();
    }
    MidiOutRecord* open_port(WORD device, DWORD flags) {
        MidiOutRecord* port = nullptr;
        WORD result = 1;
        run([&] { result = OPENMIDIOUT(&port, client(), device, sync, flags); });
        EXPECT_EQ(result, 0);
        ports.push_back(port);
        return port;
    }
    void queue(MidiOutRecord* port, const std::vector<MidiEvent>& events) {
        run([&] {
            for (const MidiEvent& e : events) {
                EXPECT_EQ(MIDIOUT(port, &e), 0);
            }
        });
    }
    // Armed, queues filled, started: what the player does.
    void play(MidiOutRecord* port, const std::vector<MidiEvent>& events) {
        run([&] { sync->syncState |= SYNC_ARMED; });
        queue(port, events);
        run([&] { STARTSYNC(sync); });
    }

    SyncRecord* sync = nullptr;
    std::vector<MidiOutRecord*> ports;
};

std::vector<uint64_t> times_of(const std::vector<Posted>& list) {
    std::vector<uint64_t> times;
    for (const Posted& p : list) {
        times.push_back(p.time_us);
    }
    return times;
}

// An internal clock's timer runs only while the clock counts: an open,
// stopped or paused clock wakes nobody.
TEST_F(Clock, OpenSetsDefaultsAndTheTimerRunsOnlyWhileCounting) {
    EXPECT_EQ(GETRESOLUTION(sync), 480);
    EXPECT_EQ(GETTEMPO(sync), 500000u);
    EXPECT_EQ(sync->tempo.load(), 128000000u);
    EXPECT_EQ(sync->stepNumerator, 1228800000u);
    EXPECT_EQ(sync->ticksPerClock, 20);
    EXPECT_EQ(sync->syncState.load(), 0);
    auto timer_pending = [] {
        return win16::mmsystem::DeferredQueue::instance().next_deadline().has_value();
    };
    EXPECT_EQ(sync->timerId, 0);
    EXPECT_FALSE(timer_pending());
    // Opening a live clock again reuses it.
    SyncRecord* before = sync;
    WORD result = 1;
    run([&] { result = OPENSYNC(&sync, client(), SYNC_KEEP, SYNC_KEEP); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sync, before);
    EXPECT_EQ(sync->period, 10);
    run([&] { STARTSYNC(sync); });
    EXPECT_NE(sync->timerId, 0);
    EXPECT_TRUE(timer_pending());
    advance_ms(100);
    EXPECT_EQ(sync->position.load(), 96u);
    run([&] { PAUSESYNC(sync, 0); });
    EXPECT_EQ(sync->timerId, 0);
    EXPECT_FALSE(timer_pending());
    run([&] { RESTARTSYNC(sync); });
    advance_ms(100);
    EXPECT_EQ(sync->position.load(), 192u);
    run([&] { STOPSYNC(sync); });
    EXPECT_EQ(sync->timerId, 0);
    EXPECT_FALSE(timer_pending());
    // A clock that follows the transport counts when Start arrives at
    // interrupt time, so its timer stays.
    run([&] { result = OPENSYNC(&sync, client(), SYNCMODE_FOLLOW_TRANSPORT, SYNC_KEEP); });
    EXPECT_EQ(result, 0);
    EXPECT_NE(sync->timerId, 0);
}

TEST_F(Clock, FivePeriodsAdvanceNineTenNineTenTen) {
    run([&] { STARTSYNC(sync); });
    std::vector<DWORD> steps;
    DWORD last = 0;
    for (int i = 0; i < 5; ++i) {
        advance_ms(10);
        steps.push_back(sync->position.load() - last);
        last = sync->position.load();
    }
    EXPECT_EQ(steps, (std::vector<DWORD>{9, 10, 9, 10, 10}));
}

// A stall must not shift the music: periods the clock could not count
// (task code held the busy bit; the timer thread was held up and its one
// late call stands for several periods) are counted at the next step, so
// every later event keeps its time. Events due during the stall go out at
// that step.
TEST_F(Clock, AStallDoesNotShiftTheMusic) {
    struct Case {
        const char* name;
        bool hold_busy;    // else the timer thread stops and one late call follows
        uint64_t first_ms; // when the note due at 100 ms goes out
    };
    for (const Case c : {Case{"busy bit held by task code", true, 160},
                         Case{"timer thread held up", false, 150}}) {
        SCOPED_TRACE(c.name);
        MidiOutRecord* port = open_port(0, kQueued);
        ASSERT_TRUE(port);
        outputs[0]->clear_records();
        const uint64_t start = win16::kernel::now_us();
        // 960 ticks a second: notes due at 100, 200 and 300 ms.
        play(port, {ev(96, 0x90, 60, 90), ev(96, 0x80, 60, 0), ev(96, 0x90, 62, 90)});
        advance_ms(50);
        if (c.hold_busy) {
            sync->syncState.fetch_or(SYNC_BUSY);
            advance_ms(100);
            sync->syncState.fetch_and(static_cast<WORD>(~SYNC_BUSY));
        } else {
            // As the timer thread does when it wakes 100 ms late: one call
            // for the ten periods, then on along the grid.
            ASSERT_EQ(timeKillEvent(sync->timerId), TIMERR_NOERROR);
            advance_ms(100);
            SYNCTIMER(sync->timerId, 0, reinterpret_cast<DWORD_PTR>(sync), 10, 0);
            sync->timerId =
                timeSetEvent(10, 10, &SYNCTIMER, reinterpret_cast<DWORD_PTR>(sync), TIME_PERIODIC);
        }
        advance_ms(10);
        // 16 periods at 9.6 ticks: the position of 160 ms, nothing lost.
        EXPECT_EQ(sync->position.load(), 153u);
        advance_ms(150);
        EXPECT_EQ(sync->position.load(), 297u);
        const auto records = outputs[0]->records();
        ASSERT_EQ(records.size(), 3u) << describe(records);
        EXPECT_EQ(records[0].time_us, start + c.first_ms * 1000) << describe(records);
        EXPECT_EQ(records[1].time_us, start + 200000) << describe(records);
        EXPECT_EQ(records[2].time_us, start + 300000) << describe(records);
        run([&] {
            STOPSYNC(sync);
            CLOSEMIDIOUT(&ports.back());
        });
        ports.pop_back();
    }
}

// A second at 120 quarter notes a minute: 960 ticks, 48 timing clocks after
// Start, a beat at each quarter note, and the end message once at the first
// step (nothing is queued).
TEST_F(Clock, OneSecondGivesClocksBeatsAndOneDone) {
    MidiOutRecord* port = open_port(0, kQueuedClock);
    MidiOutRecord* plain = open_port(1, kQueued);
    ASSERT_TRUE(port && plain);
    const uint64_t start = win16::kernel::now_us();
    run([&] { STARTSYNC(sync); });
    advance_ms(1000);
    EXPECT_EQ(sync->position.load(), 960u);
    const auto received = shorts(outputs[0]->records());
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front(), (Bytes{0xFA}));
    EXPECT_EQ(std::count(received.begin(), received.end(), Bytes{0xF8}), 48);
    EXPECT_EQ(received.size(), 49u);
    EXPECT_TRUE(outputs[1]->records().empty()) << describe(outputs[1]->records());
    EXPECT_EQ(times_of(posted(WM_SYNC_BEAT)),
              (std::vector<uint64_t>{start + 500000, start + 1000000}))
        << describe(posted());
    EXPECT_EQ(times_of(posted(WM_SYNC_DONE)), (std::vector<uint64_t>{start + 10000}));
    for (const Posted& p : posted()) {
        EXPECT_EQ(p.wParam, 0);
        EXPECT_EQ(p.lParam, reinterpret_cast<LPARAM>(sync));
    }
}

TEST_F(Clock, ResolutionLimits) {
    struct Case {
        WORD given;
        WORD resolution;
        WORD ticksPerClock;
    };
    const Case cases[] = {
        {961, 480, 20}, {960, 960, 40}, {96, 96, 4}, {0, 96, 4}, {24, 24, 1}, {12, 12, 0},
    };
    for (const Case& c : cases) {
        SETRESOLUTION(sync, c.given);
        EXPECT_EQ(GETRESOLUTION(sync), c.resolution) << c.given;
        EXPECT_EQ(sync->ticksPerClock, c.ticksPerClock) << c.given;
        EXPECT_EQ(sync->stepNumerator, 10ull * c.resolution * 256000) << c.given;
    }
    SETRESOLUTION(nullptr, 96);
    EXPECT_EQ(GETRESOLUTION(nullptr), 0);
}

// Below 24 ticks per quarter note there is no whole tick per timing clock:
// the clock counts on and sends none.
TEST_F(Clock, ResolutionBelowTwentyFourSendsNoTimingClock) {
    MidiOutRecord* port = open_port(0, kQueuedClock);
    ASSERT_TRUE(port);
    run([&] {
        SETRESOLUTION(sync, 12);
        STARTSYNC(sync);
    });
    advance_ms(1000);
    EXPECT_EQ(sync->position.load(), 24u);
    EXPECT_EQ(shorts(outputs[0]->records()), (std::vector<Bytes>{{0xFA}}));
    EXPECT_EQ(posted(WM_SYNC_BEAT).size(), 2u);
}

TEST_F(Clock, TempoLimits) {
    struct Case {
        DWORD given;
        WORD result;
        DWORD after;
    };
    const Case cases[] = {
        {0, TIMERR_NOCANDO, 500000},
        {1000000, 0, 1000000},
        {0x1000000, TIMERR_NOCANDO, 1000000},
        {0xFFFFFF, 0, 0xFFFFFF},
        {1, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SETTEMPO(sync, c.given), c.result) << c.given;
        EXPECT_EQ(GETTEMPO(sync), c.after) << c.given;
    }
    EXPECT_EQ(SETTEMPO(nullptr, 500000), TIMERR_NOCANDO);
    EXPECT_EQ(GETTEMPO(nullptr), 0u);
}

// Event times are deltas from the event before on the same port; one of
// time 0 goes in the same step as the one before it.
TEST_F(Clock, QueuedEventsGoAtTheirStep) {
    MidiOutRecord* port = open_port(0, kQueued);
    ASSERT_TRUE(port);
    const uint64_t start = win16::kernel::now_us();
    play(port, {ev(5, 0x90, 60, 90), ev(0, 0x80, 60, 0), ev(20, 0x90, 62, 90), ev(1, 0x80, 62)});
    advance_ms(60);
    const auto records = outputs[0]->records();
    ASSERT_EQ(records.size(), 4u) << describe(records);
    // Position after each step: 9, 19, 28, ...; due at 5, 5, 25, 26.
    const uint64_t expected[] = {start + 10000, start + 10000, start + 30000, start + 30000};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].time_us, expected[i]) << describe(records);
    }
    EXPECT_EQ(port->lastTime, 26u);
}

// What is due at the start goes out with the start, not a period later;
// the rest keeps to its step.
TEST_F(Clock, EventsDueAtTheStartGoOutAtTheStart) {
    MidiOutRecord* port = open_port(0, kQueued);
    ASSERT_TRUE(port);
    const uint64_t start = win16::kernel::now_us();
    play(port, {ev(0, 0x90, 60, 90), ev(0, 0x90, 64, 90), ev(0, 0x90, 67, 90), ev(5, 0x80, 60)});
    const auto atStart = outputs[0]->records();
    ASSERT_EQ(atStart.size(), 3u) << describe(atStart);
    for (const auto& record : atStart) {
        EXPECT_EQ(record.time_us, start) << describe(atStart);
    }
    advance_ms(10);
    const auto records = outputs[0]->records();
    ASSERT_EQ(records.size(), 4u) << describe(records);
    EXPECT_EQ(records[3].time_us, start + 10000);
    EXPECT_EQ(port->lastTime, 5u);
}

// Panic and local control go out at once even while a song is queued.
TEST_F(Clock, ImmediateEventsBypassTheQueue) {
    MidiOutRecord* port = open_port(0, kQueued);
    ASSERT_TRUE(port);
    play(port, {ev(480, 0x90, 60, 90)});
    const MidiEvent now = ev(MIDIEVENT_IMMEDIATE, 0xB0, 122, 0);
    EXPECT_EQ(MIDIOUT(port, &now), 0);
    EXPECT_EQ(port->queueCount.load(), 1);
    EXPECT_EQ(shorts(outputs[0]->records()), (std::vector<Bytes>{{0xB0, 122, 0}}));
}

TEST_F(Clock, RingHoldsItsCapacityAndTakesOneMoreAfterADispatch) {
    MidiOutRecord* port = open_port(0, 0x00000000); // 64 events
    ASSERT_TRUE(port);
    run([&] { sync->syncState |= SYNC_ARMED; });
    for (int i = 0; i < 64; ++i) {
        const MidiEvent e = ev(i == 0 ? 0 : 100, 0xB0, 1, static_cast<BYTE>(i));
        EXPECT_EQ(MIDIOUT(port, &e), 0) << i;
    }
    const MidiEvent extra = ev(100, 0xB0, 1, 99);
    EXPECT_EQ(MIDIOUT(port, &extra), PORTERR_REFUSED);
    EXPECT_EQ(port->queueCount.load(), 64);
    EXPECT_EQ(port->queueWrite.load(), 64);
    run([&] { STARTSYNC(sync); });
    advance_ms(10);
    EXPECT_EQ(port->queueCount.load(), 63);
    EXPECT_EQ(MIDIOUT(port, &extra), 0);
    EXPECT_EQ(MIDIOUT(port, &extra), PORTERR_REFUSED);
    EXPECT_EQ(port->queueWrite.load(), 0); // wrapped after slot 64
}

// The refill is asked for exactly when the count, before the event just
// sent, is a quarter of the capacity: 128 of 512.
TEST_F(Clock, RefillIsPostedAtAQuarterOfTheCapacity) {
    MidiOutRecord* port = open_port(0, kQueued);
    ASSERT_TRUE(port);
    std::vector<MidiEvent> events;
    for (int i = 0; i < 512; ++i) {
        events.push_back(ev(i == 384 ? 100 : 0, 0xB0, 7, static_cast<BYTE>(i & 0x7F)));
    }
    const uint64_t start = win16::kernel::now_us();
    run([&] { sync->syncState |= SYNC_ARMED; });
    queue(port, events);
    const MidiEvent more = ev(0, 0xB0, 7, 0);
    EXPECT_EQ(MIDIOUT(port, &more), PORTERR_REFUSED);
    run([&] { STARTSYNC(sync); });
    EXPECT_EQ(port->queueCount.load(), 128); // the first 384 are due at the start
    advance_ms(10);
    EXPECT_EQ(port->queueCount.load(), 128);
    EXPECT_TRUE(posted(WM_PORT_REFILL).empty());
    advance_ms(200);
    const auto refills = posted(WM_PORT_REFILL);
    ASSERT_EQ(refills.size(), 1u) << describe(posted());
    EXPECT_EQ(refills[0].time_us, start + 110000); // position 105 >= 100
    EXPECT_EQ(refills[0].lParam, reinterpret_cast<LPARAM>(port));
    EXPECT_EQ(shorts(outputs[0]->records()).size(), 512u);
}

// What the framework's player does: fill the queue until it refuses, refill
// on every WM_PORT_REFILL, and take WM_SYNC_DONE as the end. Every event
// reaches the device at the first step whose position has reached its
// tick: at 96 ticks per quarter note and 120 a minute the position after k
// periods of 10 ms is floor(1.92 k).
TEST_F(Clock, RefilledSongPlaysEveryEventAtItsStep) {
    MidiOutRecord* port = open_port(0, 0x00013320);
    ASSERT_TRUE(port);
    std::vector<MidiEvent> song;
    std::vector<uint64_t> ticks;
    uint64_t tick = 0;
    for (int i = 0; i < 2000; ++i) {
        const DWORD delta = (i * 7) % 5; // 0, 2, 4, 1, 3, ...
        tick += delta;
        song.push_back(ev(delta, static_cast<BYTE>(i % 2 ? 0x80 : 0x90), 60, i % 2 ? 0 : 100));
        ticks.push_back(tick);
    }
    size_t next = 0;
    auto fill = [&] {
        while (next < song.size() && MIDIOUT(port, &song[next]) == 0) {
            ++next;
        }
    };
    on_message(WM_PORT_REFILL, [&](LPARAM) { fill(); });
    const uint64_t start = win16::kernel::now_us();
    run([&] {
        sync->syncState |= SYNC_ARMED;
        FLUSHMIDIOUT(port);
        fill();
        SETRESOLUTION(sync, 96);
        STARTSYNC(sync);
    });
    EXPECT_EQ(next, 512u);
    advance_ms(tick * 100 / 192 * 10 + 100);
    EXPECT_EQ(next, song.size());
    const auto records = outputs[0]->records();
    ASSERT_EQ(records.size(), song.size());
    for (size_t i = 0; i < song.size(); ++i) {
        uint64_t k = 0;
        while (k * 192 / 100 < ticks[i]) {
            ++k;
        }
        ASSERT_EQ(records[i].time_us, start + k * 10000)
            << "event " << i << " at tick " << ticks[i];
    }
    EXPECT_EQ(posted(WM_SYNC_DONE).size(), 1u);
    EXPECT_GE(posted(WM_PORT_REFILL).size(), 3u);
}

TEST_F(Clock, DoneIsPostedOnceUntilRestart) {
    MidiOutRecord* port = open_port(0, kQueued);
    ASSERT_TRUE(port);
    const uint64_t start = win16::kernel::now_us();
    play(port, {ev(0, 0x90, 60, 90)});
    advance_ms(100);
    // The note went with the start; the first step finds every queue empty.
    EXPECT_EQ(times_of(posted(WM_SYNC_DONE)), (std::vector<uint64_t>{start + 10000}));
    run([&] { RESTARTSYNC(sync); });
    advance_ms(100);
    EXPECT_EQ(times_of(posted(WM_SYNC_DONE)),
              (std::vector<uint64_t>{start + 10000, start + 110000}));
    // The clock runs on after the end message.
    EXPECT_EQ(sync->position.load(), 192u);
}

// Nothing overtakes a long message: short messages queued behind a sysex
// buffer wait until the device has handed every buffer back, and the end
// message waits too.
TEST_F(Clock, ShortMessagesWaitForSysexWithTheDevice) {
    MidiOutRecord* port = open_port(0, kQueuedSysex);
    ASSERT_TRUE(port);
    outputs[0]->hold_long_buffers(true);
    play(port, {ev(0, MIDIEVENT_SYSEX, 0xF0), ev(0, MIDIEVENT_SYSEX, 0x7E),
                ev(0, MIDIEVENT_SYSEX, 0xF7), ev(0, 0x90, 60, 90)});
    advance_ms(100);
    auto records = outputs[0]->records();
    ASSERT_EQ(records.size(), 1u) << describe(records);
    EXPECT_EQ(records[0].kind, Kind::Long);
    EXPECT_EQ(port->queueCount.load(), 1);
    EXPECT_EQ(sync->pendingSysex.load(), 1);
    EXPECT_TRUE(posted(WM_SYNC_DONE).empty());
    outputs[0]->hold_long_buffers(false);
    advance_ms(30);
    records = outputs[0]->records();
    ASSERT_EQ(records.size(), 2u) << describe(records);
    EXPECT_EQ(records[1].bytes, (Bytes{0x90, 60, 90}));
    EXPECT_EQ(sync->pendingSysex.load(), 0);
    EXPECT_EQ(posted(WM_SYNC_DONE).size(), 1u);
}

// A queued sysex byte that finds every buffer with the device waits for one
// to come back instead of being lost.
TEST_F(Clock, SysexByteWaitsForAFreeBuffer) {
    MidiOutRecord* port = open_port(0, 0x00013001); // one buffer of 64 bytes
    ASSERT_TRUE(port);
    ASSERT_EQ(port->sysexTotal, 1);
    outputs[0]->hold_long_buffers(true);
    const Bytes first = {0xF0, 0x01, 0x02, 0xF7};
    const Bytes second = {0xF0, 0x03, 0x04, 0x05, 0xF7};
    std::vector<MidiEvent> events;
    for (const Bytes* m : {&first, &second}) {
        for (BYTE b : *m) {
            events.push_back(ev(0, MIDIEVENT_SYSEX, b));
        }
    }
    play(port, events);
    advance_ms(50);
    EXPECT_EQ(port->queueCount.load(), 5);
    outputs[0]->hold_long_buffers(false);
    advance_ms(50);
    const auto records = outputs[0]->records();
    ASSERT_EQ(records.size(), 2u) << describe(records);
    EXPECT_EQ(records[0].bytes, first);
    EXPECT_EQ(records[1].bytes, second);
}

TEST_F(Clock, PauseSilencesOnlyWhenAskedAndRestartSendsStart) {
    MidiOutRecord* port = open_port(0, kQueuedClock);
    ASSERT_TRUE(port);
    play(port, {ev(0, 0x90, 64, 100), ev(960, 0x80, 64)});
    advance_ms(10);
    outputs[0]->clear_records();

    run([&] { PAUSESYNC(sync, 0); });
    EXPECT_TRUE(outputs[0]->records().empty()) << describe(outputs[0]->records());
    EXPECT_EQ(sync->syncState.load(), SYNC_WAS_RUNNING);
    const DWORD position = sync->position.load();
    advance_ms(50);
    EXPECT_EQ(sync->position.load(), position);

    run([&] { RESTARTSYNC(sync); });
    run([&] { PAUSESYNC(sync, 1); });
    auto records = outputs[0]->records();
    ASSERT_EQ(records.size(), 4u) << describe(records);
    EXPECT_EQ(records[0].bytes, (Bytes{0xFA}));
    EXPECT_EQ(records[1].bytes, (Bytes{0xFC}));
    EXPECT_EQ(records[2].bytes, (Bytes{0x90, 64, 0}));
    EXPECT_EQ(records[3].kind, Kind::Reset);
    // The queue is kept: play continues where it stopped.
    EXPECT_EQ(port->queueCount.load(), 1);
    outputs[0]->clear_records();
    run([&] { RESTARTSYNC(sync); });
    advance_ms(1100);
    records = outputs[0]->records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].bytes, (Bytes{0xFA}));
    EXPECT_EQ(port->queueCount.load(), 0);
}

TEST_F(Clock, StopFlushesSendsStopAndResets) {
    MidiOutRecord* port = open_port(0, kQueuedClock);
    ASSERT_TRUE(port);
    play(port, {ev(0, 0x90, 64, 100), ev(960, 0x80, 64)});
    advance_ms(10);
    outputs[0]->clear_records();
    run([&] { STOPSYNC(sync); });
    EXPECT_EQ(sync->syncState.load(), 0);
    EXPECT_EQ(port->queueCount.load(), 0);
    const auto records = outputs[0]->records();
    ASSERT_EQ(records.size(), 3u) << describe(records);
    EXPECT_EQ(records[0].bytes, (Bytes{0xFC}));
    EXPECT_EQ(records[1].bytes, (Bytes{0x90, 64, 0}));
    EXPECT_EQ(records[2].kind, Kind::Reset);
}

// A tempo event is applied from the step after it and never sent; a tempo
// of 0 means nothing.
TEST_F(Clock, QueuedTempoEventsChangeTheTempo) {
    MidiOutRecord* port = open_port(0, kQueued);
    ASSERT_TRUE(port);
    play(port, {tempo_event(0, 250000), tempo_event(0, 0), ev(1000, 0x90, 60, 1)});
    // Due at the start, the tempo holds from the first step on.
    EXPECT_EQ(GETTEMPO(sync), 250000u);
    advance_ms(10);
    EXPECT_EQ(sync->position.load(), 19u);
    advance_ms(10);
    EXPECT_EQ(sync->position.load(), 38u); // 19.2, then 0.2 carried + 19.2
    EXPECT_TRUE(outputs[0]->records().empty()) << describe(outputs[0]->records());
}

TEST_F(Clock, ClosingAPortKeepsTheOthersInOrder) {
    MidiOutRecord* a = open_port(0, kQueued);
    MidiOutRecord* b = open_port(1, kQueued);
    MidiOutRecord* c = open_port(2, kQueued);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(sync->outputs[0], a);
    EXPECT_EQ(sync->outputs[1], b);
    EXPECT_EQ(sync->outputs[2], c);
    EXPECT_EQ(sync->outputs[3], nullptr);
    run([&] { CLOSEMIDIOUT(&ports[1]); });
    EXPECT_EQ(sync->outputs[0], a);
    EXPECT_EQ(sync->outputs[1], c);
    EXPECT_EQ(sync->outputs[2], nullptr);
}

// Once its clock is closed a port sends at once, and no record refers to
// the released clock.
TEST_F(Clock, ClosingTheClockUnlinksItsPorts) {
    MidiOutRecord* port = open_port(0, kQueued);
    MidiInRecord* input = nullptr;
    WORD result = 1;
    run([&] { result = OPENMIDIIN(&input, client(), 0, sync, 0x00023320); });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(sync->linkedInput.load(), input);
    run([&] { result = CLOSESYNC(&sync); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sync, nullptr);
    EXPECT_EQ(port->syncRecord.load(), nullptr);
    EXPECT_EQ(input->syncRecord.load(), nullptr);
    const MidiEvent e = ev(480, 0x90, 60, 1);
    EXPECT_EQ(MIDIOUT(port, &e), 0);
    EXPECT_EQ(shorts(outputs[0]->records()), (std::vector<Bytes>{{0x90, 60, 1}}));
    run([&] {
        STARTMIDIIN(input);
        CLOSEMIDIIN(&input);
    });
}

TEST_F(Clock, NullRecordsAreAccepted) {
    STARTSYNC(nullptr);
    STOPSYNC(nullptr);
    PAUSESYNC(nullptr, 1);
    RESTARTSYNC(nullptr);
    SyncRecord* none = nullptr;
    EXPECT_EQ(CLOSESYNC(&none), 0);
}

// Mode 1: Start, Continue and Stop from the linked input steer the running
// bit while the clock is armed; the clock runs ahead to one tick short of
// the next timing-clock boundary and holds there.
class FollowingClock : public PortSession {
protected:
    void SetUp() override {
        PortSession::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        WORD result = 1;
        run([&] {
            result = OPENSYNC(&sync, client(), SYNCMODE_FOLLOW_TRANSPORT, 10);
            if (result == 0) {
                result = OPENMIDIIN(&input, client(), 0, sync, 0x00023320);
            }
            if (result == 0) {
                result = STARTMIDIIN(input);
            }
        });
        ASSERT_EQ(result, 0);
    }
    void TearDown() override {
        run([&] {
            CLOSEMIDIIN(&input);
            CLOSESYNC(&sync);
        });
        PortSession::TearDown();
    }
    SyncRecord* sync = nullptr;
    MidiInRecord* input = nullptr;
};

TEST_F(FollowingClock, TransportFromTheInputSteersTheClock) {
    run([&] { STARTSYNC(sync); });
    EXPECT_EQ(sync->syncState.load(), SYNC_ARMED);
    advance_ms(30);
    EXPECT_EQ(sync->position.load(), 0u);

    inputs[0]->feed({0xFA});
    settle();
    EXPECT_TRUE(posted(MM_MIM_DATA).empty()) << describe(posted());
    EXPECT_TRUE(sync->syncState.load() & SYNC_RUNNING);
    std::vector<DWORD> positions;
    for (int i = 0; i < 5; ++i) {
        advance_ms(10);
        positions.push_back(sync->position.load());
    }
    EXPECT_EQ(positions, (std::vector<DWORD>{9, 19, 19, 19, 19}));
    EXPECT_TRUE(sync->syncState.load() & SYNC_HOLD);
    EXPECT_GT(sync->heldTicks, 19u);

    inputs[0]->feed({0xFC});
    settle();
    EXPECT_FALSE(sync->syncState.load() & SYNC_RUNNING);
    run([&] { STOPSYNC(sync); });
    EXPECT_EQ(sync->syncState.load(), 0);

    // Not armed: Start is an ordinary message for the client.
    inputs[0]->feed({0xFA});
    settle();
    EXPECT_EQ(posted(MM_MIM_DATA).size(), 1u);
    EXPECT_FALSE(sync->syncState.load() & SYNC_RUNNING);
}

// An external timing clock, once registered, moves the clock to the next
// boundary at once and the count starts afresh from there.
TEST_F(FollowingClock, ArrivedTimingClockJumpsToTheBoundary) {
    run([&] { STARTSYNC(sync); });
    inputs[0]->feed({0xFA});
    settle();
    advance_ms(10);
    EXPECT_EQ(sync->position.load(), 9u);
    sync->syncState |= SYNC_CLOCK_ARRIVED;
    advance_ms(10);
    EXPECT_EQ(sync->position.load(), 20u);
    EXPECT_EQ(sync->lastClockPosition, 20u);
    EXPECT_FALSE(sync->syncState.load() & SYNC_CLOCK_ARRIVED);
    advance_ms(10);
    EXPECT_EQ(sync->position.load(), 29u); // 9.6 afresh, no fraction carried
}

TEST_F(FollowingClock, RestartRunsOnlyIfItWasRunning) {
    run([&] { STARTSYNC(sync); });
    inputs[0]->feed({0xFB});
    inputs[0]->feed({0xFC});
    settle();
    run([&] { PAUSESYNC(sync, 0); });
    EXPECT_EQ(sync->syncState.load(), 0);
    run([&] { RESTARTSYNC(sync); });
    EXPECT_EQ(sync->syncState.load(), SYNC_ARMED);

    inputs[0]->feed({0xFB});
    settle();
    run([&] { PAUSESYNC(sync, 0); });
    EXPECT_EQ(sync->syncState.load(), SYNC_WAS_RUNNING);
    run([&] { RESTARTSYNC(sync); });
    EXPECT_EQ(sync->syncState.load(), SYNC_ARMED | SYNC_RUNNING);
    // No Start goes out in this mode: the clock follows the transport.
    EXPECT_TRUE(posted(MM_MIM_DATA).empty()) << describe(posted());
}

// With no ticks per clock there is no boundary to run to: the clock holds
// where it is rather than jumping.
TEST_F(FollowingClock, ResolutionBelowTwentyFourHoldsInPlace) {
    run([&] {
        SETRESOLUTION(sync, 12);
        STARTSYNC(sync);
    });
    inputs[0]->feed({0xFA});
    settle();
    advance_ms(50);
    EXPECT_EQ(sync->position.load(), 0u);
    EXPECT_TRUE(sync->syncState.load() & SYNC_HOLD);
}

TEST_F(PortSession, TimeCodeModesStartNoTimer) {
    struct Case {
        WORD mode;
        uint64_t quarterFrame;
    };
    const Case cases[] = {{2, 2133333}, {3, 2135467}, {4, 2560000}, {5, 2666667}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SyncRecord* sync = nullptr;
        WORD result = 1;
        run([&] { result = OPENSYNC(&sync, client(), c.mode, 10); });
        ASSERT_EQ(result, 0);
        EXPECT_EQ(sync->timerId, 0);
        EXPECT_EQ(sync->period, SYNC_TIMECODE_PERIOD);
        EXPECT_EQ(sync->stepNumerator, 480 * c.quarterFrame);
        run([&] {
            SETRESOLUTION(sync, 96);
            STARTSYNC(sync);
        });
        EXPECT_EQ(sync->stepNumerator, 96 * c.quarterFrame);
        advance_ms(1000);
        EXPECT_EQ(sync->position.load(), 0u);
        run([&] { result = CLOSESYNC(&sync); });
        EXPECT_EQ(result, 0);
    }
    SyncRecord* sync = nullptr;
    WORD result = 0;
    run([&] { result = OPENSYNC(&sync, client(), 6, 10); });
    EXPECT_EQ(result, TIMERR_NOCANDO);
    ASSERT_NE(sync, nullptr); // kept for the caller to close
    EXPECT_EQ(sync->timerId, 0);
    run([&] { result = CLOSESYNC(&sync); });
    EXPECT_EQ(result, 0);
}

} // namespace
} // namespace port_test
