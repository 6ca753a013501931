#!/bin/bash
# The X server goes away under the calendar while a carol plays: the
# calendar ends as a quit does, at once and with exit status 0, its notes
# silenced and its port closed in the event log and its settings written.
# The server is this script's own (Xvfb picks a free display and names it
# on a pipe), as it must be killed here.
#   lost_display_test.sh CALENDAR OUTPUT_DIR
set -u
program=$1
out=$2
rm -rf "$out" && mkdir -p "$out/windir" "$out/run"
chmod 700 "$out/run"
xvfb= pid=
fail() {
    echo "FAIL: $*"
    for f in "$out"/*.log; do sed "s|^|  $(basename "$f"): |" "$f" | tail -12; done
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    [ -n "$xvfb" ] && kill -9 "$xvfb" 2>/dev/null
    exit 1
}
wait_for() { # seconds, what, command...
    local seconds=$1 what=$2
    shift 2
    timeout "$seconds" sh -c "until $*; do sleep 0.1; done" || fail "$what"
}

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 20 number <&3 || fail "Xvfb did not start"
export DISPLAY=:$number

printf '[Global]\nConfigOut=1159\n' >"$out/windir/ZYMMIDI.INI"
ZYM_WINDIR=$out/windir XDG_RUNTIME_DIR=$out/run ZYM_SCREEN=sdl SDL_AUDIODRIVER=dummy \
    ZYM_MIDI_LOG=$out/midi.log "$program" >"$out/calendar.log" 2>&1 &
pid=$!
win=$(timeout 20 xdotool search --sync --name '^Yuledays$' | head -1)
[ -n "$win" ] || fail "no window titled Yuledays"
wait_for 20 "the start-up carol never reached the event log" "[ -s '$out/midi.log' ]"
sleep 1
xdotool key Return
sleep 0.5
lines=$(wc -l <"$out/midi.log")
xdotool mousemove 500 400 click 1
wait_for 10 "no carol after the day click" \
    "tail -n +$((lines + 1)) '$out/midi.log' | grep -q '^[0-9]* 9[0-9A-F] [0-9A-F][0-9A-F] [1-7]'"
sleep 0.5

kill -KILL "$xvfb"
wait "$xvfb" 2>/dev/null
xvfb=
wait_for 5 "the calendar did not end within five seconds of losing its display" "! kill -0 $pid 2>/dev/null"
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || fail "exit status $status after the display went away"
grep -q 'the display went away' "$out/calendar.log" || fail "no word of the lost display"
grep -qi 'deadlock\|abort\|terminate' "$out/calendar.log" && fail "an abort on the way out"
tail -1 "$out/midi.log" | grep -q ' close$' || fail "the port was not closed last: $(tail -1 "$out/midi.log")"
# Every note that sounded was silenced: note-ons and note-offs pair up per
# channel and key (a note-on of velocity 0 is a note-off).
awk '$2 ~ /^9/ && $4 != "00" { on[substr($2, 2) $3]++ }
     ($2 ~ /^8/ || ($2 ~ /^9/ && $4 == "00")) { if (on[substr($2, 2) $3] > 0) on[substr($2, 2) $3]-- }
     $2 == "reset" { for (k in on) on[k] = 0 }
     END { for (k in on) if (on[k] > 0) { print "sounding: " k; bad = 1 } exit bad }' "$out/midi.log" ||
    fail "notes left sounding in the event log"
grep -q '^PortSeq=0' "$out/windir/ZYMMIDI.INI" || fail "the settings were not written"
echo "PASS: the display went away, the calendar ended with status 0, notes off, port closed, settings written"
