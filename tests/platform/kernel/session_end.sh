#!/bin/bash
# The end of a program's session, from outside, with the real calendar and
# player: SIGTERM, SIGINT and SIGHUP at several moments (starting, a carol playing
# behind the welcome dialog, a verse box open) end the process within a
# second with exit code 0, the music silenced in the event log, the settings
# saved and no instance file or host image left behind. Then ten calendars
# started at once (one plays, nine end at once without opening their
# device), and a runtime folder that was open to others (refused, nothing
# in it used).
#   session_end.sh SCREEN BIN_DIR OUTPUT_DIR MIDI_FILE
# SCREEN is headless or sdl (sdl runs under xvfb-run, with xdotool).
set -u
screen=$1
bin=$2
out=$3
song=$4
rm -rf "$out" && mkdir -p "$out"
# Background jobs of a script without job control start with SIGINT
# ignored, which the programs rightly keep: job control gives each its own.
set -m

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# A fresh world for one run: Windows directory with the event log as the
# one port of the output sequence ("MIDI Event Log" has the port id 1159),
# a private runtime folder, SDL's dummy audio.
fresh() {
    local dir=$1
    rm -rf "$dir"
    mkdir -p "$dir/windir" "$dir/run"
    chmod 700 "$dir/run"
    printf '[Global]\nConfigOut=1159\n' >"$dir/windir/ZYMMIDI.INI"
}

start() { # DIR PROGRAM [ARGS...]: starts it in the background, sets pid
    local dir=$1 program=$2
    shift 2
    ZYM_WINDIR=$dir/windir XDG_RUNTIME_DIR=$dir/run ZYM_SCREEN=$screen SDL_AUDIODRIVER=dummy \
        ZYM_MIDI_LOG=$dir/midi.log "$bin/$program" "$@" >"$dir/output" 2>&1 &
    pid=$!
}

# Waits up to LIMIT ms for the process to end; sets status and took (ms).
wait_end() {
    local limit=$1 t0
    t0=$(now_ms)
    while kill -0 "$pid" 2>/dev/null && [ $(($(now_ms) - t0)) -lt "$limit" ]; do
        sleep 0.01
    done
    took=$(($(now_ms) - t0))
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        status=killed
    else
        wait "$pid"
        status=$?
    fi
}

# Every note that went on went off again.
all_notes_off() {
    awk '
        NF >= 4 && length($2) == 2 {
            kind = substr($2, 1, 1); ch = substr($2, 2, 1); key = ch " " $3
            if (kind == "9" && $4 != "00") on[key] = 1
            else if (kind == "8" || kind == "9") delete on[key]
            else if (kind == "B" && ($3 == "7B" || $3 == "78"))
                for (k in on) if (index(k, ch " ") == 1) delete on[k]
        }
        END { n = 0; for (k in on) n++; exit n == 0 ? 0 : 1 }' "$1"
}

check_end() { # WHAT DIR [SECTION]: after a signal
    local what=$1 dir=$2 section=${3:-}
    if [ "$status" != 0 ]; then
        fail "$what: exit status $status after $took ms"
        sed 's/^/    /' "$dir/output" | tail -5
        return
    fi
    [ "$took" -lt 1000 ] || fail "$what: ended only after $took ms"
    local left
    left=$(cd "$dir/run" && find . -name '*.instance' -o -name 'zymtask.*' -o -name 'ZYMTEMP.Exe')
    [ -z "$left" ] || fail "$what: left behind: $left"
    if [ -s "$dir/midi.log" ]; then
        all_notes_off "$dir/midi.log" || fail "$what: notes left sounding in the event log"
        tail -1 "$dir/midi.log" | grep -q ' close$' || fail "$what: the event log was never closed"
    fi
    # The library saved the configuration; the program its own section.
    grep -q '^OutThru=' "$dir/windir/ZYMMIDI.INI" ||
        fail "$what: the configuration was not saved: $(tr '\n' ' ' <"$dir/windir/ZYMMIDI.INI")"
    grep -q '^ConfigOut=' "$dir/windir/ZYMMIDI.INI" || fail "$what: the port order was lost"
    if [ -n "$section" ]; then
        grep -q "^\[$section\]" "$dir/windir/ZYMMIDI.INI" ||
            fail "$what: no [$section] saved: $(tr '\n' ' ' <"$dir/windir/ZYMMIDI.INI")"
    fi
    echo "ok: $what: exit 0 after $took ms"
}

# Waits until the event log has at least N lines (the music plays).
wait_music() {
    local dir=$1 lines=$2 i
    for i in $(seq 1 300); do
        [ -f "$dir/midi.log" ] && [ "$(wc -l <"$dir/midi.log")" -ge "$lines" ] && return 0
        sleep 0.02
    done
    return 1
}

window_of() { # the program's desktop window, by its title
    timeout 20 xdotool search --sync --name "$1" | head -1
}

