#!/bin/bash
# The installed MIDI player for real, under xvfb-run: installed into a
# folder of its own, started from its command in bin with a song on its
# command line, the MIDI event log and the built-in synthesizer as the
# output sequence and SDL's dummy audio; then every item of its menu in
# turn, chosen from the right-click menu by its keys, and after each the song
# rewound and played, its first notes reaching the event log in order:
#   File: Song Information, Load MIDI File (the Open dialog), and Exit last;
#   MIDI: Play, Pause, Rewind, Local, Refresh Synth and the Panic Button
#   (after Song Information and Local, its dialog seen and the ports open
#   again); Play: Repeat Song and Stop; Setup: Directories, Port Slots, MIDI
#   Thru and the output sequence; Help: Contents, Search, How to Use Help
#   and About with its fanfare.
#   zymplay_end_to_end.sh BUILD_DIR OUTPUT_DIR
build=$1
out=$2
source "$(dirname "$0")/../../support/e2e.sh"
fresh_output songs
logs=("$out/log")

install_build "$build" zymplay

# A song of two tracks at 120 beats a minute: a tempo track, and 32 quarter
# notes from middle C up, each note-on 60 and note-off 40.
song=$out/songs/scale.mid
{
    printf 'MThd\0\0\0\6\0\1\0\2\1\340'
    printf 'MTrk\0\0\0\13\0\377\121\3\7\241\40\0\377\57\0'
    printf 'MTrk\0\0\1\44'
    for i in $(seq 0 31); do
        key=$((60 + i % 12))
        printf "\\0\\$(printf %o $((0x90)))\\$(printf %o $key)\\140"
        printf "\\203\\140\\$(printf %o $((0x80)))\\$(printf %o $key)\\100"
    done
    printf '\0\377\57\0'
} >"$song"
[ "$(stat -c %s "$song")" = $((14 + 19 + 8 + 32 * 9 + 4)) ] || fail "the song was not written whole"
cp "$song" "$out/songs/second.mid"

# The output sequence: "MIDI Event Log" (port id 1159, the sum of its
# characters) and "Yuledays Synthesizer" (2072).
printf '[Global]\nConfigOut=11592072\n' >"$out/windir/ZYMMIDI.INI"
# The whole screen in one window: the positions below are its pixels.
printf '[Desktop]\nSingleWindow=1\n' >"$out/windir/WIN.INI"
export ZYM_WINDIR=$out/windir XDG_RUNTIME_DIR=$out/run ZYM_SCREEN=sdl SDL_AUDIODRIVER=dummy \
    ZYM_MIDI_LOG=$out/midi.log
launch pid win "$out/log" '^(Yuledays|MIDI Player)$' "$program" "$song"
eval "$(xdotool getwindowgeometry --shell "$win")" # X Y WIDTH HEIGHT
timeout 20 sh -c "until [ -s '$out/midi.log' ]; do sleep 0.2; done" || fail "nothing reached the event log"
sleep 1

key() {
    xdotool key --window "$win" "$@"
    sleep 0.5
}
# The right-click menu in the player's window, then the keys that choose
# an item in it.
menu() {
    xdotool mousemove --window "$win" 300 200 click 3
    sleep 0.7
    for k in "$@"; do
        xdotool key --window "$win" "$k"
        sleep 0.3
    done
    sleep 0.7
}
# A dialog or box opened by what came before: on the screen, then closed
# with the keys given.
shows() {
    local what=$1
    shift
    shot "$out/shown.png"
    [ "$(changed "$out/calm.png" "$out/shown.png")" -gt 1000 ] || fail "$what: nothing was shown"
    cp "$out/shown.png" "$out/$(echo "$what" | tr ' /' '--').png"
    key "$@"
    sleep 0.5
}
printf '90 3C 60\n80 3C 40\n90 3D 60\n' >"$out/expected.log"
# The song from its start, after what the user did ($1): rewound, played,
# its first notes in order in the event log; then paused.
plays() {
    local after=$1 before
    key ctrl+r
    before=$(lines)
    key ctrl+p
    sleep 1.5
    since "$before" >"$out/after.log"
    awk 'NR == FNR { want[++n] = $0; next } i < n && $0 == want[i + 1] { i++ }
         END { exit i == n ? 0 : 1 }' "$out/expected.log" "$out/after.log" ||
        fail "after $after: the song's first notes are not in the event log (see $out/after.log)"
    key ctrl+p
    kill -0 "$pid" 2>/dev/null || fail "after $after: the player ended"
    echo "ok: $after, then the song plays"
}

key ctrl+p # the song from the command line plays; pause it
plays "the start"

# File, Song Information... (the first toolbar button's command).
shot "$out/calm.png"
menu f i
shows "Song Information" Return
plays "Song Information"

