#!/bin/bash
# The player and the calendar for real, under xvfb-run.
#  - The player named a FIFO, or a .mid link to /dev/zero: it refuses the
#    file at once (a box), stays idle, and File > Exit ends it.
#  - The calendar and the player side by side, both with the event log in
#    their port list: the log stays the calendar's (one open, whole lines,
#    times that never go back); the player plays on without it; the port
#    list saved in ZYMMIDI.INI is still the user's afterwards.
#   special_files_e2e.sh BUILD_DIR OUTPUT_DIR SONG.mid
build=$1
out=$2
song=$3
source "$(dirname "$0")/../support/e2e.sh"
fresh_output
# The whole screen in one window: the positions below are its pixels.
printf '[Desktop]\nSingleWindow=1\n' >"$out/windir/WIN.INI"
export ZYM_WINDIR=$out/windir XDG_RUNTIME_DIR=$out/run ZYM_SCREEN=sdl SDL_AUDIODRIVER=dummy
# Here a failure is counted and the next case still runs.
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Waits up to $2 seconds for process $1 to end: status is its exit status,
# or "hung" (then it is killed).
ended() {
    if timeout "$2" sh -c "while kill -0 $1 2>/dev/null; do sleep 0.1; done"; then
        wait "$1"
        status=$?
    else
        kill -9 "$1" 2>/dev/null
        wait "$1" 2>/dev/null
        status=hung
    fi
}

# File > Exit from the player's popup menu.
exit_player() {
    xdotool mousemove --window "$1" 300 200 click 3
    sleep 1
    xdotool key --window "$1" f
    sleep 0.5
    xdotool key --window "$1" x 2>/dev/null
}

cpu_seconds() {
    ps -o times= -p "$1" 2>/dev/null | tr -d ' '
}

mkfifo "$out/fifo.mid"
ln -s /dev/zero "$out/zero.mid"
for name in fifo.mid zero.mid; do
    "$build/bin/zymplay" "$out/$name" >"$out/$name.log" 2>&1 &
    pid=$!
    win=$(timeout 20 xdotool search --sync --pid "$pid" --name . 2>/dev/null | head -1)
    [ -n "$win" ] || fail "$name: the player shows no window"
    sleep 3
    cpu=$(cpu_seconds "$pid")
    [ -n "$cpu" ] && [ "$cpu" -le 2 ] || fail "$name: the player is busy (${cpu:-?} s of CPU in 3 s)"
    import -window root "$out/$name.png" 2>/dev/null
    if [ -n "$win" ]; then
        xdotool key --window "$win" Return
        sleep 1
        exit_player "$win"
    fi
    ended "$pid" 10
    [ "$status" = 0 ] || fail "$name: File > Exit did not end the player (status $status)"
done

# Side by side.
printf '[Global]\nConfigOut=1159\n' >"$ZYM_WINDIR/ZYMMIDI.INI"
export ZYM_MIDI_LOG=$out/midi.log
"$build/bin/yulecal" >"$out/yulecal.log" 2>&1 &
calendar=$!
cwin=$(timeout 20 xdotool search --sync --pid "$calendar" --name '^Yuledays$' 2>/dev/null | head -1)
[ -n "$cwin" ] || fail "the calendar shows no window"
timeout 20 sh -c "until [ -s '$ZYM_MIDI_LOG' ]; do sleep 0.2; done" || fail "the calendar never opened the event log"
"$build/bin/zymplay" "$song" >"$out/zymplay.log" 2>&1 &
player=$!
timeout 20 xdotool search --sync --pid "$player" --name . >/dev/null 2>&1
sleep 1
# The player's window is the one that is not the calendar's.
pwin=$(xdotool search --pid "$player" --name . 2>/dev/null | grep -vx "$cwin" | head -1)
[ -n "$pwin" ] || fail "the player shows no window"
sleep 4
import -window root "$out/side-by-side.png" 2>/dev/null
[ -n "$pwin" ] && exit_player "$pwin"
ended "$player" 10
[ "$status" = 0 ] || fail "File > Exit did not end the player (status $status)"

# The calendar's Exit, from its popup menu.
if [ -n "$cwin" ]; then
    # The player's window went away: the calendar's takes the input again.
    xdotool windowraise "$cwin" windowfocus "$cwin"
    sleep 1
    xdotool mousemove --window "$cwin" 400 300 key --window "$cwin" Return
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$cwin")"
    xdotool mousemove --window "$cwin" 100 $((HEIGHT / 2)) click 3
    sleep 1
    xdotool key --window "$cwin" x
fi
ended "$calendar" 15
[ "$status" = 0 ] || fail "the calendar did not end cleanly (status $status)"

[ "$(grep -c ' open$' "$ZYM_MIDI_LOG")" = 1 ] || fail "the event log was opened more than once"
[ "$(tail -1 "$ZYM_MIDI_LOG" | cut -d' ' -f2)" = close ] || fail "the event log does not end with the calendar's close"
awk '!/^[0-9]+ (open|close|reset|lost [0-9]+|[0-9A-F][0-9A-F]( [0-9A-F][0-9A-F])*)$/ { print "torn line " NR ": " $0; bad = 1 }
     $1 + 0 < last { print "time goes back at line " NR; bad = 1 } { last = $1 + 0 }
     END { exit bad }' "$ZYM_MIDI_LOG" || fail "the event log is not whole"
grep -q '^ConfigOut=1159$' "$ZYM_WINDIR/ZYMMIDI.INI" ||
    fail "the saved port list was lost: $(grep ConfigOut "$ZYM_WINDIR/ZYMMIDI.INI")"

if [ "$failures" != 0 ]; then
    echo "FAIL: $failures check(s) failed (runs in $out)"
    exit 1
fi
echo "PASS: special MIDI files refused at once; the event log stays whole with two programs"
