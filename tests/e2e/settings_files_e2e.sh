#!/bin/bash
# The calendar for real, under xvfb-run, with settings files that are not
# plain files of the user's: each run must start (the window, the welcome
# dialog answered, Exit from the popup menu ending it with status 0), tell a
# file it cannot use in one line on standard error, and leave what the user
# protected, linked or could not plug in this time as it was.
#   settings_files_e2e.sh BUILD_DIR OUTPUT_DIR
set -u
build=$1
out=$2
program=$build/bin/yulecal
rm -rf "$out" && mkdir -p "$out"
failures=0
pid=

fail() {
    echo "FAIL: $case: $*"
    [ -f "$dir/stderr" ] && sed 's/^/  stderr: /' "$dir/stderr" | tail -5
    failures=$((failures + 1))
}

# A fresh folder for one run: windir/ and run/; the event log is the one
# port of the output sequence ("MIDI Event Log" has the port id 1159).
new_case() {
    case=$1
    dir=$out/$case
    mkdir -p "$dir/windir" "$dir/run"
    chmod 700 "$dir/run"
    ini=$dir/windir/ZYMMIDI.INI
    log=$dir/midi.log
    audio=dummy
}

# Starts the calendar, answers what it shows (a box, the welcome dialog),
# and chooses Exit from its popup menu. Sets status (or "hung").
run_calendar() {
    # The whole screen in one window titled Yuledays, whatever box shows
    # first; not where the case makes WIN.INI itself.
    [ -e "$dir/windir/WIN.INI" ] || [ -L "$dir/windir/WIN.INI" ] ||
        printf '[Desktop]\nSingleWindow=1\n' >"$dir/windir/WIN.INI"
    ZYM_WINDIR=$dir/windir XDG_RUNTIME_DIR=$dir/run ZYM_SCREEN=sdl SDL_AUDIODRIVER=$audio \
        ZYM_MIDI_LOG=$log "$program" >"$dir/stdout" 2>"$dir/stderr" &
    pid=$!
    status=hung
    local win
    win=$(timeout 20 xdotool search --sync --pid "$pid" --name '^Yuledays$' 2>/dev/null | head -1)
    if [ -z "$win" ]; then
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return
    fi
    sleep 3
    # A box first (MIDI disabled), then the welcome dialog: Enter for each.
    xdotool mousemove --window "$win" 400 300 key --window "$win" Return
    sleep 2
    xdotool key --window "$win" Return
    sleep 1
    local HEIGHT=600
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool mousemove --window "$win" 100 $((HEIGHT / 2)) click 3
    sleep 1
    xdotool key --window "$win" x
    if timeout 15 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done"; then
        wait "$pid"
        status=$?
    else
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
}

expect_started() {
    [ "$status" = 0 ] || fail "the calendar did not start and end cleanly (status $status)"
}

expect_log_used() {
    grep -q '^[0-9]* open$' "$log" 2>/dev/null || fail "the event log was never opened"
}

# One line on standard error, naming the file and saying what it is.
expect_told() {
    local file=$1 what=$2
    [ "$(wc -l <"$dir/stderr")" = 1 ] || fail "not one line on standard error"
    grep -qF "$file" "$dir/stderr" || fail "standard error does not name $file"
    grep -qF "$what" "$dir/stderr" || fail "standard error does not say \"$what\""
}

# --- ZYMMIDI.INI and WIN.INI as a directory and as a FIFO ------------------
for name in ZYMMIDI.INI WIN.INI; do
    for kind in directory fifo; do
        new_case "$name-$kind"
        [ "$name" = WIN.INI ] && printf '[Global]\nConfigOut=1159\n' >"$ini"
        target=$dir/windir/$name
        if [ "$kind" = directory ]; then
            mkdir "$target"
            what="is a directory"
        else
            mkfifo "$target"
            what="is not a regular file"
        fi
        run_calendar
        expect_started
        expect_told "$target" "$what"
        [ "$name" = WIN.INI ] && expect_log_used
        if [ "$kind" = directory ]; then
            [ -d "$target" ] || fail "$name is no longer a directory"
        else
            [ -p "$target" ] || fail "$name is no longer a FIFO"
        fi
    done
done

# --- the event log's file is a FIFO: the log is refused, the rest goes on ---
new_case log-fifo
printf '[Global]\nConfigOut=1159\n' >"$ini"
mkfifo "$log"
run_calendar
expect_started
expect_told "$log" "is not a regular file"
grep -q '^ConfigOut=1159$' "$ini" || fail "the saved port list was lost: $(grep ConfigOut "$ini")"

# --- a read-only ZYMMIDI.INI is not written ----------------------------------
new_case read-only
printf '[Global]\nConfigOut=1159\n' >"$ini"
cp "$ini" "$dir/before"
chmod 0444 "$ini"
run_calendar
expect_started
expect_log_used
expect_told "$ini" "is read-only"
cmp -s "$ini" "$dir/before" || fail "the read-only file was written"
[ "$(stat -c %a "$ini")" = 444 ] || fail "the mode changed to $(stat -c %a "$ini")"

# --- a linked ZYMMIDI.INI is written through to its target -------------------
new_case link
mkdir -p "$dir/store"
printf '; mine\n[Global]\nConfigOut=1159\n' >"$dir/store/real.ini"
ln -s ../store/real.ini "$ini"
run_calendar
expect_started
expect_log_used
[ -s "$dir/stderr" ] && fail "something on standard error"
[ -L "$ini" ] || fail "ZYMMIDI.INI is no longer a link"
[ "$(readlink "$ini")" = ../store/real.ini ] || fail "the link now leads to $(readlink "$ini")"
grep -q '^PortSeq=0$' "$dir/store/real.ini" || fail "the target did not get the settings"
head -1 "$dir/store/real.ini" | grep -q '^; mine$' || fail "the target lost its own lines"
[ "$(ls "$dir/store" "$dir/windir" | grep -c '\.ini\.\|INI\.')" = 0 ] || fail "temporary files left"

# --- a port that is not there this time --------------------------------------
# No event log this run, and no sound for the synthesizer: no port opens,
# MIDI is off for the run, and the user's port list is kept for the next.
new_case absent-port
printf '[Global]\nConfigOut=1159\n' >"$ini"
log=
audio=none-such
run_calendar
expect_started
grep -q '^ConfigOut=1159$' "$ini" || fail "the saved port list was lost: $(grep ConfigOut "$ini")"

if [ "$failures" != 0 ]; then
    echo "FAIL: $failures check(s) failed (runs in $out)"
    exit 1
fi
echo "PASS: the calendar starts with special, read-only, linked settings files and an absent port"