# File, Load MIDI File...: the Open dialog takes the second song's path.
shot "$out/calm.png"
menu f m
shot "$out/open.png"
[ "$(changed "$out/calm.png" "$out/open.png")" -gt 1000 ] || fail "no Open dialog"
xdotool type --window "$win" --delay 50 "$out/songs/second.mid"
key Return
sleep 1
before=$(lines)
sleep 1
[ -n "$(since "$before" | grep '^9. ')" ] || fail "the loaded song does not play"
key ctrl+p
plays "Load MIDI File"

# MIDI: Play, Pause and Rewind from the menu.
key ctrl+r
before=$(lines)
menu m Return
sleep 1.5
since "$before" | grep -q '^90 3C 60$' || fail "MIDI, Play did not play"
menu m Down Return
sleep 0.5
before=$(lines)
sleep 1
[ -z "$(since "$before" | grep '^9. .. [^0]')" ] || fail "MIDI, Pause did not pause"
menu m Down Down Return
plays "MIDI, Play, Pause and Rewind"

# MIDI, Local: Local Control on for every channel of every port.
before=$(lines)
menu m l
since "$before" | grep -q '^BF 7A 7F$' || fail "MIDI, Local sent no Local Control on"
plays "MIDI, Local"

# MIDI, Refresh Synth: the reset of every channel.
before=$(lines)
menu m s
since "$before" | grep -q '^BF 79 00$' || fail "MIDI, Refresh Synth sent no reset"
plays "MIDI, Refresh Synth"

# After Song Information (a box, with its beep) and with Local Control on,
# MIDI, Panic Button: its dialog is seen, every port is opened again and
# gets the reset and Local Control.
menu f i
key Return
shot "$out/calm.png"
before=$(lines)
menu m b
seen changed "$out/calm.png" "$out/panic" 1000 || fail "the panic dialog was never on the screen"
sleep 1
shot "$out/after-panic.png"
# Every port opens again, the synthesizer too: the beep of the box before
# holds no audio device (no box names a port that could not be reopened).
[ "$(middle_changed "$out/calm.png" "$out/after-panic.png")" -lt 1000 ] ||
    fail "a box after the panic (see $out/after-panic.png)"
since "$before" | grep -q '^B0 78 00$' || fail "no All Sound Off after the panic"
since "$before" | grep -q '^BF 7A 7F$' || fail "Local Control is not on again after the panic"
plays "the panic"

# Play, Repeat Song (on, then off again) and Stop.
menu p r
plays "Play, Repeat Song on"
menu p r
plays "Play, Repeat Song off"
key ctrl+p
menu p s
before=$(lines)
sleep 1
[ -z "$(since "$before" | grep '^9. .. [^0]')" ] || fail "Play, Stop did not stop"
plays "Play, Stop"

# Setup: Directories..., Port Slots..., MIDI Thru... and Sequence MIDI
# Output Ports..., each closed with Escape.
shot "$out/calm.png"
menu s d
shows "Setup Directories" Escape
plays "Setup, Directories"
step=1
for name in "Port Slots" "MIDI Thru" "Sequence MIDI Output Ports"; do
    downs=()
    for _ in $(seq 1 $step); do downs+=(Down); done
    step=$((step + 1))
    shot "$out/calm.png"
    menu s "${downs[@]}" Return
    if [ "$name" = "MIDI Thru" ] && [ ! -e /dev/snd/seq ]; then
        # Without the ALSA sequencer there is no MIDI input: the item is
        # greyed and chooses nothing.
        shot "$out/shown.png"
        [ "$(middle_changed "$out/calm.png" "$out/shown.png")" -lt 1000 ] ||
            fail "Setup, MIDI Thru opened something without a MIDI input"
        key Escape Escape Escape
        plays "Setup, MIDI Thru (greyed without a MIDI input)"
        continue
    fi
    shows "Setup $name" Escape
    plays "Setup, $name"
done

# Help: Contents, Search for Help on..., How to Use Help (each help window
# closed with Alt+F4), then About MIDI Player... with its fanfare.
for item in c s h; do
    shot "$out/calm.png"
    menu h "$item"
    shows "Help $item" alt+F4
    kill -0 "$pid" 2>/dev/null || fail "Alt+F4 on the help window ended the player"
    plays "Help $item"
done
shot "$out/calm.png"
before=$(lines)
menu h a
sleep 5
[ "$(since "$before" | grep -c '^9. .. [^0]')" -gt 10 ] || fail "no fanfare in the event log"
shows "About" Return
plays "About with its fanfare"

# File, Exit.
menu f x
timeout 20 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || fail "Exit did not end the player"
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "exit status $status"
echo "PASS: every item of the player's menu, and after each the song in the event log"
