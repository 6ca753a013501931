#!/bin/bash
# The MIDI player, as built, on the headless screen, plays a Standard MIDI
# File to jack_midi_dump through a private JACK server.
#   jack_player_test.sh BUILD_DIR OUTPUT_DIR MODE
# MODE play:     every note and controller arrives, in order, note-ons and
#                note-offs balanced, each within one JACK period and one
#                step of the sync clock of its time;
#      identity: the output sequence the player saved with the dump's port
#                finds it again after the dump restarted as another client;
#      killed:   the server killed while a song plays: the player goes on,
#                says why, ends cleanly, and the next start plays again.
set -u
build=$1
out=$2
mode=$3
. "$(dirname "$0")/jack_common.sh"
begin_test

notes=24
write_smf "$out/song.mid" $notes
dump_port=midi-monitor:input
printf '[Global]\nConfigOut=%s\n' "$(port_id $dump_port)" >"$out/windir/ZYMMIDI.INI"
export ZYM_WINDIR=$out/windir XDG_RUNTIME_DIR=$out/run ZYM_SCREEN=headless \
    SDL_AUDIODRIVER=dummy ZYM_DEBUG=mmsystem

# play NAME: the player plays the song to the dump (log $out/NAME.log);
# returns once the song's last note-off arrived and the player ended.
play() {
    "$build/bin/zymplay" "$out/song.mid" >"$out/$1.log" 2>&1 &
    player=$!
    children="$children $player"
    wait_lines "$out/$1-dump.log" 'note off' $notes 30 ||
        fail "$1: the song's $notes note-offs did not all reach the dump"
    kill -TERM $player
    timeout 10 sh -c "while kill -0 $player 2>/dev/null; do sleep 0.1; done" ||
        fail "$1: the player did not end on SIGTERM"
    wait $player
    ended_cleanly $? || fail "$1: the player's exit status was $status"
}

# 0, or the signal's own 128 + 15: anything else (a crash) is a fault.
ended_cleanly() {
    status=$1
    [ "$status" = 0 ] || [ "$status" = 143 ]
}

# check NAME: the messages at the dump against the song.
check() {
    dump_messages "$out/$1-dump.log" >"$out/$1-got.txt"
    expected_messages $notes >"$out/expected.txt"
    # The same messages in the same order...
    cut -d' ' -f2- "$out/$1-got.txt" >"$out/$1-got-bytes.txt"
    cut -d' ' -f2- "$out/expected.txt" >"$out/expected-bytes.txt"
    cmp -s "$out/$1-got-bytes.txt" "$out/expected-bytes.txt" ||
        fail "$1: the dump's messages differ from the song's: $(diff "$out/expected-bytes.txt" "$out/$1-got-bytes.txt" | head -5)"
    # ... every note-on with its note-off ...
    awk '{ if ($2 ~ /^9/ && $4 != "00") on[$3]++; else if ($2 ~ /^[89]/) on[$3]-- }
         END { for (k in on) if (on[k] != 0) exit 1 }' "$out/$1-got.txt" ||
        fail "$1: note-ons and note-offs do not balance"
    # ... and each at its time, counted from the first: within one period
    # and one 10 ms step of the sync clock.
    paste -d' ' "$out/expected.txt" "$out/$1-got.txt" | awk -v rate=$rate -v period=$period '
        NR == 1 { t0 = $1; f0 = $5 }
        { want = ($1 - t0) * rate / 1000; got = $5 - f0; d = got - want; if (d < 0) d = -d
          if (d > worst) worst = d
          if (d > period + rate / 100) { printf "event %d: %d frames off\n", NR, got - want; bad = 1 } }
        END { printf "worst %d frames\n", worst; exit bad }' >"$out/$1-timing.txt" ||
        fail "$1: timing: $(head -3 "$out/$1-timing.txt")"
}

case $mode in
play)
    start_dump "$out/first-dump.log"
    play first
    check first
    ;;
identity)
    start_dump "$out/first-dump.log"
    play first
    before=$(jack_lsp -u | grep ':input$')
    stop_dump
    # Another client takes the place the dump had, so the dump comes back
    # under another number.
    jack_midiseq Filler 48000 0 60 100 >/dev/null 2>&1 &
    children="$children $!"
    start_dump "$out/second-dump.log"
    after=$(jack_lsp -u | grep ':input$')
    [ "$before" != "$after" ] || fail "the dump came back as the same client ($before)"
    play second
    check second
    ;;
killed)
    notes=200 # long enough to be playing when the server goes
    write_smf "$out/song.mid" $notes
    start_dump "$out/first-dump.log"
    "$build/bin/zymplay" "$out/song.mid" >"$out/first.log" 2>&1 &
    player=$!
    children="$children $player"
    wait_lines "$out/first-dump.log" 'note on' 4 ||
        fail "the song did not start at the dump"
    kill -KILL $jackd_pid
    wait $jackd_pid 2>/dev/null
    jackd_pid=
    # The dump would outlive its server, and a dump of the same name on the
    # next server would share its semaphore with it.
    stop_dump
    sleep 2
    kill -0 $player 2>/dev/null || fail "the player ended when the server went away"
    grep -q 'JACK: the server has gone away' "$out/first.log" ||
        fail "the player did not say that the server went away"
    kill -TERM $player
    timeout 10 sh -c "while kill -0 $player 2>/dev/null; do sleep 0.1; done" ||
        fail "the player hung on SIGTERM after the server went away"
    wait $player
    ended_cleanly $? || fail "the player's exit status was $status after the server went away"
    # The next start, with a server again, plays.
    notes=8
    write_smf "$out/song.mid" $notes
    start_server
    start_dump "$out/second-dump.log"
    play second
    check second
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "PASS: $mode ($(cat "$out"/*-timing.txt 2>/dev/null | tr '\n' ' '))"