run_case() { # PROGRAM SIGNAL MOMENT
    local program=$1 signal=$2 moment=$3 dir="$out/$1-$2-$3" section
    fresh "$dir"
    if [ "$program" = yulecal ]; then
        section=Yuledays
        start "$dir" yulecal
    else
        section="MIDI Player1"
        start "$dir" zymplay "$song"
    fi
    case $moment in
    starting)
        # As soon as the program is registered as running (its signal
        # handling is in place by then; before it the process is still
        # being loaded and nothing of it exists yet).
        local module=YULECAL i
        [ "$program" = zymplay ] && module=ZYMPLAY
        for i in $(seq 1 500); do
            [ -e "$dir/run/yuledays/$module.$pid.instance" ] && break
            sleep 0.005
        done
        ;;
    playing)
        wait_music "$dir" 20 || fail "$program: no music in the event log"
        ;;
    verse)
        # The welcome dialog answered, a day clicked: its verse box is open
        # while its carol plays.
        local win
        win=$(window_of '^Yuledays$')
        wait_music "$dir" 20 || fail "$program: no music in the event log"
        xdotool mousemove --window "$win" 400 300 key --window "$win" Return
        sleep 0.5
        eval "$(xdotool getwindowgeometry --shell "$win")"
        local lines
        lines=$(wc -l <"$dir/midi.log")
        xdotool mousemove --window "$win" $((WIDTH * 2 / 5 + 40)) $((HEIGHT / 10)) click 1
        wait_music "$dir" $((lines + 10)) || fail "$program: the day's carol did not start"
        sleep 0.3
        ;;
    esac
    kill -"$signal" "$pid"
    wait_end 3000
    # Ended while starting, a program has changed no setting of its own.
    [ "$moment" = starting ] && section=
    check_end "$program SIG$signal while $moment ($screen)" "$dir" "$section"
}

for program in yulecal zymplay; do
    for signal in TERM INT HUP; do
        for moment in starting playing; do
            run_case "$program" "$signal" "$moment"
        done
    done
done
if [ "$screen" = sdl ]; then
    for signal in TERM INT; do
        run_case yulecal "$signal" verse
    done
fi

# The synthesizer as the one port: its audio must not take the signals.
# "Yuledays Synthesizer" has the port id 2072.
dir=$out/synthesizer
fresh "$dir"
printf '[Global]\nConfigOut=2072\n' >"$dir/windir/ZYMMIDI.INI"
start "$dir" zymplay "$song"
sleep 1.5
kill -TERM "$pid"
wait_end 3000
check_end "zymplay SIGTERM playing on the synthesizer ($screen)" "$dir" "MIDI Player1"
grep -q '^ConfigOut=2072$' "$dir/windir/ZYMMIDI.INI" ||
    fail "the synthesizer was not the port: $(tr '\n' ' ' <"$dir/windir/ZYMMIDI.INI")"

# Ten calendars at once: one plays, the nine others end within a second
# with 0 and never open their MIDI device (the event log file is made at
# its first open).
dir=$out/ten
fresh "$dir"
pids=()
t0=$(now_ms)
for i in 0 1 2 3 4 5 6 7 8 9; do
    ZYM_WINDIR=$dir/windir XDG_RUNTIME_DIR=$dir/run ZYM_SCREEN=$screen SDL_AUDIODRIVER=dummy \
        ZYM_MIDI_LOG=$dir/midi.$i.log "$bin/yulecal" >"$dir/output.$i" 2>&1 &
    pids+=($!)
done
ended=0
running=()
while [ $(($(now_ms) - t0)) -lt 1000 ]; do
    sleep 0.05
done
for i in 0 1 2 3 4 5 6 7 8 9; do
    if kill -0 "${pids[$i]}" 2>/dev/null; then
        running+=("$i")
    else
        wait "${pids[$i]}"
        code=$?
        [ "$code" = 0 ] || fail "a second calendar ended with $code"
        [ -e "$dir/midi.$i.log" ] && fail "a second calendar opened its MIDI device"
        ended=$((ended + 1))
    fi
done
[ "${#running[@]}" = 1 ] || fail "${#running[@]} of ten calendars still run after a second"
[ "$ended" = 9 ] || fail "only $ended of ten calendars ended within a second"
for i in "${running[@]}"; do
    for _ in $(seq 1 300); do
        [ -s "$dir/midi.$i.log" ] && break
        sleep 0.02
    done
    [ -s "$dir/midi.$i.log" ] || fail "the calendar that runs does not play"
    pid=${pids[$i]}
    kill -TERM "$pid"
    wait_end 3000
done
[ "$failures" = 0 ] && echo "ok: ten calendars at once: one plays, nine ended at once"

# A runtime folder that was open to others, with a lock file planted in it
# as a link: refused, said so with its name and why, and nothing in it used.
dir=$out/planted
fresh "$dir"
mkdir -p "$dir/run/yuledays"
chmod 0777 "$dir/run/yuledays"
ln -s "$dir/planted-target" "$dir/run/yuledays/YULECAL.lock"
start "$dir" yulecal
sleep 1
kill -TERM "$pid"
wait_end 3000
grep -q "$dir/run/yuledays was open to others" "$dir/output" ||
    fail "the refusal does not name the folder and why: $(cat "$dir/output")"
[ "$(stat -c %a "$dir/run/yuledays")" = 777 ] || fail "the planted folder was changed"
[ -e "$dir/planted-target" ] && fail "the planted lock file was followed"
inside=$(cd "$dir/run/yuledays" && find . -mindepth 1 ! -name YULECAL.lock)
[ -z "$inside" ] || fail "files were made in the planted folder: $inside"
[ -e "$dir/midi.log" ] && fail "the calendar played from a refused runtime folder"
[ "$status" != killed ] || fail "the refused calendar did not end"
[ "$failures" = 0 ] && echo "ok: a runtime folder open to others: refused, named, nothing in it used"

if [ "$failures" = 0 ]; then
    echo "PASS: session ends ($screen)"
    exit 0
fi
echo "FAILED: $failures"
exit 1
